'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./page.js');

const C = loadScripts('text.js', 'layers.js', 'address.js');
const layer = (name) => C.layers.row(name);

const place = (changes) => ({
  view: 'dmap-02', zoom: 4, x: 1024, y: 352, screen: null, on: {}, hidden: [], ...changes
});

test('the fragment is read into names and values, decoded', () => {
  assert.deepEqual({ ...C.address.read('#view=dmap-02&zoom=0.5&x=10&screen=3A') },
    { view: 'dmap-02', zoom: '0.5', x: '10', screen: '3A' });
  assert.deepEqual({ ...C.address.read('view=map%2D001&note=a%3Db=c') }, { view: 'map-001', note: 'a=b=c' });
  // Parts without a name or a value sign are left out; the last of a name holds.
  assert.deepEqual({ ...C.address.read('#&=1&grid&zoom=2&zoom=3&') }, { zoom: '3' });
  assert.deepEqual({ ...C.address.read('') }, {});
});

test('the view is written in a fixed order: the place, the grid, the screen, the layers on, the hidden items', () => {
  assert.equal(C.address.write(place()), '#view=dmap-02&zoom=4&x=1024&y=352&grid=0');
  const all = place({ screen: 0x3a, hidden: [0x07, 0xc8],
    on: { grid: true, filter: true, items: true, doors: true, readout: true, minimap: true } });
  assert.equal(C.address.write(all),
    '#view=dmap-02&zoom=4&x=1024&y=352&grid=1&screen=3A&items=1&doors=1&readout=1&minimap=1&hide=07,C8');
  assert.equal(C.address.write(place({ screen: 0, on: { doors: true } })),
    '#view=dmap-02&zoom=4&x=1024&y=352&grid=0&screen=00&doors=1');
});

test('what is written reads back as the layers on and the items hidden; the grid says off too', () => {
  const on = { grid: false, items: false, doors: true, readout: false, minimap: true };
  const view = C.address.read(C.address.write(place({ on, hidden: [0x10, 0x2f] })));
  const read = {};
  for (const name of Object.keys(on)) read[name] = C.address.layerValue(view, layer(name));
  assert.deepEqual(read, { grid: false, items: undefined, doors: true, readout: undefined, minimap: true });
  assert.deepEqual({ ...C.address.hiddenItems(view.hide) }, { 16: true, 47: true });
});

test('a layer of the tiles, on until turned off, is in the address only while off', () => {
  assert.equal(C.address.write(place({ on: { base: true, layer3: false, 'items-drawn': false } })),
    '#view=dmap-02&zoom=4&x=1024&y=352&grid=0&l3=0&id=0');
  const view = C.address.read('#view=dmap-00&l3=0&id=0');
  assert.equal(C.address.layerValue(view, layer('layer3')), false);
  assert.equal(C.address.layerValue(view, layer('items-drawn')), false);
  assert.equal(C.address.layerValue(view, layer('base')), undefined);
  assert.equal(C.address.layerValue(C.address.read('#l3=1'), layer('layer3')), true);
});

test('a layer the address does not name keeps its state; the filter is never in it', () => {
  const view = C.address.read('#view=dmap-00&grid=0&items=1&doors=yes');
  assert.equal(C.address.layerValue(view, layer('grid')), false);
  assert.equal(C.address.layerValue(view, layer('items')), true);
  assert.equal(C.address.layerValue(view, layer('doors')), false);
  assert.equal(C.address.layerValue(view, layer('readout')), undefined);
  assert.equal(C.address.layerValue(C.address.read('#filter=1'), layer('filter')), undefined);
});

test('hidden items are two hex digits each; anything else is passed over', () => {
  assert.deepEqual({ ...C.address.hiddenItems('07,c8,FF') }, { 7: true, 200: true, 255: true });
  assert.deepEqual({ ...C.address.hiddenItems('7,100,G1,,0x07') }, {});
  assert.deepEqual({ ...C.address.hiddenItems('') }, {});
});

test('every layer and group in the table has its own box and its own name in the address', () => {
  const rows = C.layers.LAYERS.concat(C.layers.GROUPS);
  const boxes = rows.map((row) => row.box);
  const names = rows.filter((row) => row.address).map((row) => row.address);
  assert.equal(new Set(boxes).size, boxes.length);
  assert.equal(new Set(names).size, names.length);
  for (const reserved of ['view', 'zoom', 'x', 'y', 'screen', 'hide']) assert.ok(!names.includes(reserved), reserved);
});

test('the overlay layers all off are one name in the address, in the place of the first', () => {
  const overlays = C.layers.GROUPS[0].members;
  const off = Object.fromEntries(overlays.map((name) => [name, false]));
  assert.equal(C.address.write(place({ on: { ...off, base: false, 'items-drawn': false } })),
    '#view=dmap-02&zoom=4&x=1024&y=352&grid=0&l0=0&ov=0&id=0');
  // One of them on: each of the others by its own name.
  assert.equal(C.address.write(place({ on: { ...off, layer4: true } })),
    '#view=dmap-02&zoom=4&x=1024&y=352&grid=0&l1=0&l2=0&l3=0&l5=0&l6=0');
  assert.equal(C.address.write(place({ on: { layer2: false } })), '#view=dmap-02&zoom=4&x=1024&y=352&grid=0&l2=0');
});

test("a group's name sets each member its own name does not", () => {
  const value = (hash, name) => C.address.layerValue(C.address.read(hash), layer(name));
  for (const name of C.layers.GROUPS[0].members) assert.equal(value('#ov=0', name), false, name);
  assert.equal(value('#ov=0&l3=1', 'layer3'), true);
  assert.equal(value('#ov=0&l3=1', 'layer4'), false);
  assert.equal(value('#ov=1&l3=0', 'layer2'), true);
  assert.equal(value('#ov=1&l3=0', 'layer3'), false);
  // Only its members: the base, the doors and the items keep their state.
  for (const name of ['base', 'doors-drawn', 'items-drawn']) assert.equal(value('#ov=0', name), undefined, name);
  // What is written reads back.
  const written = C.address.write(place({ on: Object.fromEntries(C.layers.GROUPS[0].members.map((n) => [n, false])) }));
  assert.equal(value(written, 'layer6'), false);
});
