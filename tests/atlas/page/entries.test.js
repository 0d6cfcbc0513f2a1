'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts, GEOMETRY, description, picture } = require('./page.js');

const { entries } = loadScripts('text.js', 'entries.js');

test('each DMap and map is listed in order, labelled with its number, name and kind', () => {
  const listed = entries.listEntries(description());
  assert.deepEqual(listed.map((e) => [e.id, e.label, e.group]), [
    ['dmap-00', 'DMap 00 \u2013 Level 1 (Dungeon)', 'DMaps'],
    ['dmap-1A', 'DMap 1A (Overworld)', 'DMaps'],
    ['map-001', 'Map 1', 'Maps'],
    ['map-012', 'Map 12', 'Maps']
  ]);
});

test('each picture named by its place in the list is put in its place, one for the DMaps that share it', () => {
  const shown = picture();
  const atlas = { pictures: [shown], dmaps: [{ picture: 0 }, { picture: 0 }, { picture: null }], maps: [{ picture: 0 }] };
  entries.placePictures(atlas);
  assert.equal(atlas.dmaps[0].picture, shown);
  assert.equal(atlas.dmaps[1].picture, shown);
  assert.equal(atlas.dmaps[2].picture, null);
  assert.equal(atlas.maps[0].picture, shown);
  // Read again (a reload of the same object): nothing changes.
  entries.placePictures(atlas);
  assert.equal(atlas.maps[0].picture, shown);
});

test('the filter leaves out what draws nothing, but for the entry shown, and empty groups', () => {
  const listed = entries.listEntries(description());
  const ids = (groups) => groups.map((g) => [g.group, g.members.map((e) => e.id)]);
  assert.deepEqual(ids(entries.listGroups(listed, false, null)),
    [['DMaps', ['dmap-00', 'dmap-1A']], ['Maps', ['map-001', 'map-012']]]);
  assert.deepEqual(ids(entries.listGroups(listed, true, null)), [['DMaps', ['dmap-00']], ['Maps', ['map-001']]]);
  assert.deepEqual(ids(entries.listGroups(listed, true, listed[3])),
    [['DMaps', ['dmap-00']], ['Maps', ['map-001', 'map-012']]]);
  const noMaps = listed.filter((e) => e.group === 'DMaps');
  assert.deepEqual(ids(entries.listGroups(noMaps, true, null)), [['DMaps', ['dmap-00']]]);
  assert.equal(entries.countText(4, 4), '4 listed');
  assert.equal(entries.countText(2, 4), '2 of 4 listed');
});

test('the first entry shown is the first with a picture', () => {
  const listed = entries.listEntries(description());
  assert.equal(entries.firstEntry(listed).id, 'dmap-00');
  assert.equal(entries.firstEntry(listed.slice(1)).id, 'map-001');
  assert.equal(entries.firstEntry(listed.slice(3)).id, 'map-012');
  assert.equal(entries.entryById(listed, 'map-012'), listed[3]);
  assert.equal(entries.entryById(listed, 'map-12'), null);
});

test('a screen typed in hex is a cell of the picture, drawn or not; others are not on it', () => {
  const shown = picture();
  assert.deepEqual(entries.screenCell(GEOMETRY, shown, '13'),
    { row: 1, column: 3, number: 0x13, screen: shown.screens[1] });
  assert.deepEqual(entries.screenCell(GEOMETRY, shown, '02'), { row: 0, column: 2, number: 2, screen: null });
  assert.equal(entries.screenCell(GEOMETRY, shown, '3').screen, shown.screens[0]);
  assert.equal(entries.screenCell(GEOMETRY, shown, '0x3').screen, shown.screens[0]);
  assert.equal(entries.screenCell(GEOMETRY, shown, '0n19').screen, shown.screens[1]);
  for (const typed of ['01', '06', '22', 'x', '', undefined, '123', '0n3A'])
    assert.equal(entries.screenCell(GEOMETRY, shown, typed), null, String(typed));
});

test("a DMap's window is clipped to the picture's columns, or absent", () => {
  const entry = (firstColumn, columns, dmap = true) => ({
    picture: picture(), dmap: dmap ? { window: { firstColumn, columns } } : null
  });
  assert.deepEqual(entries.windowCells(entry(0, 8)), { first: 2, last: 5 });
  assert.deepEqual(entries.windowCells(entry(3, 2)), { first: 3, last: 4 });
  assert.deepEqual(entries.windowCells(entry(5, 8)), { first: 5, last: 5 });
  assert.equal(entries.windowCells(entry(6, 8)), null);
  assert.equal(entries.windowCells(entry(0, 8, false)), null);
});

test('an item is found on every picture that holds it, and counted', () => {
  const listed = entries.listEntries(description());
  const hits = entries.itemHits(listed, 7).map((hit) => [hit.entry.id, hit.screen.hex]);
  assert.deepEqual(hits, [['dmap-00', '03'], ['map-001', '02']]);
  assert.deepEqual(entries.itemHits(listed, 8), []);
  assert.deepEqual({ ...entries.itemCounts(listed.map((e) => e.picture)) }, { 7: 2, 200: 1 });
  assert.deepEqual({ ...entries.itemCounts([null]) }, {});
});
