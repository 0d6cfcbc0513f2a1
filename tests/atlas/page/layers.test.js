'use strict';

// The table of layers against the parts of the page it names: loaded as the
// page loads them, all but the two that start the page and its reloads.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { WEB, loadScripts } = require('./page.js');

function partScripts() {
  const text = fs.readFileSync(path.join(WEB, 'page-files.cmake'), 'utf8');
  const listed = /set\(CARTOLUX_ATLAS_PAGE_FILES\s+([^)]*)\)/.exec(text)[1].trim().split(/\s+/);
  return listed.filter((name) => name.endsWith('.js') && !['schema-version.js', 'atlas.js', 'reload.js'].includes(name));
}

const C = loadScripts(...partScripts());

test('each layer names a part of the page that turns it on and off', () => {
  for (const layer of C.layers.LAYERS) {
    const part = C[layer.part];
    assert.ok(part, `${layer.name}: no part ${layer.part}`);
    assert.equal(typeof part.show, 'function', `${layer.name}: ${layer.part} has no show()`);
    for (const hook of ['picture', 'legend'])
      assert.ok(part[hook] === undefined || typeof part[hook] === 'function', `${layer.name}: ${hook}`);
    if (part.sheet) {
      assert.equal(typeof part.sheet.draw, 'function', `${layer.name}: the sheet's drawing`);
      assert.equal(typeof part.sheet.notes, 'function', `${layer.name}: the sheet's notes`);
    }
  }
});

test('each layer has a label and at most one key, taken by nothing else', () => {
  const keys = C.layers.LAYERS.filter((layer) => layer.key).map((layer) => layer.key.toLowerCase());
  assert.equal(new Set(keys).size, keys.length);
  for (const layer of C.layers.LAYERS) {
    assert.ok(layer.label, layer.name);
    if (!layer.key) continue;
    assert.equal(layer.key.length, 1, layer.name);
    // Either case of the key turns it on and off.
    assert.equal(C.layers.ofKey(layer.key.toLowerCase()), layer, layer.name);
    assert.equal(C.layers.ofKey(layer.key.toUpperCase()), layer, layer.name);
  }
  assert.equal(C.layers.ofKey('Home'), null);
  // The page's other keys: natural size, the keys' help, search, the old picture, the changes.
  for (const taken of ['1', '?', '/', 'o', 'c']) assert.ok(!keys.includes(taken), taken);
});

test("a group's box is on with all its members, off with none, mixed between", () => {
  const group = C.layers.GROUPS[0];
  const all = (on) => Object.fromEntries(group.members.map((name) => [name, on]));
  const cases = [
    [all(true), undefined, 'on'],
    [all(false), undefined, 'off'],
    [{ ...all(true), layer3: false }, undefined, 'mixed'],
    [{ ...all(false), layer6: true }, undefined, 'mixed'],
    // Members the picture lacks are left out of it...
    [{ ...all(true), layer3: false }, { layer3: false }, 'on'],
    [{ ...all(false), layer3: true }, { layer3: false, layer4: false }, 'off'],
    // ...unless it lacks them all.
    [{ ...all(false), layer1: true }, Object.fromEntries(group.members.map((name) => [name, false])), 'mixed']
  ];
  for (const [on, usable, expected] of cases)
    assert.equal(C.layers.groupState(group, on, usable), expected, JSON.stringify([on, usable]));
});

test("the overlays' group holds layers 1 to 6 of the tiles, each in no other group", () => {
  const [group] = C.layers.GROUPS;
  assert.deepEqual(group.members.map((name) => C.layers.row(name).tiles),
    ['layer1', 'layer2', 'layer3', 'layer4', 'layer5', 'layer6']);
  for (const row of C.layers.LAYERS) {
    const groups = C.layers.GROUPS.filter((g) => g.members.includes(row.name));
    assert.ok(groups.length <= 1, row.name);
    assert.equal(C.layers.groupOf(row.name), groups[0] || null, row.name);
  }
  // Its members start on, so that its name in the address means all off.
  for (const name of group.members) assert.equal(C.layers.row(name).shown, true, name);
});
