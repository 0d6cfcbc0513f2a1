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
    return (n < 16 ? '0' : '') + n.toString(16).toUpperCase();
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
  var list = element('pictures');
  var gridBox = element('grid');
  var details = element('details');
  var zoomText = element('zoom');
  var screenField = element('screen');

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
    zoomSnap: 0.25,
    zoomDelta: 1,
    keyboardPanDelta: 128,
    attributionControl: false
  });

  var state = { entry: null, overlay: null, grid: null, selected: null, screen: null };
  var selectionLayer = L.layerGroup().addTo(map);

  // Picture pixel (x right, y down from the top-left corner) and map point.
  function toLatLng(x, y) { return L.latLng(-y, x); }
  function toPicture(latLng) { return { x: latLng.lng, y: -latLng.lat }; }

  function fileUrl(path) {
    return path.split('/').map(encodeURIComponent).join('/');
  }

  function screenSize(picture) {
    return { width: geometry.screenWidth * picture.scale, height: geometry.screenHeight * picture.scale };
  }

  // The picture rectangle of grid cell (row, column).
  function cellBounds(picture, row, column) {
    var size = screenSize(picture);
    var x = (column - picture.firstColumn) * size.width;
    var y = (row - picture.firstRow) * size.height;
    return L.latLngBounds(toLatLng(x, y + size.height), toLatLng(x + size.width, y));
  }

  function drawnScreen(picture, number) {
    for (var i = 0; i < picture.screens.length; ++i)
      if (picture.screens[i].screen === number) return picture.screens[i];
    return null;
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
    if (row > picture.lastRow || column > picture.lastColumn) return null;
    return cell(picture, row, column);
  }

  function cell(picture, row, column) {
    var number = geometry.gridColumns * row + column;
    return { row: row, column: column, number: number, screen: drawnScreen(picture, number) };
  }

  // --- the screen grid ------------------------------------------------------

  function gridLayer(entry) {
    var picture = entry.picture;
    var layer = L.layerGroup();
    for (var row = picture.firstRow; row <= picture.lastRow; ++row) {
      for (var column = picture.firstColumn; column <= picture.lastColumn; ++column) {
        var bounds = cellBounds(picture, row, column);
        var number = geometry.gridColumns * row + column;
        // A dark line under a light dashed one reads on light and dark maps.
        L.rectangle(bounds, { color: '#000', weight: 1, opacity: 0.8, fill: false, interactive: false }).addTo(layer);
        L.rectangle(bounds, { color: '#fff', weight: 1, dashArray: '4 4', fill: false, interactive: false }).addTo(layer);
        var drawn = drawnScreen(picture, number) !== null;
        L.marker(bounds.getNorthWest(), {
          icon: L.divIcon({
            className: 'screen-label' + (drawn ? '' : ' not-drawn'),
            html: '<span data-screen="' + hex2(number) + '">' + hex2(number) + '</span>',
            iconSize: null,
            iconAnchor: [-3, -3]
          }),
          interactive: false,
          keyboard: false
        }).addTo(layer);
      }
    }
    var dmap = entry.dmap;
    if (dmap) {
      // The DMap's window of screen columns over all the grid's rows.
      var size = screenSize(picture);
      var x = (dmap.window.firstColumn - picture.firstColumn) * size.width;
      var y = -picture.firstRow * size.height;
      L.rectangle(L.latLngBounds(toLatLng(x, y + geometry.gridRows * size.height), toLatLng(x + dmap.window.columns * size.width, y)),
        { color: '#f2b632', weight: 3, fill: false, interactive: false, className: 'screen-window' }).addTo(layer);
    }
    return layer;
  }

  function setGrid(on) {
    gridBox.checked = on;
    if (!state.grid) return;
    if (on) state.grid.addTo(map); else state.grid.remove();
  }

  // --- details --------------------------------------------------------------

  function paletteText(palette) { return palette < 0 ? 'Main' : hex2(palette); }

  function layersText(picture, layers) {
    if (layers.length === 0) return 'none';
    return layers.map(function (k) {
      return picture.layersDrawn.indexOf(k) >= 0 ? String(k) : k + ' (not drawn)';
    }).join(', ');
  }

  function doorsText(picture, doors) {
    if (doors.length === 0) return 'none';
    var text = doors.map(function (d) { return d.side + ': ' + d.kind + ' (' + d.value + ')'; }).join(', ');
    return picture.doorsDrawn ? text : text + ' (not drawn)';
  }

  function itemText(picture, item) {
    if (!item) return 'none';
    var text = hex2(item.number) + ' at (' + item.x + ', ' + item.y + ')';
    return picture.itemsDrawn ? text : text + ' (not drawn)';
  }

  function showDetails(found) {
    details.textContent = '';
    var heading = document.createElement('h2');
    heading.textContent = 'Screen ' + hex2(found.number);
    details.appendChild(heading);
    var picture = state.entry.picture;
    var s = found.screen;
    var rows = s ? [
      ['Map', String(s.map)],
      ['Screen', s.hex + ' (' + s.screen + ')'],
      ['Palette', paletteText(s.palette)],
      ['Layers', layersText(picture, s.layers)],
      ['Doors', doorsText(picture, s.doors)],
      ['Item', itemText(picture, s.item)]
    ] : [['Drawn', 'no: not a valid screen, or not chosen']];
    var dl = document.createElement('dl');
    rows.forEach(function (pair) {
      var dt = document.createElement('dt');
      var dd = document.createElement('dd');
      dt.textContent = pair[0];
      dd.textContent = pair[1];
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

  function select(found) {
    selectionLayer.clearLayers();
    state.screen = found ? found.number : null;
    if (!found) return;
    L.rectangle(cellBounds(state.entry.picture, found.row, found.column),
      { color: '#f2b632', weight: 2, fill: false, interactive: false }).addTo(selectionLayer);
    showDetails(found);
  }

  // --- the view -------------------------------------------------------------

  function zoomNumber(zoom) { return Math.round(Math.pow(2, zoom) * 1000) / 1000; }

  function fragment() {
    var centre = toPicture(map.getCenter());
    var parts = ['view=' + state.entry.id, 'zoom=' + zoomNumber(map.getZoom()),
      'x=' + Math.round(centre.x), 'y=' + Math.round(centre.y), 'grid=' + (gridBox.checked ? 1 : 0)];
    if (state.screen !== null) parts.push('screen=' + hex2(state.screen));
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

  // The default view: natural size, the picture's top-left corner in the
  // window's top-left corner (or the picture centred when it is smaller).
  function defaultCentre(picture) {
    var size = map.getSize();
    return toLatLng(Math.min(picture.width, size.x) / 2, Math.min(picture.height, size.y) / 2);
  }

  function screenCell(picture, text) {
    if (!/^[0-9A-Fa-f]{1,2}$/.test(text || '')) return null;
    var number = parseInt(text, 16);
    var row = Math.floor(number / geometry.gridColumns);
    var column = number % geometry.gridColumns;
    if (row < picture.firstRow || row > picture.lastRow || column < picture.firstColumn || column > picture.lastColumn)
      return null;
    return cell(picture, row, column);
  }

  function showEntry(entry, view) {
    state.entry = entry;
    list.value = entry.id;
    if (state.overlay) state.overlay.remove();
    if (state.grid) state.grid.remove();
    state.overlay = state.grid = null;
    select(null);
    var picture = entry.picture;
    if (!picture) {
      showNote(entry.label + ': no screen is drawn, so there is no picture.');
      recordView();
      return;
    }
    var bounds = L.latLngBounds(toLatLng(0, picture.height), toLatLng(picture.width, 0));
    state.overlay = L.imageOverlay(fileUrl(picture.file), bounds,
      { className: 'atlas-picture', alt: entry.label }).addTo(map);
    map.setMinZoom(Math.min(0, Math.floor(map.getBoundsZoom(bounds) * 4) / 4 - 1));
    map.setMaxBounds(bounds.pad(0.5));
    state.grid = gridLayer(entry);
    setGrid(view.grid !== undefined ? view.grid === '1' : gridBox.checked);

    var zoom = parseFloat(view.zoom);
    zoom = zoom > 0 ? Math.log2(zoom) : 0;
    zoom = Math.max(map.getMinZoom(), Math.min(MAX_ZOOM, zoom));
    var found = screenCell(picture, view.screen);
    var x = parseFloat(view.x);
    var y = parseFloat(view.y);
    var centre;
    if (isFinite(x) && isFinite(y)) centre = toLatLng(x, y);
    else if (found) centre = cellBounds(picture, found.row, found.column).getCenter();
    else centre = defaultCentre(picture);
    map.setView(centre, zoom, { animate: false });
    if (found) select(found);
    else showNote('Point at a screen, tap it, or type its number above to see its details.');
    recordView();
  }

  function fitPicture() {
    if (state.entry && state.entry.picture) map.fitBounds(state.overlay.getBounds(), { animate: false });
  }

  // --- controls -------------------------------------------------------------

  ['DMaps', 'Maps'].forEach(function (group) {
    var members = entries.filter(function (e) { return e.group === group; });
    if (members.length === 0) return;
    var optgroup = document.createElement('optgroup');
    optgroup.label = group;
    members.forEach(function (e) {
      var option = document.createElement('option');
      option.value = e.id;
      option.textContent = e.label + (e.picture ? '' : ' (nothing drawn)');
      optgroup.appendChild(option);
    });
    list.appendChild(optgroup);
  });

  list.addEventListener('change', function () {
    showEntry(entryById(list.value), { grid: gridBox.checked ? '1' : '0' });
  });
  gridBox.addEventListener('change', function () { setGrid(gridBox.checked); recordView(); });
  element('fit').addEventListener('click', fitPicture);
  element('actual').addEventListener('click', function () { map.setZoom(0, { animate: false }); });
  element('goto').addEventListener('submit', function (event) {
    event.preventDefault();
    var picture = state.entry.picture;
    var found = picture && screenCell(picture, screenField.value.trim());
    if (!found) {
      showNote('Screen ' + screenField.value.trim() + ' is not on this picture.');
      return;
    }
    map.setView(cellBounds(picture, found.row, found.column).getCenter(), map.getZoom(), { animate: false });
    select(found);
    recordView();
  });

  map.on('mousemove', function (event) {
    var found = cellAt(event.latlng);
    if (found) showDetails(found);
  });
  map.on('click', function (event) {
    var found = cellAt(event.latlng);
    if (found) { select(found); recordView(); }
  });
  map.on('moveend zoomend', function () {
    zoomText.textContent = 'Zoom ' + zoomNumber(map.getZoom()) + ' \u00d7';
    recordView();
  });

  // Keys that work anywhere but in a text field: G grid, Home whole map, 1 natural size.
  document.addEventListener('keydown', function (event) {
    var tag = event.target.tagName;
    if (tag === 'INPUT' && event.target.type !== 'checkbox' || tag === 'SELECT' || event.ctrlKey || event.altKey || event.metaKey)
      return;
    if (event.key === 'g' || event.key === 'G') { setGrid(!gridBox.checked); recordView(); }
    else if (event.key === 'Home') fitPicture();
    else if (event.key === '1') map.setZoom(0, { animate: false });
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
