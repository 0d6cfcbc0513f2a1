// The toggles of the bar: the map's layers (and the list's filter, which
// sits among them). Each row gives its box's label and key, its name in the
// address, and the part of the page (Cartolux[part]) that draws it:
//   show(on)             turns it on or off (required);
//   picture(picture, v)  called as a picture (or null) is shown in the view v
//                        (the address's names), before the view is placed;
//   legend(picture)      fills its lines of the legend beside the details;
//   sheet                {draw(drawing, entry), notes(entry)}: what the printed
//                        sheet draws of it, and its sentences in the sheet's legend.
// A row with `view` is part of the view, as the zoom and the centre are: always
// in the address, right after them, and read with them once a picture is placed.
// A row with `tiles` shows that layer of the picture's tiles (tiles.js), on
// until turned off (`shown`: the address names it only when off); a row that
// `follows` another is shown only while that one is on too.
// Adding a layer is a row here and its part.
//
// A row with `short` shows that text beside its box, its label being its
// name for the ear and its tooltip.
//
// A group's box (GROUPS) turns its member rows on and off at once: checked
// while all of them are on, clear while none is, mixed between. In the
// address its name stands for the members all off.
(function (C) {
  'use strict';

  var LAYERS = [
    { name: 'grid', box: 'grid', label: 'Screen grid', key: 'G', address: 'grid', view: true, part: 'grid' },
    { name: 'filter', box: 'filter', label: 'Only what is drawn', address: null, part: 'list' },
    { name: 'base', box: 'layer-base', label: 'Layer 0', address: 'l0', part: 'tiles', tiles: 'base', shown: true },
    { name: 'layer1', box: 'layer-1', label: 'Layer 1', short: '1', address: 'l1', part: 'tiles',
      tiles: 'layer1', shown: true },
    { name: 'layer2', box: 'layer-2', label: 'Layer 2', short: '2', address: 'l2', part: 'tiles',
      tiles: 'layer2', shown: true },
    { name: 'layer3', box: 'layer-3', label: 'Layer 3', short: '3', address: 'l3', part: 'tiles',
      tiles: 'layer3', shown: true },
    { name: 'layer4', box: 'layer-4', label: 'Layer 4', short: '4', address: 'l4', part: 'tiles',
      tiles: 'layer4', shown: true },
    { name: 'layer5', box: 'layer-5', label: 'Layer 5', short: '5', address: 'l5', part: 'tiles',
      tiles: 'layer5', shown: true },
    { name: 'layer6', box: 'layer-6', label: 'Layer 6', short: '6', address: 'l6', part: 'tiles',
      tiles: 'layer6', shown: true },
    { name: 'doors-drawn', box: 'doors-drawn', label: 'Doors drawn', address: 'dd', part: 'tiles', tiles: 'doors',
      shown: true },
    { name: 'items-drawn', box: 'items-drawn', label: 'Items drawn', address: 'id', part: 'tiles', tiles: 'items',
      shown: true },
    { name: 'items', box: 'items', label: 'Items', address: 'items', part: 'items', follows: 'items-drawn' },
    { name: 'doors', box: 'doors', label: 'Doors', address: 'doors', part: 'doors', follows: 'doors-drawn' },
    { name: 'readout', box: 'readout-on', label: 'Cell readout', address: 'readout', part: 'readout' },
    { name: 'minimap', box: 'minimap-on', label: 'Minimap', address: 'minimap', part: 'minimap' }
  ];

  var GROUPS = [
    { name: 'overlays', box: 'layers-1-6', label: 'Layers 1 to 6', address: 'ov',
      members: ['layer1', 'layer2', 'layer3', 'layer4', 'layer5', 'layer6'] }
  ];

  function row(name) {
    for (var i = 0; i < LAYERS.length; ++i) if (LAYERS[i].name === name) return LAYERS[i];
    return null;
  }

  // The group whose member the row `name` is, or null.
  function groupOf(name) {
    for (var i = 0; i < GROUPS.length; ++i) if (GROUPS[i].members.indexOf(name) >= 0) return GROUPS[i];
    return null;
  }

  // A group's box from its members' states (`on` by name): 'on', 'off' or
  // 'mixed'. The members `usable` names false (the picture lacks them) are
  // left out while any other is usable.
  function groupState(group, on, usable) {
    var members = group.members.filter(function (name) { return !usable || usable[name] !== false; });
    if (!members.length) members = group.members;
    var shown = members.filter(function (name) { return on[name]; }).length;
    if (shown === members.length) return 'on';
    return shown === 0 ? 'off' : 'mixed';
  }

  function part(layer) { return C[layer.part]; }

  function box(name) { return document.getElementById(row(name).box); }

  function isOn(name) { return box(name).checked; }

  // Which layers are on, by name.
  function states() {
    var on = {};
    LAYERS.forEach(function (layer) { on[layer.name] = box(layer.name).checked; });
    return on;
  }

  function makeToggle(layer, before) {
    var label = document.createElement('label');
    label.className = 'toggle';
    var input = document.createElement('input');
    input.type = 'checkbox';
    input.id = layer.box;
    input.checked = !!layer.shown;
    if (layer.short) {
      input.setAttribute('aria-label', layer.label);
      label.title = layer.label;
    }
    label.appendChild(input);
    label.appendChild(document.createTextNode(' ' + (layer.short || layer.label) + (layer.key ? ' ' : '')));
    if (layer.key) {
      var key = document.createElement('kbd');
      key.textContent = layer.key;
      label.appendChild(key);
    }
    before.parentNode.insertBefore(label, before);
    return input;
  }

  // The boxes, before `before` in the bar, as the page's markup had them;
  // a group's box just before its first member's.
  function makeToggles(before) {
    LAYERS.forEach(function (layer) {
      GROUPS.forEach(function (group) {
        if (group.members[0] !== layer.name) return;
        var input = makeToggle({ box: group.box, label: group.label, shown: true }, before);
        input.setAttribute('aria-controls', group.members.map(function (name) { return row(name).box; }).join(' '));
      });
      makeToggle(layer, before);
    });
  }

  // Each group's box as its members' boxes are; usable while one of them is.
  function showGroups() {
    var on = states();
    var usable = {};
    LAYERS.forEach(function (layer) { usable[layer.name] = !box(layer.name).disabled; });
    GROUPS.forEach(function (group) {
      var input = document.getElementById(group.box);
      var state = groupState(group, on, usable);
      input.checked = state === 'on';
      input.indeterminate = state === 'mixed';
      input.disabled = group.members.every(function (name) { return !usable[name]; });
    });
  }

  // What the row shows: its box, and that of the row it follows.
  function shows(layer) {
    var on = box(layer.name).checked;
    return layer.follows ? on && box(layer.follows).checked : on;
  }

  function set(layer, on, record) {
    box(layer.name).checked = on;
    part(layer).show(shows(layer), layer);
    LAYERS.forEach(function (other) { if (other.follows === layer.name) part(other).show(shows(other), other); });
    if (groupOf(layer.name)) showGroups();
    if (record && layer.address) C.view.recordView();
  }

  // A group's box: all its members on or off (from mixed, on), recorded once.
  function setGroup(group, on) {
    group.members.forEach(function (name) { set(row(name), on, false); });
    C.view.recordView();
  }

  // Each box turns its layer on and off; those in the address record the view.
  function listen() {
    LAYERS.forEach(function (layer) {
      box(layer.name).addEventListener('change', function () { set(layer, box(layer.name).checked, true); });
    });
    GROUPS.forEach(function (group) {
      var input = document.getElementById(group.box);
      input.addEventListener('change', function () { setGroup(group, input.checked); });
    });
  }

  // The layer whose key `key` is, or null.
  function ofKey(key) {
    for (var i = 0; i < LAYERS.length; ++i)
      if (LAYERS[i].key && LAYERS[i].key.toLowerCase() === key.toLowerCase()) return LAYERS[i];
    return null;
  }

  function flip(layer) { set(layer, !box(layer.name).checked, true); }

  // As a picture (or none) is shown: the boxes the address names, then each
  // layer drawn for it; the view's layers wait for placeView().
  function showPicture(picture, view) {
    LAYERS.forEach(function (layer) {
      var on = layer.view ? undefined : C.address.layerValue(view, layer);
      if (on !== undefined) box(layer.name).checked = on;
    });
    LAYERS.forEach(function (layer) {
      if (layer.view || !layer.address) return;
      if (part(layer).picture) part(layer).picture(picture, view);
      part(layer).show(shows(layer), layer);
    });
    LAYERS.forEach(function (layer) { if (part(layer).legend) part(layer).legend(picture); });
    showGroups();
  }

  // Once the picture's view is placed: each layer placed anew, the view's
  // layers as the address says.
  function placeView(view) {
    LAYERS.forEach(function (layer) {
      if (!layer.address) return;
      var on = layer.view ? C.address.layerValue(view, layer) : undefined;
      set(layer, on !== undefined ? on : box(layer.name).checked, false);
    });
  }

  // What the printed sheet draws of each layer, and its sentences.
  function drawSheet(drawing, entry) {
    LAYERS.forEach(function (layer) { if (part(layer).sheet) part(layer).sheet.draw(drawing, entry); });
  }

  function sheetNotes(entry) {
    var notes = [];
    LAYERS.forEach(function (layer) {
      if (part(layer).sheet) notes = notes.concat(part(layer).sheet.notes(entry));
    });
    return notes;
  }

  C.layers = {
    LAYERS: LAYERS, GROUPS: GROUPS, row: row, groupOf: groupOf, groupState: groupState, isOn: isOn, states: states, makeToggles: makeToggles, listen: listen, ofKey: ofKey,
    flip: flip, showPicture: showPicture, placeView: placeView, drawSheet: drawSheet, sheetNotes: sheetNotes
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
