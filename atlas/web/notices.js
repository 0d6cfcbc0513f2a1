// What went wrong, said over the map in words that name it and how to
// mend it: a picture or the map library missing, a link to a DMap, map or
// screen the atlas lacks. Never a blank page, a broken picture nor a
// silent switch.
(function (C) {
  'use strict';

  var MEND = 'Write the atlas again with cartolux-cli atlas to mend it.';
  var shown = {};

  function box() { return document.getElementById('notice'); }

  // Shows `text` (with the way to mend it when `mend`); the same text once.
  function show(text, mend) {
    var notice = box();
    if (!notice || shown[text]) return;
    shown[text] = true;
    var line = document.createElement('p');
    line.textContent = text + (mend ? ' ' + MEND : '');
    notice.insertBefore(line, notice.lastElementChild);
    notice.hidden = false;
  }

  function clear() {
    var notice = box();
    if (!notice) return;
    Array.prototype.slice.call(notice.querySelectorAll('p')).forEach(function (p) { p.remove(); });
    notice.hidden = true;
    shown = {};
  }

  // The file an image of the page failed to load, as the atlas names it.
  function fileOf(image) {
    var folder = location.href.split('#')[0].replace(/[^/]*$/, '');
    var path = image.src.split('?')[0];
    return decodeURIComponent(path.indexOf(folder) === 0 ? path.slice(folder.length) : path.replace(/^.*\//, ''));
  }

  // A picture, tile, sprite sheet or minimap that does not load is hidden
  // and named.
  function imageFailed(event) {
    var image = event.target;
    if (!image || image.tagName !== 'IMG') return;
    image.classList.add('failed');
    show('The picture ' + fileOf(image) + ' is missing or damaged, so the map cannot show it.', true);
  }

  // The entry a view names, or `fallback` with a notice when the atlas lacks it.
  function entryOf(view, fallback) {
    var entry = view.view ? C.view.entryById(view.view) : null;
    if (view.view && !entry) {
      show('The link names ' + view.view.replace(/^dmap-/, 'DMap ').replace(/^map-0*/, 'map ') +
        ', which this atlas does not hold; ' + (fallback ? fallback.label + ' is shown instead.' : ''), false);
    }
    return entry || fallback;
  }

  // The map library did not load: the page cannot work, and says so.
  function libraryMissing() {
    show('The viewer\u2019s map library (leaflet/leaflet.js beside index.html) is missing, so no map can be shown.',
      true);
    document.getElementById('map').hidden = true;
  }

  function start() {
    document.addEventListener('error', imageFailed, true);
    box().lastElementChild.addEventListener('click', clear);
  }

  C.notices = { start: start, show: show, clear: clear, entryOf: entryOf, libraryMissing: libraryMissing };
})(globalThis.Cartolux = globalThis.Cartolux || {});
