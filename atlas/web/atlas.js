// The quest atlas viewer: shows the pictures that quest.js describes on a
// plain (non-geographic) pannable, zoomable map, with a screen grid and each
// screen's details. The view lives in the address's fragment, for instance
//   index.html#view=dmap-02&zoom=4&x=1024&y=352&grid=1&screen=3A
// zoom is the magnification (1/8 to 8), x and y the picture pixel at the
// centre, screen the selected screen's number in hex.
(function () {
  'use strict';

  // The shape of quest.js this page reads (quest-schema.json).
  var SCHEMA_VERSION = 4;
  var MAX_ZOOM = 3; // 8 x
  var ZOOM_SNAP = 0.25;
  var NARROW = '(max-width: 700px)';
  var atlas = window.cartoluxAtlas;

  // A description of another shape would be misread: say so and stop.
  if (!atlas || atlas.schemaVersion !== SCHEMA_VERSION) {
    var refusal = document.getElementById('empty');
    refusal.textContent = !atlas
      ? 'quest.js is missing or unreadable: write the atlas again with cartolux-cli atlas.'
      : 'quest.js has description version ' + atlas.schemaVersion + ', but this page reads version ' +
        SCHEMA_VERSION + ': write the atlas again with one cartolux-cli, page and description together.';
    refusal.hidden = false;
    document.querySelector('main').hidden = true;
    return;
  }
  // The screen and grid sizes, as the program has them.
  var geometry = atlas.geometry;

  function hex2(n) {
    return (n < 0x10 ? '0' : '') + n.toString(0x10).toUpperCase();
  }

  // One entry of the list per DMap and per map, in the description's order.
  function listEntries() {
    var listed = [];
    atlas.dmaps.forEach(function (d) {
      var label = 'DMap ' + d.hex + (d.name.trim() ? ' \u2013 ' + d.name.trim() : '') + ' (' + d.kind + ')';
      listed.push({ id: d.id, label: label, group: 'DMaps', dmap: d, picture: d.picture });
    });
    atlas.maps.forEach(function (m) {
      listed.push({ id: m.id, label: 'Map ' + m.number, group: 'Maps', dmap: null, picture: m.picture });
    });
    return listed;
  }
  var entries = listEntries();

  var element = function (id) { return document.getElementById(id); };
  var bar = element('bar');
  var list = element('pictures');
  var gridBox = element('grid');
  var filterBox = element('filter');
  var details = element('details-body');
  var status = element('status');
  var zoomText = element('zoom');
  var screenField = element('screen');
  var help = element('help');
  var narrow = window.matchMedia(NARROW);

  document.title = (atlas.title ? atlas.title + ' \u2013 ' : '') + 'Quest atlas';
  element('title').textContent = document.title;

  if (entries.length === 0) {
    element('empty').hidden = false;
    document.querySelector('main').hidden = true;
    return;
  }

  var map = L.map('map', {
    crs: L.CRS.Simple,
    minZoom: -3,
    maxZoom: MAX_ZOOM,
    zoomSnap: ZOOM_SNAP,
    zoomDelta: 1,
    keyboardPanDelta: 128,
    attributionControl: false
  });

  var state = { entry: null, overlay: null, grid: null, window: null, selected: null, labels: [] };
  var selectionLayer = L.layerGroup().addTo(map);
  var hoverLayer = L.layerGroup().addTo(map);
  var labelBox = document.createElement('div');
  labelBox.id = 'labels';
  map.getContainer().appendChild(labelBox);

  // Picture pixel (x right, y down from the top-left corner) and map point.
  function toLatLng(x, y) { return L.latLng(-y, x); }
  function toPicture(latLng) { return { x: latLng.lng, y: -latLng.lat }; }

  // After a reload, each file's address names the atlas's generation, so
  // that none is taken from the browser's cache.
  var stamp = '';
  function fileUrl(path) {
    return path.split('/').map(encodeURIComponent).join('/') + stamp;
  }

  function screenSize(picture) {
    return { width: geometry.screenWidth * picture.scale, height: geometry.screenHeight * picture.scale };
  }

  function pictureBounds(picture) {
    return L.latLngBounds(toLatLng(0, picture.height), toLatLng(picture.width, 0));
  }

  // The picture rectangle of the cells from (row, column) to (lastRow, lastColumn).
  function cellsBounds(picture, row, column, lastRow, lastColumn) {
    var size = screenSize(picture);
    var x = (column - picture.firstColumn) * size.width;
    var y = (row - picture.firstRow) * size.height;
    return L.latLngBounds(toLatLng(x, y + (lastRow - row + 1) * size.height),
      toLatLng(x + (lastColumn - column + 1) * size.width, y));
  }

  function cellBounds(picture, row, column) { return cellsBounds(picture, row, column, row, column); }

  function drawnScreen(picture, number) {
    for (var i = 0; i < picture.screens.length; ++i)
      if (picture.screens[i].screen === number) return picture.screens[i];
    return null;
  }

  function onPicture(picture, row, column) {
    return row >= picture.firstRow && row <= picture.lastRow &&
      column >= picture.firstColumn && column <= picture.lastColumn;
  }

  function cell(picture, row, column) {
    var number = geometry.gridColumns * row + column;
    return { row: row, column: column, number: number, screen: drawnScreen(picture, number) };
  }

  // The grid cell under a map point, or null outside the picture.
  function cellAt(latLng) {
    var picture = state.entry && state.entry.picture;
    if (!picture) return null;
    var point = toPicture(latLng);
    var size = screenSize(picture);
    if (point.x < 0 || point.y < 0) return null;
    var column = picture.firstColumn + Math.floor(point.x / size.width);
    var row = picture.firstRow + Math.floor(point.y / size.height);
    return onPicture(picture, row, column) ? cell(picture, row, column) : null;
  }

  // --- the screen grid ------------------------------------------------------

  function gridLayer(picture) {
    var layer = L.layerGroup();
    for (var row = picture.firstRow; row <= picture.lastRow; ++row) {
      for (var column = picture.firstColumn; column <= picture.lastColumn; ++column) {
        var bounds = cellBounds(picture, row, column);
        // A dark line under a light dashed one reads on light and dark maps.
        L.rectangle(bounds, { color: '#000', weight: 1, opacity: 0.8, fill: false, interactive: false }).addTo(layer);
        L.rectangle(bounds, { color: '#fff', weight: 1, dashArray: '4 4', fill: false, interactive: false }).addTo(layer);
      }
    }
    return layer;
  }

  // The DMap's window of screen columns, as far as the picture holds it.
  function windowCells(entry) {
    var picture = entry.picture;
    var dmap = entry.dmap;
    if (!dmap) return null;
    var first = Math.max(dmap.window.firstColumn, picture.firstColumn);
    var last = Math.min(dmap.window.firstColumn + dmap.window.columns - 1, picture.lastColumn);
    return first <= last ? { first: first, last: last } : null;
  }

  // Its outline lies inside the picture at every zoom: inset by half its width.
  var WINDOW_WEIGHT = 3;
  function placeWindow() {
    if (!state.window) return;
    var picture = state.entry.picture;
    var columns = windowCells(state.entry);
    var bounds = cellsBounds(picture, picture.firstRow, columns.first, picture.lastRow, columns.last);
    var inset = WINDOW_WEIGHT / 2 / map.getZoomScale(map.getZoom(), 0);
    var north = bounds.getNorth() - inset;
    var south = bounds.getSouth() + inset;
    state.window.setBounds(L.latLngBounds(L.latLng(south, bounds.getWest() + inset),
      L.latLng(north, bounds.getEast() - inset)));
  }

  function makeLabels(picture) {
    labelBox.textContent = '';
    state.labels = [];
    for (var row = picture.firstRow; row <= picture.lastRow; ++row) {
      for (var column = picture.firstColumn; column <= picture.lastColumn; ++column) {
        var number = geometry.gridColumns * row + column;
        var label = document.createElement('div');
        label.className = 'screen-label' + (drawnScreen(picture, number) ? '' : ' not-drawn');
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
    var origin = map.getContainer().getBoundingClientRect();
    return Array.prototype.map.call(map.getContainer().querySelectorAll('.leaflet-control'), function (c) {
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
    var picture = state.entry && state.entry.picture;
    var shown = picture && gridBox.checked && state.labels.length > 0;
    labelBox.hidden = !shown;
    if (!shown) return;
    var size = screenSize(picture);
    var scale = map.getZoomScale(map.getZoom(), 0);
    var labelSize = state.labelSize;
    var step = 1;
    while (step * size.width * scale < labelSize.x + 6 || step * size.height * scale < labelSize.y + 6) step *= 2;
    var view = map.getSize();
    var picturePlace = map.latLngToContainerPoint(toLatLng(0, 0));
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

  function setGrid(on) {
    gridBox.checked = on;
    if (state.grid) {
      if (on) state.grid.addTo(map); else state.grid.remove();
    }
    placeLabels();
  }

  // --- details --------------------------------------------------------------

  function paletteText(palette) { return palette < 0 ? 'Main' : hex2(palette); }

  function layersText(picture, layers) {
    if (layers.length === 0) return 'none';
    return layers.map(function (k) {
      return picture.layersDrawn.indexOf(k) >= 0 ? String(k) : k + ' (not drawn)';
    }).join(', ');
  }

  // One line per door, each saying whether the picture draws it.
  function doorsText(picture, doors) {
    if (doors.length === 0) return 'none';
    return doors.map(function (door) {
      return door.side + ': ' + door.kind + ' (' + door.value + '), ' + (picture.doorsDrawn ? 'drawn' : 'not drawn');
    });
  }

  function itemText(picture, item) {
    if (!item) return 'none';
    var text = hex2(item.number) + ' at (' + item.x + ', ' + item.y + ')';
    return picture.itemsDrawn ? text : text + ' (not drawn)';
  }

  function detailRows(found) {
    var picture = state.entry.picture;
    var s = found.screen;
    if (!s) return comparison ? comparison.addDetailRows(found, [['Drawn', 'no: not a valid screen, or not chosen']])
      : [['Drawn', 'no: not a valid screen, or not chosen']];
    var rows = [
      ['Map', link(String(s.map), 'map-' + pad3(s.map), s.screen)],
      ['Screen', s.hex + ' (' + s.screen + ')'],
      ['Palette', paletteText(s.palette)],
      ['Layers', layersText(picture, s.layers)],
      ['Sources', s.sources.length ? s.sources.map(function (source) {
        return link('Layer ' + source.layer + ': map ' + source.map + ', screen ' + hex2(source.screen),
          'map-' + pad3(source.map), source.screen);
      }) : 'none'],
      ['Doors', doorsText(picture, s.doors)],
      ['Item', itemText(picture, s.item)]
    ];
    if (comparison) comparison.addDetailRows(found, rows);
    var m = state.entry.dmap ? null : mapEntry(s.map);
    if (m) rows.push(['Shown by', m.dmaps.length ? m.dmaps.map(function (n) {
      return link('DMap ' + hex2(n), 'dmap-' + hex2(n), s.screen);
    }) : 'no DMap']);
    return rows;
  }

  function pad3(n) { return ('00' + n).slice(-3); }

  // A link to `id`'s picture, at `screen` when that is a grid screen on it.
  function link(text, id, screen) {
    var target = entryById(id);
    var onIt = target && target.picture && screen !== null && drawnScreen(target.picture, screen);
    return { text: text, href: target ? '#view=' + id + (onIt ? '&screen=' + hex2(screen) : '') : null };
  }

  function lineOf(value) {
    if (typeof value === 'string') return document.createTextNode(value);
    if (!value.href) return document.createTextNode(value.text);
    var a = document.createElement('a');
    a.href = value.href;
    a.textContent = value.text;
    return a;
  }

  function showDetails(found) {
    details.textContent = '';
    var heading = document.createElement('h2');
    heading.textContent = 'Screen ' + hex2(found.number);
    details.appendChild(heading);
    var dl = document.createElement('dl');
    detailRows(found).forEach(function (pair) {
      var dt = document.createElement('dt');
      var dd = document.createElement('dd');
      dt.textContent = pair[0];
      dd.setAttribute('data-row', pair[0].toLowerCase());
      if (pair[1] && pair[1].text !== undefined) {
        dd.appendChild(lineOf(pair[1]));
      } else if (Array.isArray(pair[1])) {
        var lines = document.createElement('ul');
        pair[1].forEach(function (value) {
          var line = document.createElement('li');
          line.appendChild(lineOf(value));
          lines.appendChild(line);
        });
        dd.appendChild(lines);
      } else {
        dd.textContent = pair[1];
      }
      dl.appendChild(dt);
      dl.appendChild(dd);
    });
    details.appendChild(dl);
  }

  function showNote(text) {
    details.textContent = '';
    var p = document.createElement('p');
    p.className = 'hint';
    p.textContent = text;
    details.appendChild(p);
  }

  // Only what a person chose is announced, never a pointer's passing.
  function announce(text) { status.textContent = text; }

  function openSheet(open) {
    document.body.classList.toggle('sheet-open', open);
  }

  function select(found, how) {
    selectionLayer.clearLayers();
    state.selected = found;
    if (!found) return;
    L.rectangle(cellBounds(state.entry.picture, found.row, found.column),
      { color: '#f2b632', weight: 3, fill: false, interactive: false, className: 'screen-selected' }).addTo(selectionLayer);
    showDetails(found);
    if (how && how.announce) announce(details.textContent.replace(/^Screen ([0-9A-F]{2})/, 'Screen $1. '));
    if (how && how.open && narrow.matches) openSheet(true);
  }

  function hover(found) {
    hoverLayer.clearLayers();
    if (!found) {
      if (state.selected) showDetails(state.selected);
      return;
    }
    L.rectangle(cellBounds(state.entry.picture, found.row, found.column),
      { color: '#fff', weight: 2, opacity: 0.9, fill: false, interactive: false, className: 'screen-hover' }).addTo(hoverLayer);
    showDetails(found);
  }

  // --- the view -------------------------------------------------------------

  function zoomNumber(zoom) { return Math.round(Math.pow(2, zoom) * 1000) / 1000; }

  function fragment() {
    var centre = toPicture(map.getCenter());
    var parts = ['view=' + state.entry.id, 'zoom=' + zoomNumber(map.getZoom()),
      'x=' + Math.round(centre.x), 'y=' + Math.round(centre.y), 'grid=' + (gridBox.checked ? 1 : 0)];
    if (state.selected) parts.push('screen=' + hex2(state.selected.number));
    return '#' + parts.concat(whatWhereFragment()).join('&');
  }

  var writtenHash = null;
  function recordView() {
    if (!state.entry) return;
    var hash = fragment();
    if (hash === location.hash) return;
    writtenHash = hash;
    try {
      history.replaceState(null, '', hash);
    } catch (e) {
      location.replace(hash);
    }
  }

  function readFragment() {
    var view = {};
    location.hash.replace(/^#/, '').split('&').forEach(function (part) {
      var at = part.indexOf('=');
      if (at > 0) view[decodeURIComponent(part.slice(0, at))] = decodeURIComponent(part.slice(at + 1));
    });
    return view;
  }

  function entryById(id) {
    for (var i = 0; i < entries.length; ++i) if (entries[i].id === id) return entries[i];
    return null;
  }

  // The zoom that shows the whole picture in the map, computed from the
  // sizes alone: the map's own bounds zoom is held within the zoom limits of
  // the picture shown before.
  function fitZoom(picture) {
    var size = map.getSize();
    var zoom = Math.log2(Math.min(size.x / picture.width, size.y / picture.height));
    return Math.min(MAX_ZOOM, Math.floor(zoom / ZOOM_SNAP) * ZOOM_SNAP);
  }

  // Moves to a view at once. The pan limits are lifted first and set again
  // after: set before, their own re-centring pans (animated) from the old
  // view while the new one is being set.
  function placeView(centre, zoom) {
    var picture = state.entry.picture;
    var limits = pictureBounds(picture).pad(0.5);
    map.setMaxBounds(null);
    map.options.minZoom = Math.min(0, fitZoom(picture) - 1);
    zoom = Math.max(map.options.minZoom, Math.min(MAX_ZOOM, zoom));
    map.setView(centre, zoom, { animate: false });
    state.placed = true;
    map.panInsideBounds(limits, { animate: false });
    map.setMaxBounds(limits);
    map.fire('zoomlevelschange');
  }

  // The default view: natural size, the picture's top-left corner in the
  // window's top-left corner (or the picture centred when it is smaller).
  function defaultCentre(picture) {
    var size = map.getSize();
    return toLatLng(Math.min(picture.width, size.x) / 2, Math.min(picture.height, size.y) / 2);
  }

  function screenCell(picture, text) {
    if (!/^[0-9A-Fa-f]{1,2}$/.test(text || '')) return null;
    var number = parseInt(text, 0x10);
    var row = Math.floor(number / geometry.gridColumns);
    var column = number % geometry.gridColumns;
    return onPicture(picture, row, column) ? cell(picture, row, column) : null;
  }

  function notOnPicture(text) {
    var note = 'Screen ' + text.toUpperCase() + ' is not on this picture.';
    showNote(note);
    announce(note);
  }

  function showEntry(entry, view) {
    state.entry = entry;
    fillList();
    if (state.overlay) state.overlay.remove();
    if (state.grid) state.grid.remove();
    state.overlay = state.grid = state.window = null;
    state.labels = [];
    labelBox.textContent = '';
    hoverLayer.clearLayers();
    select(null);
    openSheet(false);
    var picture = entry.picture;
    updateSheet(entry);
    if (comparison) comparison.showEntry(entry);
    if (!picture) {
      showWhatWhere(null, view);
      showNote(entry.label + ': no screen is drawn, so there is no picture.');
      recordView();
      return;
    }
    state.overlay = L.imageOverlay(fileUrl(picture.file), pictureBounds(picture),
      { className: 'atlas-picture', alt: entry.label }).addTo(map);
    state.grid = gridLayer(picture);
    if (windowCells(entry)) {
      state.window = L.rectangle(pictureBounds(picture), { color: '#5ec8f0', weight: WINDOW_WEIGHT, fill: false,
        interactive: false, className: 'screen-window' }).addTo(state.grid);
    }
    makeLabels(picture);

    var zoom = parseFloat(view.zoom);
    zoom = zoom > 0 ? Math.log2(zoom) : 0;
    showWhatWhere(picture, view);
    var found = screenCell(picture, view.screen);
    var x = parseFloat(view.x);
    var y = parseFloat(view.y);
    var centre;
    if (isFinite(x) && isFinite(y)) centre = toLatLng(x, y);
    else if (found) centre = cellBounds(picture, found.row, found.column).getCenter();
    else centre = defaultCentre(picture);
    placeView(centre, zoom);
    placeWindow();
    showReadout();
    placeMinimap();
    setGrid(view.grid !== undefined ? view.grid === '1' : gridBox.checked);
    if (found) select(found, { announce: true });
    else if (view.screen) notOnPicture(view.screen);
    else showNote('Point at a screen, tap it, or type its number above to see its details.');
    recordView();
  }

  function fitPicture() {
    var picture = state.entry && state.entry.picture;
    if (picture) placeView(pictureBounds(picture).getCenter(), fitZoom(picture));
  }

  function naturalSize() {
    if (state.entry && state.entry.picture) placeView(map.getCenter(), 0);
  }

  // Arrow keys move the chosen screen to its neighbour, keeping it in view.
  var STEPS = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
  function moveSelection(key) {
    var picture = state.entry.picture;
    var step = STEPS[key];
    var row = state.selected.row + step[0];
    var column = state.selected.column + step[1];
    if (!onPicture(picture, row, column)) return;
    var found = cell(picture, row, column);
    var bounds = cellBounds(picture, row, column);
    if (!map.getBounds().contains(bounds)) map.panTo(bounds.getCenter(), { animate: false });
    select(found, { announce: true });
    recordView();
  }

  // --- the printed sheet ----------------------------------------------------

  var SVG = 'http://www.w3.org/2000/svg';
  function svgElement(name, attributes, parent) {
    var made = document.createElementNS(SVG, name);
    Object.keys(attributes).forEach(function (key) { made.setAttribute(key, attributes[key]); });
    parent.appendChild(made);
    return made;
  }

  function legendText(entry) {
    var picture = entry.picture;
    var parts = ['Dashed lines: the screen grid, each screen\u2019s number in hex at its top-left corner.',
      'Grey: no screen drawn.'];
    if (windowCells(entry)) parts.push('Blue outline: the DMap\u2019s window of screens.');
    parts.push('Layers drawn: ' + (picture.layersDrawn.join(', ') || 'none') + '; doors ' +
      (picture.doorsDrawn ? 'drawn' : 'not drawn') + '; items ' + (picture.itemsDrawn ? 'drawn' : 'not drawn') + '.');
    return parts.join(' ');
  }

  // The picture, its grid and numbers as one drawing that the page fits.
  function updateSheet(entry) {
    var picture = entry.picture;
    var drawing = element('sheet-picture');
    drawing.textContent = '';
    element('sheet-title').textContent = (atlas.title ? atlas.title + ' \u2013 ' : '') + entry.label;
    element('sheet-legend').textContent = picture ? legendText(entry) : 'No screen is drawn, so there is no picture.';
    if (!picture) return;
    drawing.setAttribute('viewBox', '0 0 ' + picture.width + ' ' + picture.height);
    svgElement('rect', { width: picture.width, height: picture.height, fill: '#c8cdd2' }, drawing);
    svgElement('image', { href: fileUrl(picture.file), width: picture.width, height: picture.height,
      style: 'image-rendering: pixelated' }, drawing);
    var size = screenSize(picture);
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
        text.textContent = hex2(geometry.gridColumns * row + column);
      }
    }
    var columns = windowCells(entry);
    if (columns) {
      var left = (columns.first - picture.firstColumn) * size.width;
      svgElement('rect', { x: left + 2, y: 2, width: (columns.last - columns.first + 1) * size.width - 4,
        height: picture.height - 4, fill: 'none', stroke: '#1a7fb0', 'stroke-width': 2.5,
        'vector-effect': 'non-scaling-stroke', 'class': 'sheet-window' }, drawing);
    }
  }

  // --- what is where: items, doors, sources, search, readout, minimap -------

  var itemsBox = element('items');
  var doorsBox = element('doors');
  var readoutBox = element('readout-on');
  var minimapBox = element('minimap-on');
  var legend = element('legend');
  var readout = element('readout');
  var minimap = element('minimap');
  var searchField = element('search');
  var results = element('search-results');
  var hiddenItems = {};
  var found = { number: null, hits: [], at: -1 };
  var pointer = null;

  var itemLayer = L.layerGroup();
  var doorLayer = L.layerGroup();
  var findLayer = L.layerGroup().addTo(map);

  // Every screen, on every picture, that holds item `number`.
  function itemHits(number) {
    var hits = [];
    entries.forEach(function (entry) {
      if (!entry.picture) return;
      entry.picture.screens.forEach(function (s) {
        if (s.item && s.item.number === number) hits.push({ entry: entry, screen: s });
      });
    });
    return hits;
  }

  function markerIcon(className, text, size) {
    return L.divIcon({ className: className, html: text, iconSize: [size, size], iconAnchor: [0, 0] });
  }

  function pictureScale(picture) { return picture.scale; }

  // --- item pictures: cells of the sprite sheet -----------------------------
  // The atlas drew each item's picture into one sheet, as the renderer draws
  // it; a marker or a legend line shows its cell through a box that crops the
  // whole sheet. An item without a picture keeps its numbered badge.

  var sprites = atlas.itemSprites;
  var LEGEND_SPRITE_SCALE = 2;
  var legendCells = {};
  if (sprites) sprites.items.forEach(function (listed) { legendCells[listed.number] = listed.cell; });

  // The sheet in a box of one cell, shifted so that cell `index` shows; the
  // picture's text is the item's number.
  function spriteBox(index, number, scale) {
    var side = sprites.cellSize * scale;
    var box = document.createElement('span');
    box.className = 'item-sprite';
    box.style.width = side + 'px';
    box.style.height = side + 'px';
    var sheet = document.createElement('img');
    sheet.src = sprites.file;
    sheet.alt = 'Item ' + hex2(number);
    sheet.width = sprites.width * scale;
    sheet.height = sprites.height * scale;
    sheet.style.left = -(index % sprites.columns) * side + 'px';
    sheet.style.top = -Math.floor(index / sprites.columns) * side + 'px';
    sheet.setAttribute('data-cell', String(index));
    box.appendChild(sheet);
    return box;
  }

  // A screen's item marker: its picture in the colours of the screen's
  // palette, or the badge.
  function itemIcon(item) {
    if (!sprites || item.cell === null) return markerIcon('item-marker', hex2(item.number), 18);
    return L.divIcon({ className: 'item-marker has-sprite', html: spriteBox(item.cell, item.number, 1),
      iconSize: [sprites.cellSize + 2, sprites.cellSize + 2], iconAnchor: [0, 0] });
  }

  // A legend line's picture, or nothing for an item without one.
  function legendSprite(number) {
    if (!sprites || legendCells[number] === undefined) return null;
    return spriteBox(legendCells[number], number, LEGEND_SPRITE_SCALE);
  }

  function makeItemMarkers(picture) {
    itemLayer.clearLayers();
    var scale = pictureScale(picture);
    var size = screenSize(picture);
    picture.screens.forEach(function (s) {
      var item = s.item;
      if (!item || hiddenItems[item.number]) return;
      var x = (s.column - picture.firstColumn) * size.width + item.x * scale;
      var y = (s.row - picture.firstRow) * size.height + item.y * scale;
      var text = 'Item ' + hex2(item.number) + ' on screen ' + s.hex + (picture.itemsDrawn ? '' : ' (not drawn)');
      var marker = L.marker(toLatLng(x, y), { icon: itemIcon(item), title: text, alt: text, keyboard: false });
      marker.on('click', function () { select(cell(picture, s.row, s.column), { announce: true, open: true }); recordView(); });
      marker.on('add', function () { marker.getElement().setAttribute('data-screen', s.hex); });
      marker.addTo(itemLayer);
    });
  }

  // A door's marker sits at the middle of its edge, inside the screen.
  var DOOR_PLACES = { top: [0.5, 0.08], bottom: [0.5, 0.92], left: [0.06, 0.5], right: [0.94, 0.5] };
  function makeDoorMarkers(picture) {
    doorLayer.clearLayers();
    var size = screenSize(picture);
    picture.screens.forEach(function (s) {
      s.doors.forEach(function (door) {
        var place = DOOR_PLACES[door.side];
        var x = (s.column - picture.firstColumn + place[0]) * size.width - 9;
        var y = (s.row - picture.firstRow + place[1]) * size.height - 9;
        var to = door.target === null ? 'the grid\u2019s edge' : 'screen ' + hex2(door.target);
        var text = 'Screen ' + s.hex + ', ' + door.side + ' door, ' + door.kind + (door.drawn ? '' : ' (not drawn)') +
          ': to ' + to;
        var marker = L.marker(toLatLng(x, y), { icon: markerIcon('door-marker' + (door.drawn ? '' : ' not-drawn'),
          door.kind.charAt(0), 18), title: text, alt: text });
        marker.on('click', function (event) {
          if (!event.originalEvent || event.originalEvent.type !== 'keypress') goToDoor(picture, door);
        });
        marker.on('add', function () {
          var icon = marker.getElement();
          icon.setAttribute('aria-label', text);
          icon.setAttribute('data-door', s.hex + '-' + door.side);
          icon.addEventListener('keydown', function (event) {
            if (event.key !== 'Enter' && event.key !== ' ') return;
            event.preventDefault();
            event.stopPropagation();
            goToDoor(picture, door);
          });
        });
        marker.addTo(doorLayer);
      });
    });
  }

  function goToDoor(picture, door) {
    if (door.target === null) return;
    var row = Math.floor(door.target / geometry.gridColumns);
    var column = door.target % geometry.gridColumns;
    if (!onPicture(picture, row, column)) { notOnPicture(hex2(door.target)); return; }
    var bounds = cellBounds(picture, row, column);
    map.panTo(bounds.getCenter(), { animate: false });
    select(cell(picture, row, column), { announce: true, open: true });
    recordView();
  }

  function setLayer(layer, box, on) {
    box.checked = on;
    if (on) layer.addTo(map); else layer.remove();
  }

  function fillLegend(picture) {
    legend.textContent = '';
    var counts = {};
    entries.forEach(function (entry) {
      if (entry.picture) entry.picture.screens.forEach(function (s) {
        if (s.item) counts[s.item.number] = (counts[s.item.number] || 0) + 1;
      });
    });
    var here = {};
    if (picture) picture.screens.forEach(function (s) { if (s.item) here[s.item.number] = (here[s.item.number] || 0) + 1; });
    var numbers = Object.keys(counts).map(Number).sort(function (a, b) { return a - b; });
    legend.hidden = numbers.length === 0;
    if (legend.hidden) return;
    var heading = document.createElement('h2');
    heading.textContent = 'Items';
    legend.appendChild(heading);
    var lines = document.createElement('ul');
    numbers.forEach(function (number) {
      var line = document.createElement('li');
      var label = document.createElement('label');
      var box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = !hiddenItems[number];
      box.setAttribute('data-item', hex2(number));
      box.addEventListener('change', function () {
        if (box.checked) delete hiddenItems[number]; else hiddenItems[number] = true;
        if (state.entry.picture) makeItemMarkers(state.entry.picture);
        recordView();
      });
      label.appendChild(box);
      var sprite = legendSprite(number);
      var shownNumber = document.createElement('span');
      shownNumber.textContent = ' ' + hex2(number);
      if (sprite) {
        label.appendChild(sprite);
        shownNumber.setAttribute('aria-hidden', 'true'); // the picture's text says it
      }
      label.appendChild(shownNumber);
      label.appendChild(document.createTextNode(': ' + (here[number] || 0) + ' here, ' + counts[number] + ' in all'));
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = found.number === number ? 'Next' : 'Find';
      button.setAttribute('aria-label', 'Find item ' + hex2(number) + ', next screen');
      button.setAttribute('data-find', hex2(number));
      button.addEventListener('click', function () { findItem(number); });
      line.appendChild(label);
      line.appendChild(button);
      lines.appendChild(line);
    });
    legend.appendChild(lines);
  }

  function markHits() {
    findLayer.clearLayers();
    var picture = state.entry && state.entry.picture;
    if (!picture || found.number === null) return;
    found.hits.forEach(function (hit) {
      if (hit.entry !== state.entry) return;
      L.rectangle(cellBounds(picture, hit.screen.row, hit.screen.column), { color: '#f24b9a', weight: 3,
        dashArray: '6 3', fill: true, fillOpacity: 0.15, interactive: false, className: 'find-hit' }).addTo(findLayer);
    });
  }

  // Each press goes to the next screen that holds the item, on whatever picture.
  function findItem(number) {
    if (found.number !== number) found = { number: number, hits: itemHits(number), at: -1 };
    if (found.hits.length === 0) return;
    found.at = (found.at + 1) % found.hits.length;
    var hit = found.hits[found.at];
    if (hit.entry !== state.entry) showEntry(hit.entry, { zoom: String(zoomNumber(map.getZoom())), screen: hit.screen.hex });
    else {
      var picture = hit.entry.picture;
      map.panTo(cellBounds(picture, hit.screen.row, hit.screen.column).getCenter(), { animate: false });
      select(cell(picture, hit.screen.row, hit.screen.column), { open: true });
    }
    markHits();
    fillLegend(state.entry.picture);
    announce('Item ' + hex2(number) + ': ' + (found.at + 1) + ' of ' + found.hits.length + ', ' + state.entry.label +
      ', screen ' + hit.screen.hex);
    recordView();
  }

  // --- search ---------------------------------------------------------------

  // The screen numbers a text may mean: hex as shown (3A, 0x3A), and, for
  // digits alone, the decimal number too (58).
  function screenReadings(text) {
    var numbers = [];
    var hex = /^(?:0x)?([0-9a-f]{1,2})$/i.exec(text);
    if (hex) numbers.push(parseInt(hex[1], 0x10));
    if (/^\d{1,3}$/.test(text) && numbers.indexOf(parseInt(text, 10)) < 0) numbers.push(parseInt(text, 10));
    return numbers.filter(function (n) { return n < geometry.gridRows * geometry.gridColumns; });
  }

  function searchResults(query) {
    var text = query.trim();
    var lower = text.toLowerCase();
    var out = [];
    if (!text) return out;
    var itemQuery = /^item\s+(?:0x)?([0-9a-f]+)$/i.exec(text);
    var plain = itemQuery ? itemQuery[1] : text;
    entries.forEach(function (entry) {
      var d = entry.dmap;
      var words = entry.label.toLowerCase();
      var bare = plain.replace(/^(?:dmap|map)\s*/i, '');
      var numberHit = d ? screenReadings(bare).indexOf(d.number) >= 0
        : /^\d+$/.test(bare) && parseInt(bare, 10) === Number(entry.id.slice(4)) ||
          words === lower;
      if (d && d.kind.toLowerCase() === lower) numberHit = true;
      if (!itemQuery && (words.indexOf(lower) >= 0 || numberHit))
        out.push({ text: entry.label, open: function () { showEntry(entry, { grid: gridBox.checked ? '1' : '0' }); } });
    });
    var picture = state.entry && state.entry.picture;
    if (picture && !itemQuery) {
      screenReadings(text).forEach(function (number) {
        var row = Math.floor(number / geometry.gridColumns);
        var column = number % geometry.gridColumns;
        if (!onPicture(picture, row, column)) return;
        out.push({ text: 'Screen ' + hex2(number) + ' (' + number + ') here', open: function () {
          map.setView(cellBounds(picture, row, column).getCenter(), map.getZoom(), { animate: false });
          select(cell(picture, row, column), { announce: true, open: true });
          recordView();
        } });
      });
    }
    var itemNumbers = itemQuery ? [parseInt(itemQuery[1], /^0x/i.test(text.split(/\s+/)[1]) ? 0x10 : 10)]
      : screenReadings(text);
    itemNumbers.forEach(function (number) {
      var hits = itemHits(number);
      if (hits.length) out.push({ text: 'Item ' + hex2(number) + ' (' + number + '): ' + hits.length + ' screens',
        open: function () { findItem(number); } });
    });
    return out;
  }

  function showResults() {
    results.textContent = '';
    var found = searchResults(searchField.value);
    results.hidden = searchField.value.trim() === '';
    if (results.hidden) return;
    if (found.length === 0) {
      var none = document.createElement('li');
      none.textContent = 'Nothing found';
      results.appendChild(none);
    }
    found.forEach(function (result) {
      var line = document.createElement('li');
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = result.text;
      button.addEventListener('click', function () { results.hidden = true; result.open(); });
      line.appendChild(button);
      results.appendChild(line);
    });
    announce(found.length + ' found');
  }

  // --- the cell under the pointer -------------------------------------------

  var cellFiles = {};
  window.cartoluxCells = window.cartoluxCells || {};
  function mapEntry(number) {
    for (var i = 0; i < atlas.maps.length; ++i) if (atlas.maps[i].number === number) return atlas.maps[i];
    return null;
  }

  // A map's cells, loaded the first time they are needed.
  function loadCells(number) {
    if (window.cartoluxCells[number] || cellFiles[number]) return;
    var m = mapEntry(number);
    if (!m) return;
    var script = document.createElement('script');
    script.src = fileUrl(m.cells);
    script.onload = function () { showReadout(); };
    cellFiles[number] = script;
    document.head.appendChild(script);
  }

  function readoutAt(latLng) {
    var picture = state.entry && state.entry.picture;
    var at = latLng && cellAt(latLng);
    if (!at) return null;
    var point = toPicture(latLng);
    var size = screenSize(picture);
    var x = Math.floor((point.x - (at.column - picture.firstColumn) * size.width) / picture.scale);
    var y = Math.floor((point.y - (at.row - picture.firstRow) * size.height) / picture.scale);
    var cellColumn = Math.floor(x / geometry.cellSize);
    var cellRow = Math.floor(y / geometry.cellSize);
    var parts = ['Screen ' + hex2(at.number), 'cell ' + cellColumn + ', ' + cellRow, 'pixel ' + x + ', ' + y];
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

  function showReadout() {
    readout.hidden = !readoutBox.checked || !state.entry || !state.entry.picture || !state.placed;
    if (readout.hidden) return;
    readout.textContent = readoutAt(pointer || map.getCenter()) || 'outside the picture';
  }

  // --- the minimap ----------------------------------------------------------

  var minimapPicture = element('minimap-picture');
  var minimapFrame = element('minimap-box');
  function placeMinimap() {
    var picture = state.entry && state.entry.picture;
    minimap.hidden = !minimapBox.checked || !picture || !state.placed;
    if (minimap.hidden) return;
    var shownFile = fileUrl(picture.file);
    if (minimapPicture.getAttribute('src') !== shownFile) minimapPicture.setAttribute('src', shownFile);
    var width = minimapPicture.clientWidth || 1;
    var ratio = width / picture.width;
    var view = map.getBounds();
    var topLeft = toPicture(view.getNorthWest());
    var bottomRight = toPicture(view.getSouthEast());
    var left = Math.max(0, topLeft.x) * ratio;
    var top = Math.max(0, topLeft.y) * ratio;
    minimapFrame.style.left = left + 'px';
    minimapFrame.style.top = top + 'px';
    minimapFrame.style.width = Math.max(4, Math.min(picture.width, bottomRight.x) * ratio - left) + 'px';
    minimapFrame.style.height = Math.max(4, Math.min(picture.height, bottomRight.y) * ratio - top) + 'px';
  }

  var dragging = false;
  function minimapMove(event) {
    var picture = state.entry && state.entry.picture;
    if (!picture) return;
    var box = minimapPicture.getBoundingClientRect();
    var ratio = picture.width / box.width;
    map.panTo(toLatLng((event.clientX - box.left) * ratio, (event.clientY - box.top) * ratio), { animate: false });
  }
  minimap.addEventListener('pointerdown', function (event) {
    dragging = true;
    minimap.setPointerCapture(event.pointerId);
    minimapMove(event);
  });
  minimap.addEventListener('pointermove', function (event) { if (dragging) minimapMove(event); });
  minimap.addEventListener('pointerup', function () { dragging = false; });
  minimapPicture.addEventListener('load', placeMinimap);

  // Called by showEntry once a picture is shown.
  function showWhatWhere(picture, view) {
    if (view.items !== undefined) itemsBox.checked = view.items === '1';
    if (view.doors !== undefined) doorsBox.checked = view.doors === '1';
    if (view.readout !== undefined) readoutBox.checked = view.readout === '1';
    if (view.minimap !== undefined) minimapBox.checked = view.minimap === '1';
    if (view.hide !== undefined) {
      hiddenItems = {};
      view.hide.split(',').forEach(function (h) { if (/^[0-9A-F]{2}$/i.test(h)) hiddenItems[parseInt(h, 0x10)] = true; });
    }
    itemLayer.clearLayers();
    doorLayer.clearLayers();
    if (picture) {
      makeItemMarkers(picture);
      makeDoorMarkers(picture);
    }
    setLayer(itemLayer, itemsBox, itemsBox.checked);
    setLayer(doorLayer, doorsBox, doorsBox.checked);
    fillLegend(picture);
    markHits();
    showReadout();
    placeMinimap();
  }

  function whatWhereFragment() {
    var parts = [];
    if (itemsBox.checked) parts.push('items=1');
    if (doorsBox.checked) parts.push('doors=1');
    if (readoutBox.checked) parts.push('readout=1');
    if (minimapBox.checked) parts.push('minimap=1');
    var hidden = Object.keys(hiddenItems).map(function (n) { return hex2(Number(n)); });
    if (hidden.length) parts.push('hide=' + hidden.join(','));
    return parts;
  }

  itemsBox.addEventListener('change', function () { setLayer(itemLayer, itemsBox, itemsBox.checked); recordView(); });
  doorsBox.addEventListener('change', function () { setLayer(doorLayer, doorsBox, doorsBox.checked); recordView(); });
  readoutBox.addEventListener('change', function () { showReadout(); recordView(); });
  minimapBox.addEventListener('change', function () { placeMinimap(); recordView(); });
  searchField.addEventListener('input', showResults);
  element('search-form').addEventListener('submit', function (event) {
    event.preventDefault();
    var first = results.querySelector('button');
    if (first) first.click();
  });
  map.on('mousemove', function (event) { pointer = event.latlng; showReadout(); });
  map.on('mouseout', function () { pointer = null; showReadout(); });
  map.on('moveend zoomend resize', function () { showReadout(); placeMinimap(); });

  // --- controls -------------------------------------------------------------

  // The list, without what draws nothing when the filter says so (the entry
  // shown stays), and the count of what it lists.
  function fillList() {
    list.textContent = '';
    var listed = 0;
    ['DMaps', 'Maps'].forEach(function (group) {
      var members = entries.filter(function (e) {
        return e.group === group && (e.picture || !filterBox.checked || e === state.entry);
      });
      if (members.length === 0) return;
      var optgroup = document.createElement('optgroup');
      optgroup.label = group;
      members.forEach(function (e) {
        var option = document.createElement('option');
        option.value = e.id;
        option.textContent = e.label + (e.picture ? '' : ' (nothing drawn)') + (comparison ? comparison.listNote(e) : '');
        optgroup.appendChild(option);
      });
      listed += members.length;
      list.appendChild(optgroup);
    });
    if (state.entry) list.value = state.entry.id;
    element('count').textContent = listed === entries.length
      ? listed + ' listed' : listed + ' of ' + entries.length + ' listed';
  }

  function openMenu(open) {
    bar.classList.toggle('menu-open', open);
    element('menu').setAttribute('aria-expanded', open ? 'true' : 'false');
  }

  list.addEventListener('change', function () {
    showEntry(entryById(list.value), { grid: gridBox.checked ? '1' : '0' });
  });
  gridBox.addEventListener('change', function () { setGrid(gridBox.checked); recordView(); });
  filterBox.addEventListener('change', fillList);
  element('menu').addEventListener('click', function () { openMenu(!bar.classList.contains('menu-open')); });
  element('fit').addEventListener('click', fitPicture);
  element('actual').addEventListener('click', naturalSize);
  element('help-open').addEventListener('click', function () { help.showModal(); });
  element('details-close').addEventListener('click', function () { openSheet(false); map.getContainer().focus(); });
  element('goto').addEventListener('submit', function (event) {
    event.preventDefault();
    var picture = state.entry.picture;
    var text = screenField.value.trim();
    var found = picture && screenCell(picture, text);
    if (!found) {
      notOnPicture(text);
      return;
    }
    map.setView(cellBounds(picture, found.row, found.column).getCenter(), map.getZoom(), { animate: false });
    select(found, { announce: true, open: true });
    recordView();
  });

  map.on('mousemove', function (event) { hover(cellAt(event.latlng)); });
  map.on('mouseout', function () { hover(null); });
  map.on('click', function (event) {
    var found = cellAt(event.latlng);
    if (found) { select(found, { announce: true, open: true }); recordView(); }
  });
  map.on('move resize', placeLabels);
  map.on('zoomend', function () { placeWindow(); placeLabels(); });
  map.on('moveend zoomend', function () {
    zoomText.textContent = 'Zoom ' + zoomNumber(map.getZoom()) + ' \u00d7';
    recordView();
  });

  // Before the map's own keys: arrows move a chosen screen, Esc lets it go.
  map.getContainer().addEventListener('keydown', function (event) {
    if (!state.selected || event.ctrlKey || event.altKey || event.metaKey) return;
    if (STEPS[event.key]) moveSelection(event.key);
    else if (event.key === 'Escape') { select(null); hoverLayer.clearLayers(); recordView(); }
    else return;
    event.preventDefault();
    event.stopPropagation();
  }, true);

  // Keys that work anywhere but in a text field: G grid, Home whole map,
  // 1 natural size, ? the keys.
  document.addEventListener('keydown', function (event) {
    var tag = event.target.tagName;
    if (tag === 'INPUT' && event.target.type !== 'checkbox' || tag === 'SELECT' || event.ctrlKey || event.altKey ||
        event.metaKey || help.open)
      return;
    if (event.key === 'Escape' && !results.hidden) { results.hidden = true; }
    else if (event.key === 'g' || event.key === 'G') { setGrid(!gridBox.checked); recordView(); }
    else if (event.key === 'Home') fitPicture();
    else if (event.key === '1') naturalSize();
    else if (event.key === '?') help.showModal();
    else if (event.key === '/') { searchField.focus(); searchField.select(); }
    else if (event.key === 'Escape' && bar.classList.contains('menu-open')) openMenu(false);
    else return;
    event.preventDefault();
  });

  window.addEventListener('hashchange', function () {
    if (location.hash === writtenHash) return;
    var view = readFragment();
    showEntry(entryById(view.view) || state.entry, view);
  });

  // What changed since an older version (compare.js), when the atlas says.
  var comparison = window.cartoluxCompare ? window.cartoluxCompare({
    map: map, state: state, atlas: function () { return atlas; }, geometry: function () { return geometry; },
    entryById: entryById, showEntry: showEntry, select: select, cell: cell, cellBounds: cellBounds,
    onPicture: onPicture, toLatLng: toLatLng, screenSize: screenSize, fileUrl: fileUrl, hex2: hex2,
    recordView: recordView, announce: announce, gridShown: function () { return gridBox.checked; }
  }) : null;

  // A new atlas written under the open page (reload.js): the new description
  // and pictures shown in the same view.
  window.cartoluxAtlasReload = function (next, generation) {
    if (!next || next.schemaVersion !== SCHEMA_VERSION) { location.reload(); return; }
    atlas = next;
    geometry = atlas.geometry;
    entries = listEntries();
    stamp = '?g=' + encodeURIComponent(generation);
    cellFiles = {};
    window.cartoluxCells = {};
    if (comparison) comparison.reset();
    var view = readFragment();
    var entry = entryById(view.view) || entries.filter(function (e) { return e.picture; })[0] || entries[0];
    if (!entry) { location.reload(); return; }
    var show = function () {
      showEntry(entry, view);
      announce('The atlas was written again; its pictures are reloaded.');
    };
    if (!entry.picture) { show(); return; }
    // Loaded first, so that the old picture stays until the new one can take its place.
    var preload = new Image();
    preload.onload = preload.onerror = show;
    preload.src = fileUrl(entry.picture.file);
  };

  var first = readFragment();
  var start = entryById(first.view);
  if (!start) {
    start = entries.filter(function (e) { return e.picture; })[0] || entries[0];
  }
  showEntry(start, first);
})();
