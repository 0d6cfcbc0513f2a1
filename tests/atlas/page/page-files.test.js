'use strict';

// The list the build takes the page's files from, against the page that
// loads them and the scripts beside it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { WEB } = require('./page.js');

function listedFiles() {
  const text = fs.readFileSync(path.join(WEB, 'page-files.cmake'), 'utf8');
  const list = /set\(CARTOLUX_ATLAS_PAGE_FILES\s+([^)]*)\)/.exec(text);
  assert.ok(list, 'page-files.cmake sets no CARTOLUX_ATLAS_PAGE_FILES');
  return list[1].trim().split(/\s+/);
}

function loadedScripts() {
  const page = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  return [...page.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
}

test("index.html loads the listed scripts in the list's order, after the library and the atlas's own", () => {
  const scripts = listedFiles().filter((name) => name.endsWith('.js'));
  assert.deepEqual(loadedScripts(), ['leaflet/leaflet.js', 'leaflet/leaflet.markercluster.js', 'quest.js', 'generation.js', ...scripts]);
  const styles = listedFiles().filter((name) => name.endsWith('.css'));
  const page = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  for (const style of styles) assert.ok(page.includes(`<link rel="stylesheet" href="${style}">`), style);
});

test('every script beside the page is listed, or made by the build from its template', () => {
  const listed = listedFiles();
  for (const name of fs.readdirSync(WEB)) {
    if (/\.(js|css|html)$/.test(name)) assert.ok(listed.includes(name), name);
  }
  for (const name of listed) {
    const made = fs.existsSync(path.join(WEB, name + '.in'));
    assert.ok(fs.existsSync(path.join(WEB, name)) !== made, `${name}: neither beside the page nor made (or both)`);
  }
});
