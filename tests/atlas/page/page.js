// What the page's tests share: the page's scripts run as a browser runs them
// (classic scripts, one global namespace) but without a page, and a small
// description of the shape quest.js has.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WEB = path.resolve(__dirname, '../../../atlas/web');

// The namespace Cartolux after the scripts `names` (of atlas/web) ran, in
// order, as a browser runs them: in the global scope (of this test file's
// own process), which holds no page.
function loadScripts(...names) {
  delete globalThis.Cartolux;
  for (const name of names) {
    const file = path.join(WEB, name);
    vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
  }
  return globalThis.Cartolux;
}

// The version of quest.js's shape, as the schema states it.
const SCHEMA_VERSION = JSON.parse(fs.readFileSync(path.join(WEB, 'quest-schema.json'), 'utf8'))
  .properties.schemaVersion.const;

const GEOMETRY = { screenWidth: 256, screenHeight: 176, gridRows: 8, gridColumns: 16, cellSize: 16 };

function screen(number, item) {
  return {
    screen: number, hex: number.toString(16).toUpperCase().padStart(2, '0'), row: Math.floor(number / 16),
    column: number % 16, map: 1, palette: -1, layers: [1], sources: [], doors: [],
    item: item === undefined ? null : { number: item, x: 8, y: 8, cell: null }
  };
}

// Rows 0-1, columns 2-5 of the grid; screens 0x03 (item 7) and 0x13 (item 200) drawn.
function picture() {
  return {
    tiles: {
      folder: 'tiles/0123456789abcdef', tileSize: 512, nativeLevel: 1,
      levels: [{ width: 512, height: 176, columns: 1, rows: 1 }, { width: 1024, height: 352, columns: 2, rows: 1 }],
      layers: { base: ['AQ==', 'Aw=='], items: ['AQ==', 'Ag=='] },
      links: { 'base/1/1_0': 'tiles/0123456789abcdef/base/1/0_0.png' }
    },
    width: 1024, height: 352, scale: 1, depth: 8, firstRow: 0, lastRow: 1,
    firstColumn: 2, lastColumn: 5, layersDrawn: [1, 2], doorsDrawn: true, itemsDrawn: false,
    screens: [screen(0x03, 7), screen(0x13, 200)]
  };
}

// Two DMaps (a named dungeon with a picture, an unnamed overworld without)
// and two maps (one with a picture holding item 7 again).
function description() {
  const dmap = (number, name, kind, drawn) => ({
    id: 'dmap-' + number.toString(16).toUpperCase().padStart(2, '0'), number,
    hex: number.toString(16).toUpperCase().padStart(2, '0'), name, label: '', kind, map: 1, level: 0,
    palette: 0, window: { firstColumn: 0, columns: 8 }, proposed: [], picture: drawn ? picture() : null
  });
  const map = (number, drawn) => ({
    id: 'map-' + String(number).padStart(3, '0'), number, dmaps: [], cells: 'pictures/cells.js', proposed: [],
    picture: drawn ? { ...picture(), screens: [screen(0x02, 7)] } : null
  });
  return {
    schemaVersion: SCHEMA_VERSION, title: 'A quest', version: 402, build: 183, mapCount: 2, geometry: GEOMETRY,
    dmaps: [dmap(0x00, ' Level 1 ', 'Dungeon', true), dmap(0x1A, '', 'Overworld', false)],
    maps: [map(1, true), map(12, false)], compare: null, itemSprites: null
  };
}

module.exports = { WEB, loadScripts, GEOMETRY, picture, description };
