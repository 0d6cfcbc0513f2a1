// The minimap: the whole picture small, a box where the view is; a press or
// a drag on it moves the view there.
(function (C) {
  'use strict';

  var page = null;
  var dragging = false;

  function show() {
    var minimap = page.element('minimap');
    var minimapPicture = page.element('minimap-picture');
    var minimapFrame = page.element('minimap-box');
    var state = page.state;
    var picture = state.entry && state.entry.picture;
    minimap.hidden = !C.layers.isOn('minimap') || !picture || !state.placed;
    if (minimap.hidden) return;
    var tiles = picture.tiles;
    var shownFile = C.view.fileUrl(C.tiles.tilePath(tiles, 'base', 0, 0, 0));
    if (minimapPicture.getAttribute('src') !== shownFile) minimapPicture.setAttribute('src', shownFile);
    var ratio = pictureWidth(picture) / picture.width;
    var view = page.map.getBounds();
    var topLeft = C.view.toPicture(view.getNorthWest());
    var bottomRight = C.view.toPicture(view.getSouthEast());
    var left = Math.max(0, topLeft.x) * ratio;
    var top = Math.max(0, topLeft.y) * ratio;
    minimapFrame.style.left = left + 'px';
    minimapFrame.style.top = top + 'px';
    minimapFrame.style.width = Math.max(4, Math.min(picture.width, bottomRight.x) * ratio - left) + 'px';
    minimapFrame.style.height = Math.max(4, Math.min(picture.height, bottomRight.y) * ratio - top) + 'px';
  }

  // Level 0's one tile holds the whole picture at its top-left corner: the
  // box shows that part of it, as wide as the minimap allows.
  var WIDEST = 200;
  var HIGHEST = 140;
  function pictureWidth(picture) {
    var level = picture.tiles.levels[0];
    var width = Math.min(WIDEST, HIGHEST * level.width / level.height);
    var box = page.element('minimap');
    var image = page.element('minimap-picture');
    image.style.width = width * picture.tiles.tileSize / level.width + 'px';
    box.style.width = width + 'px';
    box.style.height = width * level.height / level.width + 'px';
    return width;
  }

  function moveTo(event) {
    var picture = page.state.entry && page.state.entry.picture;
    if (!picture) return;
    var box = page.element('minimap').getBoundingClientRect();
    var ratio = picture.width / box.width;
    page.map.panTo(C.view.toLatLng((event.clientX - box.left) * ratio, (event.clientY - box.top) * ratio),
      { animate: false });
  }

  function start(shared) { page = shared; }

  function listen() {
    var minimap = page.element('minimap');
    minimap.addEventListener('pointerdown', function (event) {
      dragging = true;
      minimap.setPointerCapture(event.pointerId);
      moveTo(event);
    });
    minimap.addEventListener('pointermove', function (event) { if (dragging) moveTo(event); });
    minimap.addEventListener('pointerup', function () { dragging = false; });
    page.element('minimap-picture').addEventListener('load', show);
    page.map.on('moveend zoomend resize', show);
  }

  C.minimap = { start: start, listen: listen, show: show };
})(globalThis.Cartolux = globalThis.Cartolux || {});
