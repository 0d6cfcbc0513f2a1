// The quest atlas viewer: shows the pictures that quest.js describes on a
// plain (non-geographic) pannable, zoomable map, with a screen grid and each
// screen's details. The view lives in the address's fragment, for instance
//   index.html#view=dmap-02&zoom=4&x=1024&y=352&grid=1&screen=3A
// zoom is the magnification (1/8 to 8), x and y the picture pixel at the
// centre, screen the selected screen's number in hex.
(function () {
  'use strict';

  // The shape of quest.js this page reads (cli/atlas/quest-schema.json).
  var SCHEMA_VERSION = 1;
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
  var entries = [];
  atlas.dmaps.forEach(function (d) {
    var label = 'DMap ' + d.hex + (d.name.trim() ? ' \u2013 ' + d.name.trim() : '') + ' (' + d.kind + ')';
    entries.push({ id: d.id, label: label, group: 'DMaps', dmap: d, picture: d.picture });
  });
  atlas.maps.forEach(function (m) {
    entries.push({ id: m.id, label: 'Map ' + m.number, group: 'Maps', dmap: null, picture: m.picture });
  });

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

  function fileUrl(path) {
    return path.split('/').map(encodeURIComponent).join('/');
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
    if (!s) return [['Drawn', 'no: not a valid screen, or not chosen']];
    return [
      ['Map', String(s.map)],
      ['Screen', s.hex + ' (' + s.screen + ')'],
      ['Palette', paletteText(s.palette)],
      ['Layers', layersText(picture, s.layers)],
      ['Doors', doorsText(picture, s.doors)],
      ['Item', itemText(picture, s.item)]
    ];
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
      if (Array.isArray(pair[1])) {
        var lines = document.createElement('ul');
        pair[1].forEach(function (text) {
          var line = document.createElement('li');
          line.textContent = text;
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
    return '#' + parts.join('&');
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
    if (!picture) {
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
    var found = screenCell(picture, view.screen);
    var x = parseFloat(view.x);
    var y = parseFloat(view.y);
    var centre;
    if (isFinite(x) && isFinite(y)) centre = toLatLng(x, y);
    else if (found) centre = cellBounds(picture, found.row, found.column).getCenter();
    else centre = defaultCentre(picture);
    placeView(centre, zoom);
    placeWindow();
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
        option.textContent = e.label + (e.picture ? '' : ' (nothing drawn)');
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
    if (event.key === 'g' || event.key === 'G') { setGrid(!gridBox.checked); recordView(); }
    else if (event.key === 'Home') fitPicture();
    else if (event.key === '1') naturalSize();
    else if (event.key === '?') help.showModal();
    else if (event.key === 'Escape' && bar.classList.contains('menu-open')) openMenu(false);
    else return;
    event.preventDefault();
  });

  window.addEventListener('hashchange', function () {
    if (location.hash === writtenHash) return;
    var view = readFragment();
    showEntry(entryById(view.view) || state.entry, view);
  });

  var first = readFragment();
  var start = entryById(first.view);
  if (!start) {
    start = entries.filter(function (e) { return e.picture; })[0] || entries[0];
  }
  showEntry(start, first);
})();
