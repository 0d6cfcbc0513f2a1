'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts, GEOMETRY, picture } = require('./page.js');

const { text } = loadScripts('text.js');

test('numbers are spelt as two upper-case hex digits', () => {
  for (const [number, spelt] of [[0, '00'], [0x0f, '0F'], [0x3a, '3A'], [0xff, 'FF']])
    assert.equal(text.hex2(number), spelt);
  assert.equal(text.pad3(7), '007');
  assert.equal(text.pad3(123), '123');
});

test('a zoom is spelt as its magnification, to three places', () => {
  for (const [zoom, shown] of [[0, 1], [3, 8], [-3, 0.125], [0.25, 1.189], [-0.5, 0.707]])
    assert.equal(text.zoomNumber(zoom), shown);
});

test('a typed number is read as the command line reads it: hex, 0x hex, 0n decimal', () => {
  const cases = [
    ['3A', 0x3a], ['3a', 0x3a], ['0x3A', 0x3a], ['0X7f', 0x7f], [' 17 ', 0x17], ['0A', 10], ['1a', 0x1a],
    ['0n58', 58], ['0N10', 10], ['0', 0], ['200', 0x200],
    ['', null], ['3G', null], ['0x', null], ['0n', null], ['0n1A', null], ['1 2', null], ['-1', null], ['item', null]
  ];
  for (const [typed, number] of cases) assert.equal(text.readNumber(typed), number, typed);
});

test('a screen number lies within the grid', () => {
  const cases = [['7F', 0x7f], ['0n127', 127], ['80', null], ['0n128', null], ['0x3A', 0x3a], ['x', null]];
  for (const [typed, number] of cases) assert.equal(text.screenNumber(typed, GEOMETRY), number, typed);
});

test('the details say what the picture does not draw', () => {
  const drawn = picture();
  assert.equal(text.layersText(drawn, []), 'none');
  assert.equal(text.layersText(drawn, [0, 1, 3]), '0 (not drawn), 1, 3 (not drawn)');
  const door = { side: 'top', kind: 'Locked', value: 2 };
  assert.deepEqual(text.doorsText(drawn, [door]), ['top: Locked (02), drawn']);
  assert.deepEqual(text.doorsText({ ...drawn, doorsDrawn: false }, [door]), ['top: Locked (02), not drawn']);
  assert.equal(text.doorsText(drawn, []), 'none');
  const item = { number: 0x0b, x: 16, y: 40 };
  assert.equal(text.itemText(drawn, item), '0B at (16, 40) (not drawn)');
  assert.equal(text.itemText({ ...drawn, itemsDrawn: true }, item), '0B at (16, 40)');
  assert.equal(text.itemText(drawn, null), 'none');
  assert.equal(text.paletteText(-1), 'Main');
  assert.equal(text.paletteText(0x1c), '1C');
});
