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

test('a screen number is read as hex, and digits alone as decimal too, within the grid', () => {
  const cases = [
    ['3A', [0x3a]], ['3a', [0x3a]], ['0x3A', [0x3a]], ['0X7f', [0x7f]],
    ['17', [0x17, 17]], ['11', [0x11, 11]], ['5', [5]], ['58', [0x58, 58]],
    // 0x80 and 128 lie outside the grid of 8 x 16 screens; 0x99 too, 99 not.
    ['80', [80]], ['128', []], ['99', [99]], ['200', []],
    ['', []], ['3G', []], ['0x', []], ['1 2', []], ['0x123', []]
  ];
  for (const [typed, numbers] of cases)
    assert.deepEqual(text.screenReadings(typed, GEOMETRY), numbers, typed);
});

test('the details say what the picture does not draw', () => {
  const drawn = picture();
  assert.equal(text.layersText(drawn, []), 'none');
  assert.equal(text.layersText(drawn, [0, 1, 3]), '0 (not drawn), 1, 3 (not drawn)');
  const door = { side: 'top', kind: 'Locked', value: 2 };
  assert.deepEqual(text.doorsText(drawn, [door]), ['top: Locked (2), drawn']);
  assert.deepEqual(text.doorsText({ ...drawn, doorsDrawn: false }, [door]), ['top: Locked (2), not drawn']);
  assert.equal(text.doorsText(drawn, []), 'none');
  const item = { number: 0x0b, x: 16, y: 40 };
  assert.equal(text.itemText(drawn, item), '0B at (16, 40) (not drawn)');
  assert.equal(text.itemText({ ...drawn, itemsDrawn: true }, item), '0B at (16, 40)');
  assert.equal(text.itemText(drawn, null), 'none');
  assert.equal(text.paletteText(-1), 'Main');
  assert.equal(text.paletteText(0x1c), '1C');
});
