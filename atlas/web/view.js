// The view: the picture shown on a plain (non-geographic) pannable,
// zoomable map, where it is placed and at what zoom, kept in the address.
// Map units are the picture's pixels (tiles.js draws it); a switch to
// another DMap of the same map keeps the view, one to another map fits it.
(function (C) {
  'use strict';

  var MAX_ZOOM = C.tiles.DEEPEST; // 16 x, or the description's deeper zoom from the start
  var ZOOM_SNAP = 0.25;
  var WINDOW_WEIGHT = 3;
  var page = null;
  var writtenHash = null;

  function makeMap() {
    return L.map('map', {
      crs: L.CRS.Simple,
      minZoom: -3,
      maxZoom: MAX_ZOOM,
      zoomSnap: ZOOM_SNAP,
      zoomDelta: 1,
      keyboardPanDelta: 128,
      // Each tile shown at once as it loads, so that a view is the picture, never a blend.
      fadeAnimation: false,
      attributionControl: false
    });
  }

  // Picture pixel (x right, y down from the top-left corner) and map point.
  function toLatLng(x, y) { return L.latLng(-y, x); }
  function toPicture(latLng) { return { x: latLng.lng, y: -latLng.lat }; }

  // After a reload, each file's address names the atlas's generation, so
  // that none is taken from the browser's cache.
  function fileUrl(path) {
    return path.split('/').map(encodeURIComponent).join('/') + page.stamp;
  }

  function screenSize(picture) {
    return { width: page.geometry.screenWidth * picture.scale, height: page.geometry.screenHeight * picture.scale };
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

  function cell(picture, row, column) { return C.entries.cell(page.geometry, picture, row, column); }

  function onPicture(picture, row, column) { return C.entries.onPicture(picture, row, column); }

  function entryById(id) { return C.entries.entryById(page.entries, id); }

  // The grid cell under a map point, or null outside the picture.
  function cellAt(latLng) {
    var picture = page.state.entry && page.state.entry.picture;
    if (!picture) return null;
    var point = toPicture(latLng);
    var size = screenSize(picture);
    if (point.x < 0 || point.y < 0) return null;
    var column = picture.firstColumn + Math.floor(point.x / size.width);
    var row = picture.firstRow + Math.floor(point.y / size.height);
    return onPicture(picture, row, column) ? cell(picture, row, column) : null;
  }

  function fragment() {
    var map = page.map;
    var state = page.state;
    var centre = toPicture(map.getCenter());
    return C.address.write({
      view: state.entry.id, zoom: C.text.zoomNumber(map.getZoom()), x: Math.round(centre.x),
      y: Math.round(centre.y), screen: state.selected ? state.selected.number : null, on: C.layers.states(),
      hidden: Object.keys(C.items.hidden()).map(Number)
    });
  }

  function recordView() {
    if (!page.state.entry) return;
    var hash = fragment();
    if (hash === location.hash) return;
    writtenHash = hash;
    try {
      history.replaceState(null, '', hash);
    } catch (e) {
      location.replace(hash);
    }
  }

  function readFragment() { return C.address.read(location.hash); }

  // The zoom that shows the whole picture in the map, computed from the
  // sizes alone: the map's own bounds zoom is held within the zoom limits of
  // the picture shown before.
  function fitZoom(picture) {
    var size = page.map.getSize();
    var zoom = Math.log2(Math.min(size.x / picture.width, size.y / picture.height));
    return Math.min(MAX_ZOOM, Math.floor(zoom / ZOOM_SNAP) * ZOOM_SNAP);
  }

  // Moves to a view at once. The pan limits are lifted first and set again
  // after: set before, their own re-centring pans (animated) from the old
  // view while the new one is being set.
  function placeView(centre, zoom) {
    var map = page.map;
    var picture = page.state.entry.picture;
    var limits = pictureBounds(picture).pad(0.5);
    map.setMaxBounds(null);
    // A whole zoom level: the marker groups are made for whole levels alone.
    map.options.minZoom = Math.floor(Math.min(0, fitZoom(picture) - 1));
    zoom = Math.max(map.options.minZoom, Math.min(MAX_ZOOM, zoom));
    map.setView(centre, zoom, { animate: false });
    page.state.placed = true;
    map.panInsideBounds(limits, { animate: false });
    map.setMaxBounds(limits);
    map.fire('zoomlevelschange');
  }

  // The default view: natural size, the picture's top-left corner in the
  // window's top-left corner (or the picture centred when it is smaller).
  function defaultCentre(picture) {
    var size = page.map.getSize();
    return toLatLng(Math.min(picture.width, size.x) / 2, Math.min(picture.height, size.y) / 2);
  }

  function screenCell(picture, text) { return C.entries.screenCell(page.geometry, picture, text); }

  // The view to keep on a switch from `before` to `entry`: another DMap of
  // the same map, the same screen at the same place and the same zoom,
  // unless the view asked for names its own place. Null for another map.
  function keptView(before, entry, view) {
    if (!before || before === entry || !before.picture || !page.state.placed) return null;
    if (view.x !== undefined || view.screen || before.picture.screens.length === 0) return null;
    var was = before.picture;
    var now = entry.picture;
    if (!now || now.screens.length === 0 || was.screens[0].map !== now.screens[0].map) return null;
    var size = screenSize(was);
    var point = toPicture(page.map.getCenter());
    point.x += (was.firstColumn - now.firstColumn) * size.width;
    point.y += (was.firstRow - now.firstRow) * size.height;
    return { centre: toLatLng(point.x, point.y), zoom: page.map.getZoom() };
  }

  // The picture of `entry` in the view `view` gives (the address's names).
  function showEntry(entry, view) {
    var state = page.state;
    var before = state.entry;
    state.entry = entry;
    C.list.fill();
    C.grid.clear();
    C.details.clear();
    var picture = entry.picture;
    C.sheet.update(entry);
    if (page.comparison) page.comparison.showEntry(entry);
    if (!picture) {
      C.layers.showPicture(null, view);
      C.details.showNote(entry.label + ': no screen is drawn, so there is no picture.');
      recordView();
      return;
    }
    C.grid.make(entry);

    var kept = keptView(before, entry, view);
    var zoom = parseFloat(view.zoom);
    // Without a zoom asked for: a place or screen asked for at natural size,
    // else the whole picture (the first view, another map).
    if (kept) zoom = kept.zoom;
    else zoom = zoom > 0 ? Math.log2(zoom) : null;
    C.layers.showPicture(picture, view);
    var found = screenCell(picture, view.screen);
    var x = parseFloat(view.x);
    var y = parseFloat(view.y);
    var centre;
    var named = isFinite(x) && isFinite(y);
    if (kept) centre = kept.centre;
    else if (named) centre = toLatLng(x, y);
    else if (found) centre = cellBounds(picture, found.row, found.column).getCenter();
    else centre = defaultCentre(picture);
    if (zoom === null) {
      var fit = !found && !named;
      if (fit) centre = pictureBounds(picture).getCenter();
      zoom = fit ? fitZoom(picture) : 0;
    }
    placeView(centre, zoom);
    C.tiles.placed();
    C.grid.placeWindow();
    C.layers.placeView(view);
    if (found) C.details.select(found, { announce: true });
    else if (view.screen) C.details.notOnPicture(view.screen);
    else C.details.showNote('Point at a screen, tap it, or type its number above to see its details.');
    recordView();
  }

  // The screen `found` of `picture`, brought into view (by a pan, or at the
  // zoom as it is) and chosen.
  function goToCell(picture, found, how, pan) {
    var bounds = cellBounds(picture, found.row, found.column);
    if (pan) page.map.panTo(bounds.getCenter(), { animate: false });
    else page.map.setView(bounds.getCenter(), page.map.getZoom(), { animate: false });
    C.details.select(found, how);
    recordView();
  }

  function fitPicture() {
    var picture = page.state.entry && page.state.entry.picture;
    if (picture) placeView(pictureBounds(picture).getCenter(), fitZoom(picture));
  }

  function naturalSize() {
    if (page.state.entry && page.state.entry.picture) placeView(page.map.getCenter(), 0);
  }

  // Arrow keys move the chosen screen to its neighbour, keeping it in view.
  var STEPS = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
  function moveSelection(key) {
    var map = page.map;
    var picture = page.state.entry.picture;
    var step = STEPS[key];
    var row = page.state.selected.row + step[0];
    var column = page.state.selected.column + step[1];
    if (!onPicture(picture, row, column)) return;
    var found = cell(picture, row, column);
    var bounds = cellBounds(picture, row, column);
    if (!map.getBounds().contains(bounds)) map.panTo(bounds.getCenter(), { animate: false });
    C.details.select(found, { announce: true });
    recordView();
  }

  function start(shared) {
    page = shared;
    MAX_ZOOM = C.tiles.deepestZoom(page.atlas);
    page.map = makeMap();
    page.state = { entry: null, overlay: null, grid: null, window: null, selected: null, labels: [] };
  }

  // The zoom shown in the bar and the address follow the map; an address
  // changed by hand (or by a link) is shown.
  function listen() {
    page.map.on('moveend zoomend', function () {
      page.element('zoom').textContent = 'Zoom ' + C.text.zoomNumber(page.map.getZoom()) + ' \u00d7';
      recordView();
    });
    window.addEventListener('hashchange', function () {
      if (location.hash === writtenHash) return;
      var view = readFragment();
      showEntry(C.notices.entryOf(view, page.state.entry), view);
    });
  }

  C.view = {
    WINDOW_WEIGHT: WINDOW_WEIGHT, start: start, listen: listen, toLatLng: toLatLng, toPicture: toPicture,
    fileUrl: fileUrl, screenSize: screenSize, pictureBounds: pictureBounds, cellsBounds: cellsBounds,
    cellBounds: cellBounds, cell: cell, onPicture: onPicture, entryById: entryById, cellAt: cellAt,
    recordView: recordView, readFragment: readFragment, screenCell: screenCell, showEntry: showEntry,
    goToCell: goToCell, fitPicture: fitPicture, naturalSize: naturalSize, STEPS: STEPS, moveSelection: moveSelection
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
