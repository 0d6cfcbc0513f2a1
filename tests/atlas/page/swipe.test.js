'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./page.js');

const { swipe } = loadScripts('swipe.js');

test("the swipe's divider moves by its keys, within 0 to 100", () => {
  const cases = [
    ['ArrowRight', 50, 52], ['ArrowUp', 50, 52], ['ArrowLeft', 50, 48], ['ArrowDown', 50, 48],
    ['PageUp', 50, 60], ['PageDown', 50, 40], ['Home', 37, 0], ['End', 37, 100],
    ['ArrowRight', 99, 100], ['ArrowLeft', 1, 0], ['PageUp', 95, 100], ['PageDown', 4, 0],
    ['Enter', 50, null], ['a', 50, null]
  ];
  for (const [key, from, to] of cases) assert.equal(swipe.keyValue(key, from), to, `${key} from ${from}`);
});
