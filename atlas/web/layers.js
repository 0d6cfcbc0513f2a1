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
// Adding a layer is a row here and its part.
(function (C) {
  'use strict';

  var LAYERS = [
    { name: 'grid', box: 'grid', label: 'Screen grid', key: 'G', address: 'grid', view: true, part: 'grid' },
    { name: 'filter', box: 'filter', label: 'Only what is drawn', address: null, part: 'list' },
    { name: 'items', box: 'items', label: 'Items', address: 'items', part: 'items' },
    { name: 'doors', box: 'doors', label: 'Doors', address: 'doors', part: 'doors' },
    { name: 'readout', box: 'readout-on', label: 'Cell readout', address: 'readout', part: 'readout' },
    { name: 'minimap', box: 'minimap-on', label: 'Minimap', address: 'minimap', part: 'minimap' }
  ];

  function row(name) {
    for (var i = 0; i < LAYERS.length; ++i) if (LAYERS[i].name === name) return LAYERS[i];
    return null;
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

  // The boxes, before `before` in the bar, as the page's markup had them.
  function makeToggles(before) {
    LAYERS.forEach(function (layer) {
      var label = document.createElement('label');
      label.className = 'toggle';
      var input = document.createElement('input');
      input.type = 'checkbox';
      input.id = layer.box;
      label.appendChild(input);
      label.appendChild(document.createTextNode(' ' + layer.label + (layer.key ? ' ' : '')));
      if (layer.key) {
        var key = document.createElement('kbd');
        key.textContent = layer.key;
        label.appendChild(key);
      }
      before.parentNode.insertBefore(label, before);
    });
  }

  function set(layer, on, record) {
    box(layer.name).checked = on;
    part(layer).show(on);
    if (record && layer.address) C.view.recordView();
  }

  // Each box turns its layer on and off; those in the address record the view.
  function listen() {
    LAYERS.forEach(function (layer) {
      box(layer.name).addEventListener('change', function () { set(layer, box(layer.name).checked, true); });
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
      part(layer).show(box(layer.name).checked);
    });
    LAYERS.forEach(function (layer) { if (part(layer).legend) part(layer).legend(picture); });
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
    LAYERS: LAYERS, row: row, isOn: isOn, states: states, makeToggles: makeToggles, listen: listen, ofKey: ofKey,
    flip: flip, showPicture: showPicture, placeView: placeView, drawSheet: drawSheet, sheetNotes: sheetNotes
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
