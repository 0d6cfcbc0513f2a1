'use strict';

// The tiles' index as the page reads it: which tiles of a level exist, and
// their files, so that the page asks for no other.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts, picture } = require('./page.js');

const C = loadScripts('tiles.js');

const index = (text, columns, rows) => C.tiles.levelIndex(text, { columns, rows });

test('a level\'s bits are read row by row, bit i % 8 of byte i / 8', () => {
  // 0b100101 over 3 x 2 tiles: (0, 0), (2, 0) and (2, 1).
  const level = index(Buffer.from([0x25]).toString('base64'), 3, 2);
  const found = [];
  for (let y = 0; y < 2; ++y) for (let x = 0; x < 3; ++x) if (C.tiles.has(level, x, y)) found.push([x, y]);
  assert.deepEqual(found, [[0, 0], [2, 0], [2, 1]]);
  // Past the ninth tile, the second byte.
  const wide = index(Buffer.from([0x00, 0x02]).toString('base64'), 10, 1);
  assert.deepEqual(C.tiles.tilesAt([wide], 0), ['9_0']);
});

test('no tile is found outside the level, nor at a level the index lacks', () => {
  const level = index('/w==', 2, 2);
  for (const [x, y] of [[-1, 0], [0, -1], [2, 0], [0, 2]]) assert.equal(C.tiles.has(level, x, y), false, `${x}, ${y}`);
  assert.equal(C.tiles.has(undefined, 0, 0), false);
  assert.deepEqual(C.tiles.tilesAt([], 3), []);
});

test('a tile\'s file is its folder, layer, level and place, or the file its link names', () => {
  const tiles = picture().tiles;
  assert.equal(C.tiles.tilePath(tiles, 'items', 1, 1, 0), 'tiles/0123456789abcdef/items/1/1_0.png');
  assert.equal(C.tiles.tilePath(tiles, 'base', 1, 0, 0), 'tiles/0123456789abcdef/base/1/0_0.png');
  // Its bytes those of an earlier tile: that tile's file.
  assert.equal(C.tiles.tilePath(tiles, 'base', 1, 1, 0), 'tiles/0123456789abcdef/base/1/0_0.png');
  const other = Object.assign({}, tiles, { links: { 'items/1/1_0': 'tiles/fedcba9876543210/items/0/0_0.png' } });
  assert.equal(C.tiles.tilePath(other, 'items', 1, 1, 0), 'tiles/fedcba9876543210/items/0/0_0.png');
  const items = tiles.layers.items.map((text, z) => C.tiles.levelIndex(text, tiles.levels[z]));
  assert.deepEqual(C.tiles.tilesAt(items, 1), ['1_0']);
  assert.deepEqual(C.tiles.tilesAt(items, 0), ['0_0']);
});

test('the layers are stacked in the order of the passes', () => {
  assert.deepEqual(C.tiles.PASSES,
    ['base', 'layer1', 'layer2', 'doors', 'layer3', 'layer4', 'layer5', 'layer6', 'items']);
  assert.ok(C.tiles.DEEPEST >= 4, 'at least 16 screen pixels per picture pixel');
});
