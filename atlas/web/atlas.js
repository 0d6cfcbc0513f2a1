// The quest atlas viewer: shows the pictures that quest.js
// describes, with a screen grid and each screen's details (the parts of the
// page are the scripts before this one, on the namespace Cartolux); this
// one starts them.
(function (C) {
  'use strict';

  // A phone or a tablet: the menu and the details' sheet.
  var NARROW = '(max-width: 900px), (pointer: coarse) and (max-width: 1400px)';

  function element(id) { return document.getElementById(id); }

  // Whether the description has the parts the page reads before all else.
  function whole(atlas) {
    return atlas.geometry && typeof atlas.geometry === 'object' && Array.isArray(atlas.pictures) &&
      Array.isArray(atlas.dmaps) && Array.isArray(atlas.maps);
  }

  // A description missing, damaged or of another shape would be misread:
  // say so and stop.
  function refusal(atlas) {
    if (!atlas) return 'quest.js is missing or unreadable: write the atlas again with cartolux-cli atlas.';
    if (atlas.schemaVersion !== C.SCHEMA_VERSION) {
      return 'quest.js has description version ' + atlas.schemaVersion + ', but this page reads version ' +
        C.SCHEMA_VERSION + ': write the atlas again with one cartolux-cli, page and description together.';
    }
    return whole(atlas) ? null : 'quest.js is damaged (its list of pictures, DMaps, maps or sizes is missing): ' +
      'write the atlas again with cartolux-cli atlas.';
  }

  function refuse(text) {
    var shown = element('empty');
    shown.textContent = text;
    shown.hidden = false;
    document.querySelector('main').hidden = true;
  }

  // What changed since an older version (compare.js), when the atlas says.
  function startComparison(page) {
    if (!C.compare) return null;
    var view = C.view;
    return C.compare({
      map: page.map, state: page.state, atlas: function () { return page.atlas; },
      geometry: function () { return page.geometry; }, entryById: view.entryById, showEntry: view.showEntry,
      select: C.details.select, cell: view.cell, cellBounds: view.cellBounds, onPicture: view.onPicture,
      toLatLng: view.toLatLng, screenSize: view.screenSize, fileUrl: view.fileUrl, hex2: C.text.hex2,
      recordView: view.recordView, announce: C.details.announce,
      gridShown: function () { return C.layers.isOn('grid'); }
    });
  }

  // A new atlas written under the open page (reload.js): the new description
  // and pictures shown in the same view.
  function reloader(page) {
    return function (next, generation) {
      if (!next || refusal(next)) { location.reload(); return; }
      page.atlas = C.entries.placePictures(next);
      page.geometry = next.geometry;
      page.entries = C.entries.listEntries(next);
      page.stamp = '?g=' + encodeURIComponent(generation);
      C.readout.reset();
      C.items.reset();
      if (page.comparison) page.comparison.reset();
      var view = C.view.readFragment();
      var entry = C.view.entryById(view.view) || C.entries.firstEntry(page.entries);
      if (!entry) { location.reload(); return; }
      var show = function () {
        C.view.showEntry(entry, view);
        C.details.announce('The atlas was written again; its pictures are reloaded.');
      };
      show();
    };
  }

  // The parts, each given the page's shared state, then their listeners in
  // the order the page has always had them.
  function startParts(page) {
    [C.view, C.tiles, C.details, C.grid, C.items, C.doors, C.readout, C.minimap, C.search, C.sheet, C.controls]
      .forEach(function (part) { part.start(page); });
    C.layers.listen();
    [C.search, C.readout, C.minimap, C.controls, C.details, C.grid, C.view]
      .forEach(function (part) { part.listen(); });
    C.controls.listenToKeys();
    page.comparison = startComparison(page);
  }

  function start() {
    C.layers.makeToggles(element('marks-toggle'));
    C.notices.start();
    var atlas = window.cartoluxAtlas;
    var refused = refusal(atlas);
    if (refused) {
      refuse(refused);
      return;
    }
    if (!window.L) {
      C.notices.libraryMissing();
      return;
    }
    C.entries.placePictures(atlas);
    var page = {
      atlas: atlas, geometry: atlas.geometry, entries: C.entries.listEntries(atlas), stamp: '', comparison: null,
      narrow: window.matchMedia(NARROW), element: element
    };
    document.title = (atlas.title ? atlas.title + ' \u2013 ' : '') + 'Quest atlas';
    element('title').textContent = document.title;
    if (page.entries.length === 0) {
      element('empty').hidden = false;
      document.querySelector('main').hidden = true;
      return;
    }
    startParts(page);
    C.reloadAtlas = reloader(page);
    element('legends').open = !page.narrow.matches;
    var first = C.view.readFragment();
    C.view.showEntry(C.notices.entryOf(first, C.entries.firstEntry(page.entries)), first);
  }

  C.start = start;
})(globalThis.Cartolux = globalThis.Cartolux || {});

Cartolux.start();
