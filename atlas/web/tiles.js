// The picture as tiles: one grid layer per layer the atlas drew (the base,
// overlay layers 1 to 6, the doors, the items), stacked in the order of the
// renderer's passes. Map units are the picture's pixels, so map zoom 0 is
// the tiles' native level; past it the native pixels are drawn larger, with
// no smoothing, up to DEEPEST or the description's deeper zoom. Each layer asks only for the tiles the
// description's index names, so no request fails; a tile whose bytes equal
// an earlier one's is fetched from that one's file.
(function (C) {
  'use strict';

  var DEEPEST = 4; // 16 screen pixels per picture pixel, at the least
  var PASSES = ['base', 'layer1', 'layer2', 'doors', 'layer3', 'layer4', 'layer5', 'layer6', 'items'];
  var page = null;
  var stacks = { current: null };
  var on = {};
  var ground = null;
  // A new picture's layers wait for its view (placed()): added at the view
  // before, they would ask for that view's tiles first.
  var waiting = false;

  // One level's index from its base64 text: {columns, rows, bits}.
  function levelIndex(text, level) {
    var raw = atob(text);
    var bits = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bits[i] = raw.charCodeAt(i);
    return { columns: level.columns, rows: level.rows, bits: bits };
  }

  function layerIndex(tiles, name) {
    return (tiles.layers[name] || []).map(function (text, z) { return levelIndex(text, tiles.levels[z]); });
  }

  // Whether tile (x, y) of a level's index exists.
  function has(level, x, y) {
    if (!level || x < 0 || y < 0 || x >= level.columns || y >= level.rows) return false;
    var i = x + y * level.columns;
    return (level.bits[i >> 3] >> (i & 7) & 1) === 1;
  }

  // The deepest zoom: DEEPEST, or deeper where the atlas was asked for more.
  function deepestZoom(atlas) { return Math.max(DEEPEST, (atlas && atlas.deepestZoom) || 0); }

  // A tile's own name in its picture's folder, and the file that holds it:
  // its own, or that of an earlier tile of the same bytes, as its link says.
  function tileName(tiles, name, z, x, y) { return name + '/' + z + '/' + x + '_' + y; }
  function tilePath(tiles, name, z, x, y) {
    var own = tileName(tiles, name, z, x, y);
    return tiles.links[own] || tiles.folder + '/' + own + '.png';
  }

  // Every tile of the index at level z, as "x_y" names.
  function tilesAt(index, z) {
    var level = index[z];
    var names = [];
    if (!level) return names;
    for (var y = 0; y < level.rows; ++y)
      for (var x = 0; x < level.columns; ++x) if (has(level, x, y)) names.push(x + '_' + y);
    return names;
  }

  // A grid layer of one picture layer, its picture pixel (0, 0) at picture
  // pixel `offset` of the map (an old picture placed by its screens).
  function makeLayer(tiles, name, pane, offset) {
    var index = layerIndex(tiles, name);
    var native = tiles.nativeLevel;
    var shift = function (z) { return L.point(offset.x, offset.y).multiplyBy(Math.pow(2, z)); };
    var Layer = L.GridLayer.extend({
      createTile: function (coords, done) {
        var tile = document.createElement('img');
        tile.alt = '';
        tile.setAttribute('role', 'presentation');
        // Its place, whichever file it shows.
        tile.dataset.tile = tiles.folder + '/' + tileName(tiles, name, coords.z + native, coords.x, coords.y);
        tile.onload = function () { done(null, tile); };
        tile.onerror = function (event) { done(event, tile); };
        tile.src = C.view.fileUrl(tilePath(tiles, name, coords.z + native, coords.x, coords.y));
        return tile;
      },
      _isValidTile: function (coords) {
        var level = index[coords.z + native];
        return has(level, coords.x, coords.y);
      },
      // Each tile moved in 2D: moved in 3D, as the map library does, each
      // would be a layer of the compositor's own, its pixels held again.
      _addTile: function (coords, container) {
        L.GridLayer.prototype._addTile.call(this, coords, container);
        var tile = this._tiles[this._tileCoordsToKey(coords)];
        var at = tile && L.Browser.any3d && L.DomUtil.getPosition(tile.el);
        if (at) tile.el.style.transform = 'translate(' + at.x + 'px, ' + at.y + 'px)';
      },
      _getTilePos: function (coords) {
        return L.GridLayer.prototype._getTilePos.call(this, coords).add(shift(coords.z));
      },
      _pxBoundsToTileRange: function (bounds) {
        var moved = L.bounds(bounds.min.subtract(shift(this._tileZoom)), bounds.max.subtract(shift(this._tileZoom)));
        return L.GridLayer.prototype._pxBoundsToTileRange.call(this, moved);
      }
    });
    return new Layer({
      tileSize: tiles.tileSize, minNativeZoom: -native, maxNativeZoom: 0, minZoom: -native - 8, maxZoom: deepestZoom(page.atlas),
      pane: pane, zIndex: PASSES.indexOf(name) + 1, className: 'atlas-tiles atlas-layer-' + name,
      updateWhenZooming: false, keepBuffer: 1
    });
  }

  // One picture's layers in a pane of their own: {layers, pane, tiles}.
  function makeStack(tiles, pane, offset) {
    var layers = {};
    PASSES.forEach(function (name) { if (tiles.layers[name]) layers[name] = makeLayer(tiles, name, pane, offset); });
    return { tiles: tiles, pane: pane, layers: layers };
  }

  function showStack(stack) {
    if (!stack || stack === stacks.current && waiting) return;
    Object.keys(stack.layers).forEach(function (name) {
      var layer = stack.layers[name];
      if (on[name] !== false) layer.addTo(page.map); else layer.remove();
    });
  }

  function removeStack(stack) {
    if (stack) Object.keys(stack.layers).forEach(function (name) { stack.layers[name].remove(); });
  }

  // The stack of an old picture (compare.js), placed by its screens.
  function oldStack(tiles, offset) {
    var stack = makeStack(tiles, 'atlas-old', offset);
    stacks.old = stack;
    showStack(stack);
    return stack;
  }

  function removeOld() {
    removeStack(stacks.old);
    stacks.old = null;
  }

  // The layers' rows of the table of layers: enabled where the picture has the layer.
  function tileRows() { return C.layers.LAYERS.filter(function (row) { return row.tiles; }); }

  // As a picture (or none) is shown: its layers made anew, once for all its rows.
  function showPicture(picture) {
    var tiles = picture && picture.tiles;
    tileRows().forEach(function (row) {
      var box = document.getElementById(row.box);
      box.disabled = !tiles || !tiles.layers[row.tiles];
    });
    if (stacks.current && tiles === stacks.current.tiles) return;
    removeStack(stacks.current);
    if (ground) ground.remove();
    ground = null;
    stacks.current = tiles ? makeStack(tiles, 'atlas-new', { x: 0, y: 0 }) : null;
    waiting = true;
    // What no screen covers is transparent and shows a quiet colour.
    if (tiles) ground = L.rectangle(C.view.pictureBounds(picture), { pane: 'atlas-ground', stroke: false,
      fillOpacity: 1, interactive: false, className: 'atlas-ground' }).addTo(page.map);
  }

  // Once the view of the picture shown is placed: its layers that are on.
  function placed() {
    waiting = false;
    showStack(stacks.current);
  }

  function show(shown, row) {
    if (!row) return;
    on[row.tiles] = shown;
    showStack(stacks.current);
    showStack(stacks.old);
    if (page.state.entry) C.sheet.update(page.state.entry);
  }

  // The level a printed page shows whole: about SHEET_PIXELS across, at
  // most the native level.
  var SHEET_PIXELS = 2400;
  function sheetLevel(tiles) {
    for (var z = 0; z < tiles.nativeLevel; ++z) if (tiles.levels[z].width >= SHEET_PIXELS) return z;
    return tiles.nativeLevel;
  }

  // The picture's layers that are on as images of the sheet's drawing, in
  // the picture's pixels, at the level that fits the page.
  function drawSheet(drawing, picture, svgElement) {
    var tiles = picture.tiles;
    var z = sheetLevel(tiles);
    var side = tiles.tileSize * Math.pow(2, tiles.nativeLevel - z);
    PASSES.forEach(function (name) {
      if (!tiles.layers[name] || !isOn(name)) return;
      var index = layerIndex(tiles, name);
      tilesAt(index, z).forEach(function (at) {
        var xy = at.split('_').map(Number);
        svgElement('image', { href: C.view.fileUrl(tilePath(tiles, name, z, xy[0], xy[1])),
          'data-tile': tiles.folder + '/' + tileName(tiles, name, z, xy[0], xy[1]), x: xy[0] * side,
          y: xy[1] * side, width: side, height: side, style: 'image-rendering: pixelated' }, drawing);
      });
    });
  }

  function start(shared) {
    page = shared;
    var map = page.map;
    map.createPane('atlas-ground').style.zIndex = 205;
    map.createPane('atlas-new').style.zIndex = 210;
    map.createPane('atlas-old').style.zIndex = 220;
  }

  function pane(name) { return page.map.getPane(name); }

  function isOn(name) { return on[name] !== false; }

  C.tiles = {
    DEEPEST: DEEPEST, deepestZoom: deepestZoom, PASSES: PASSES, levelIndex: levelIndex, has: has,
    tilePath: tilePath, tilesAt: tilesAt, start: start, picture: showPicture, placed: placed,
    drawSheet: drawSheet, show: show, oldStack: oldStack, removeOld: removeOld, pane: pane, isOn: isOn,
    current: function () { return stacks.current; }
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
