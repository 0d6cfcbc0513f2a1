'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts, GEOMETRY, description } = require('./page.js');

const C = loadScripts('text.js', 'entries.js', 'search.js');
const listed = C.entries.listEntries(description());
const shown = listed[0].picture;

function found(query, picture = shown) {
  return C.search.matches(query, listed, GEOMETRY, picture).map((m) => m.text);
}

test('a DMap or map is found by its name, its number in any spelling, or its kind', () => {
  const cases = [
    ['level', ['DMap 00 \u2013 Level 1 (Dungeon)']],
    ['  LEVEL 1 ', ['DMap 00 \u2013 Level 1 (Dungeon)']],
    ['overworld', ['DMap 1A (Overworld)']],
    ['dmap 1a', ['DMap 1A (Overworld)']],
    ['DMap 26', ['DMap 1A (Overworld)']],
    ['map 12', ['Map 12']],
    // "map 1" is in "DMap 1A" too.
    ['Map 1', ['DMap 1A (Overworld)', 'Map 1', 'Map 12']],
    ['dungeon', ['DMap 00 \u2013 Level 1 (Dungeon)']]
  ];
  for (const [query, texts] of cases) assert.deepEqual(found(query), texts, query);
});

test('a number is also a screen of the picture shown and an item, in hex and decimal', () => {
  assert.deepEqual(found('3'), ['Screen 03 (3) here']);
  assert.deepEqual(found('3', null), []);
  assert.deepEqual(found('0x13'), ['Screen 13 (19) here']);
  assert.deepEqual(found('19'), ['Screen 13 (19) here']);
  // 7 is a screen off the picture, and an item on two pictures.
  assert.deepEqual(found('7'), ['Item 07 (7): 2 screens']);
  assert.deepEqual(found('7', null), ['Item 07 (7): 2 screens']);
});

test('"item N" reads N as decimal, or as hex after 0x, and finds only items', () => {
  assert.deepEqual(found('item 200'), ['Item C8 (200): 1 screens']);
  assert.deepEqual(found('ITEM 0xC8'), ['Item C8 (200): 1 screens']);
  assert.deepEqual(found('item 7'), ['Item 07 (7): 2 screens']);
  assert.deepEqual(found('item 8'), []);
  assert.deepEqual(found('item c8'), []);
});

test('a result says what it opens', () => {
  const [entry] = C.search.matches('overworld', listed, GEOMETRY, shown);
  assert.equal(entry.kind, 'entry');
  assert.equal(entry.entry, listed[1]);
  const [screen] = C.search.matches('0x13', listed, GEOMETRY, shown);
  assert.deepEqual([screen.kind, screen.number, screen.row, screen.column], ['screen', 0x13, 1, 3]);
  const [item] = C.search.matches('item 7', listed, GEOMETRY, shown);
  assert.deepEqual([item.kind, item.number, item.hits.length], ['item', 7, 2]);
});

test('nothing is found for an empty query or one that matches nothing', () => {
  assert.deepEqual(found(''), []);
  assert.deepEqual(found('   '), []);
  assert.deepEqual(found('castle'), []);
});
