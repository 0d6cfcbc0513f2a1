// The cell readout: under the pointer (or at the map's centre), the screen,
// the cell and the pixel, and each layer's combo from the map's cells file,
// loaded the first time it is needed.
(function (C) {
  'use strict';

  var page = null;
  var cellFiles = {};
  var pointer = null;

  // A map's cells, loaded the first time they are needed.
  function loadCells(number) {
    if (window.cartoluxCells[number] || cellFiles[number]) return;
    var m = C.entries.mapEntry(page.atlas, number);
    if (!m) return;
    var script = document.createElement('script');
    script.src = C.view.fileUrl(m.cells);
    script.onload = function () { show(); };
    cellFiles[number] = script;
    document.head.appendChild(script);
  }

  function readoutAt(latLng) {
    var geometry = page.geometry;
    var picture = page.state.entry && page.state.entry.picture;
    var at = latLng && C.view.cellAt(latLng);
    if (!at) return null;
    var point = C.view.toPicture(latLng);
    var size = C.view.screenSize(picture);
    var x = Math.floor((point.x - (at.column - picture.firstColumn) * size.width) / picture.scale);
    var y = Math.floor((point.y - (at.row - picture.firstRow) * size.height) / picture.scale);
    var cellColumn = Math.floor(x / geometry.cellSize);
    var cellRow = Math.floor(y / geometry.cellSize);
    var parts = ['Screen ' + C.text.hex2(at.number), 'cell ' + cellColumn + ', ' + cellRow, 'pixel ' + x + ', ' + y];
    if (at.screen) {
      var cells = window.cartoluxCells[at.screen.map];
      if (!cells) {
        loadCells(at.screen.map);
        parts.push('combos \u2026');
      } else {
        var layers = cells.screens[String(at.screen.screen)] || [];
        var index = cellRow * (geometry.screenWidth / geometry.cellSize) + cellColumn;
        var combos = [];
        [0].concat(picture.layersDrawn).forEach(function (k) {
          if (layers[k]) combos.push('L' + k + ' ' + layers[k][index]);
        });
        parts.push('combo ' + combos.join(', '));
      }
    }
    return parts.join(' \u00b7 ');
  }

  function show() {
    var readout = page.element('readout');
    var state = page.state;
    readout.hidden = !C.layers.isOn('readout') || !state.entry || !state.entry.picture || !state.placed;
    if (readout.hidden) return;
    readout.textContent = readoutAt(pointer || page.map.getCenter()) || 'outside the picture';
  }

  // A new atlas: its cells files are loaded anew.
  function reset() {
    cellFiles = {};
    window.cartoluxCells = {};
  }

  function start(shared) {
    page = shared;
    window.cartoluxCells = window.cartoluxCells || {};
  }

  function listen() {
    page.map.on('mousemove', function (event) { pointer = event.latlng; show(); });
    page.map.on('mouseout', function () { pointer = null; show(); });
    page.map.on('moveend zoomend resize', function () { show(); });
  }

  C.readout = { start: start, listen: listen, show: show, reset: reset };
})(globalThis.Cartolux = globalThis.Cartolux || {});
