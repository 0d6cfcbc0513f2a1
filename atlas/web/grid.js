// The screen grid: a dashed outline and the number of each screen, the
// DMap's window of screens outlined, on the map and on the printed sheet.
(function (C) {
  'use strict';

  var page = null;
  var labelBox = null;

  function gridLayer(picture) {
    var layer = L.layerGroup();
    for (var row = picture.firstRow; row <= picture.lastRow; ++row) {
      for (var column = picture.firstColumn; column <= picture.lastColumn; ++column) {
        var bounds = C.view.cellBounds(picture, row, column);
        // A dark line under a light dashed one reads on light and dark maps.
        L.rectangle(bounds, { color: '#000', weight: 1, opacity: 0.8, fill: false, interactive: false }).addTo(layer);
        L.rectangle(bounds, { color: '#fff', weight: 1, dashArray: '4 4', fill: false, interactive: false }).addTo(layer);
      }
    }
    return layer;
  }

  // Its outline lies inside the picture at every zoom: inset by half its width.
  function placeWindow() {
    var state = page.state;
    if (!state.window) return;
    var picture = state.entry.picture;
    var columns = C.entries.windowCells(state.entry);
    var bounds = C.view.cellsBounds(picture, picture.firstRow, columns.first, picture.lastRow, columns.last);
    var inset = C.view.WINDOW_WEIGHT / 2 / page.map.getZoomScale(page.map.getZoom(), 0);
    var north = bounds.getNorth() - inset;
    var south = bounds.getSouth() + inset;
    state.window.setBounds(L.latLngBounds(L.latLng(south, bounds.getWest() + inset),
      L.latLng(north, bounds.getEast() - inset)));
  }

  function makeLabels(picture) {
    var state = page.state;
    var hex2 = C.text.hex2;
    labelBox.textContent = '';
    state.labels = [];
    for (var row = picture.firstRow; row <= picture.lastRow; ++row) {
      for (var column = picture.firstColumn; column <= picture.lastColumn; ++column) {
        var number = page.geometry.gridColumns * row + column;
        var label = document.createElement('div');
        label.className = 'screen-label' + (C.entries.drawnScreen(picture, number) ? '' : ' not-drawn');
        label.textContent = hex2(number);
        label.setAttribute('data-screen', hex2(number));
        label.setAttribute('aria-hidden', 'true');
        labelBox.appendChild(label);
        state.labels.push({ row: row, column: column, element: label });
      }
    }
    var first = state.labels[0].element;
    state.labelSize = { x: first.offsetWidth || 24, y: first.offsetHeight || 16 };
  }

  function overlaps(a, b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }

  function controlRects() {
    var container = page.map.getContainer();
    var origin = container.getBoundingClientRect();
    return Array.prototype.map.call(container.querySelectorAll('.leaflet-control'), function (c) {
      var r = c.getBoundingClientRect();
      return { left: r.left - origin.left - 2, top: r.top - origin.top - 2,
               right: r.right - origin.left + 2, bottom: r.bottom - origin.top + 2 };
    });
  }

  // Where a label of `size` goes in `region` (container pixels), clear of
  // the controls: its top-left corner, else below or beside a control in
  // the way; null when it fits nowhere.
  function labelPlace(region, size, controls) {
    var tries = [{ x: region.left + 3, y: region.top + 3 }];
    controls.forEach(function (c) {
      tries.push({ x: region.left + 3, y: c.bottom + 1 }, { x: c.right + 1, y: region.top + 3 });
    });
    for (var i = 0; i < tries.length; ++i) {
      var box = { left: tries[i].x, top: tries[i].y, right: tries[i].x + size.x, bottom: tries[i].y + size.y };
      if (box.left < region.left || box.top < region.top || box.right > region.right || box.bottom > region.bottom)
        continue;
      if (!controls.some(function (c) { return overlaps(box, c); })) return tries[i];
    }
    return null;
  }

  // Each label at the top-left of the visible part of its screen, so that
  // at high zoom the screen in view keeps its number; at low zoom only every
  // second, fourth... screen's, so that they never run into each other.
  function placeLabels() {
    var map = page.map;
    var state = page.state;
    var picture = state.entry && state.entry.picture;
    var shown = picture && C.layers.isOn('grid') && state.labels.length > 0;
    labelBox.hidden = !shown;
    if (!shown) return;
    var size = C.view.screenSize(picture);
    var scale = map.getZoomScale(map.getZoom(), 0);
    var labelSize = state.labelSize;
    var view = map.getSize();
    var cell = { x: size.width * scale, y: size.height * scale };
    var step = C.groups.labelStep(cell, { x: labelSize.x, y: labelSize.y },
      Math.min(picture.lastRow - picture.firstRow + 1, Math.ceil(view.y / cell.y) + 1),
      Math.min(picture.lastColumn - picture.firstColumn + 1, Math.ceil(view.x / cell.x) + 1), C.groups.MAX_LABELS);
    var picturePlace = map.latLngToContainerPoint(C.view.toLatLng(0, 0));
    var controls = controlRects();
    state.labels.forEach(function (label) {
      var place = null;
      var row = label.row - picture.firstRow;
      var column = label.column - picture.firstColumn;
      if (row % step === 0 && column % step === 0) {
        var left = picturePlace.x + column * size.width * scale;
        var top = picturePlace.y + row * size.height * scale;
        var region = {
          left: Math.max(0, left), top: Math.max(0, top),
          right: Math.min(view.x, left + step * size.width * scale, picturePlace.x + picture.width * scale),
          bottom: Math.min(view.y, top + step * size.height * scale, picturePlace.y + picture.height * scale)
        };
        place = labelPlace(region, labelSize, controls);
      }
      label.element.style.display = place ? '' : 'none';
      if (place) label.element.style.transform = 'translate(' + Math.round(place.x) + 'px,' + Math.round(place.y) + 'px)';
    });
  }

  function show(on) {
    var state = page.state;
    if (state.grid) {
      if (on) state.grid.addTo(page.map); else state.grid.remove();
    }
    placeLabels();
  }

  // The grid, its window and its labels of the picture of `entry`.
  function make(entry) {
    var state = page.state;
    var picture = entry.picture;
    state.grid = gridLayer(picture);
    if (C.entries.windowCells(entry)) {
      state.window = L.rectangle(C.view.pictureBounds(picture), { color: '#5ec8f0', weight: C.view.WINDOW_WEIGHT,
        fill: false, interactive: false, className: 'screen-window' }).addTo(state.grid);
    }
    makeLabels(picture);
  }

  function clear() {
    var state = page.state;
    if (state.grid) state.grid.remove();
    state.grid = state.window = null;
    state.labels = [];
    labelBox.textContent = '';
  }

  // On the printed sheet: each screen's outline and number, and the window.
  function drawSheet(drawing, entry) {
    var picture = entry.picture;
    var svgElement = C.sheet.svgElement;
    var size = C.view.screenSize(picture);
    var fontSize = Math.min(size.width, size.height) * 0.2;
    for (var row = picture.firstRow; row <= picture.lastRow; ++row) {
      for (var column = picture.firstColumn; column <= picture.lastColumn; ++column) {
        var x = (column - picture.firstColumn) * size.width;
        var y = (row - picture.firstRow) * size.height;
        svgElement('rect', { x: x, y: y, width: size.width, height: size.height, fill: 'none', stroke: '#000',
          'stroke-width': 1, 'stroke-dasharray': '3 2', 'vector-effect': 'non-scaling-stroke' }, drawing);
        var text = svgElement('text', { x: x + fontSize * 0.3, y: y + fontSize * 1.1, 'font-size': fontSize,
          'font-family': 'monospace', 'font-weight': 'bold', fill: '#fff', stroke: '#000',
          'stroke-width': fontSize * 0.12, 'paint-order': 'stroke' }, drawing);
        text.textContent = C.text.hex2(page.geometry.gridColumns * row + column);
      }
    }
    var columns = C.entries.windowCells(entry);
    if (columns) {
      var left = (columns.first - picture.firstColumn) * size.width;
      svgElement('rect', { x: left + 2, y: 2, width: (columns.last - columns.first + 1) * size.width - 4,
        height: picture.height - 4, fill: 'none', stroke: '#1a7fb0', 'stroke-width': 2.5,
        'vector-effect': 'non-scaling-stroke', 'class': 'sheet-window' }, drawing);
    }
  }

  function sheetNotes(entry) {
    var notes = ['Dashed lines: the screen grid, each screen\u2019s number in hex at its top-left corner.',
      'Grey: no screen drawn.'];
    if (C.entries.windowCells(entry)) notes.push('Blue outline: the DMap\u2019s window of screens.');
    return notes;
  }

  function start(shared) {
    page = shared;
    labelBox = document.createElement('div');
    labelBox.id = 'labels';
    page.map.getContainer().appendChild(labelBox);
  }

  function listen() {
    page.map.on('move resize', placeLabels);
    page.map.on('zoomend', function () { placeWindow(); placeLabels(); });
  }

  C.grid = {
    start: start, listen: listen, show: show, make: make, clear: clear, placeWindow: placeWindow,
    labelPlace: labelPlace, sheet: { draw: drawSheet, notes: sheetNotes }
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
