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
