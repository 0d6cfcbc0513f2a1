'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./page.js');

const { groups } = loadScripts('groups.js');
const LABEL = { x: 24, y: 16 };

test('the grid labels thin by powers of two until they neither touch nor pass the most shown', () => {
  const cases = [
    // Screens wide apart, few in view: every label.
    [{ x: 256, y: 176 }, 5, 5, 40, 1],
    // Small screens: every second, fourth... so that they never touch.
    [{ x: 25, y: 30 }, 2, 2, 40, 2],
    [{ x: 8, y: 6 }, 1, 1, 40, 4],
    // Room enough, but too many in view: 16 x 8 screens, at most 24 labels.
    [{ x: 80, y: 55 }, 8, 16, 24, 4],
    [{ x: 80, y: 55 }, 8, 16, 40, 2],
    [{ x: 80, y: 55 }, 8, 16, 128, 1],
    // A single screen always keeps its label.
    [{ x: 80, y: 55 }, 1, 1, 1, 1]
  ];
  for (const [cell, rows, columns, max, step] of cases) {
    assert.equal(groups.labelStep(cell, LABEL, rows, columns, max), step, JSON.stringify([cell, rows, columns, max]));
    const shown = Math.ceil(rows / step) * Math.ceil(columns / step);
    assert.ok(shown <= max, `${shown} labels shown, more than ${max}`);
  }
});

test("a group names its count and what it holds; its badge shows the count", () => {
  assert.deepEqual(groups.groupText(12, 'items'),
    { name: 'A group of 12 items: press to zoom in on them', badge: '12' });
  assert.deepEqual(groups.groupText(1, 'doors'), { name: 'A group of 1 door: press to zoom in on them', badge: '1' });
});
