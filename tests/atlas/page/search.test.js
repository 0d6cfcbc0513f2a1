'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts, GEOMETRY, description } = require('./page.js');

const C = loadScripts('text.js', 'entries.js', 'search.js');
const listed = C.entries.listEntries(description());
const shown = listed[0];

function found(query, entry = shown) {
  return C.search.matches(query, listed, GEOMETRY, entry).map((m) => m.text);
}

test('a DMap or map is found by its name, its number or its kind', () => {
  const cases = [
    ['level', ['DMap 00 \u2013 Level 1 (Dungeon)']],
    ['  LEVEL   1 ', ['DMap 00 \u2013 Level 1 (Dungeon)']],
    ['overworld', ['DMap 1A (Overworld)']],
    ['dmap 1a', ['DMap 1A (Overworld)']],
    ['DMap 0x1A', ['DMap 1A (Overworld)']],
    ['dmap 0n26', ['DMap 1A (Overworld)']],
    // A DMap's number is hex: 26 is not DMap 1A.
    ['DMap 26', []],
    ['map 12', ['Map 12']],
    ['map 1', ['Map 1']],
    ['dmap', ['DMap 00 \u2013 Level 1 (Dungeon)', 'DMap 1A (Overworld)']],
    ['dungeon', ['DMap 00 \u2013 Level 1 (Dungeon)']]
  ];
  for (const [query, texts] of cases) assert.deepEqual(found(query), texts, query);
});

test('a number alone is a DMap, a screen on every picture and an item, read as hex', () => {
  const cases = [
    // Screen 02 is drawn on map 1's picture only; 02 is no DMap nor item.
    ['2', ['Screen 02 \u2013 Map 1']],
    ['03', ['Screen 03 here']],
    ['0x13', ['Screen 13 here']],
    ['0n19', ['Screen 13 here']],
    // 13 is hex: screen 0x13, never 13 decimal.
    ['13', ['Screen 13 here']],
    ['19', []],
    // 7 is a screen no picture draws, and an item on two pictures.
    ['7', ['Item 07: 2 screens']],
    ['1a', ['DMap 1A (Overworld)']],
    ['C8', ['Item C8: 1 screen']]
  ];
  for (const [query, texts] of cases) assert.deepEqual(found(query), texts, query);
  // Seen from another picture, the screen is on DMap 00's.
  assert.deepEqual(found('3', listed[2]), ['Screen 03 \u2013 DMap 00 \u2013 Level 1 (Dungeon)']);
});

test('"item N" and "screen N" read N as hex and find only items or screens', () => {
  const cases = [
    ['item c8', ['Item C8: 1 screen']],
    ['ITEM 0xC8', ['Item C8: 1 screen']],
    ['item 0n200', ['Item C8: 1 screen']],
    ['item 07', ['Item 07: 2 screens']],
    ['item 200', []],
    ['item', []],
    ['screen 13', ['Screen 13 here']],
    ['screen 3', ['Screen 03 here']],
    ['screen 80', []],
    ['screen x', []]
  ];
  for (const [query, texts] of cases) assert.deepEqual(found(query), texts, query);
});

test('a result says what it opens', () => {
  const [entry] = C.search.matches('overworld', listed, GEOMETRY, shown);
  assert.equal(entry.kind, 'entry');
  assert.equal(entry.entry, listed[1]);
  const [screen] = C.search.matches('2', listed, GEOMETRY, shown);
  assert.deepEqual([screen.kind, screen.entry, screen.number, screen.row, screen.column],
    ['screen', listed[2], 2, 0, 2]);
  const [item] = C.search.matches('item 7', listed, GEOMETRY, shown);
  assert.deepEqual([item.kind, item.number, item.hits.length], ['item', 7, 2]);
});

test('nothing is found for an empty query or one that matches nothing', () => {
  assert.deepEqual(found(''), []);
  assert.deepEqual(found('   '), []);
  assert.deepEqual(found('castle'), []);
});
