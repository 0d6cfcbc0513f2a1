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
    var shownFile = C.view.fileUrl(picture.file);
    if (minimapPicture.getAttribute('src') !== shownFile) minimapPicture.setAttribute('src', shownFile);
    var width = minimapPicture.clientWidth || 1;
    var ratio = width / picture.width;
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

  function moveTo(event) {
    var picture = page.state.entry && page.state.entry.picture;
    if (!picture) return;
    var box = page.element('minimap-picture').getBoundingClientRect();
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
