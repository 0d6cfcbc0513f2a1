// A screen's details beside the map (a sheet at the bottom on a phone): the
// screen pointed at, else the one chosen, which is outlined and announced.
(function (C) {
  'use strict';

  var page = null;
  var selectionLayer = null;
  var hoverLayer = null;
  var hex2 = C.text.hex2;

  function body() { return page.element('details-body'); }

  // A link to `id`'s picture, at `screen` when that is a grid screen on it.
  function link(text, id, screen) {
    var target = C.view.entryById(id);
    var onIt = target && target.picture && screen !== null && C.entries.drawnScreen(target.picture, screen);
    return { text: text, href: target ? '#view=' + id + (onIt ? '&screen=' + hex2(screen) : '') : null };
  }

  function detailRows(found) {
    var picture = page.state.entry.picture;
    var comparison = page.comparison;
    var s = found.screen;
    var pad3 = C.text.pad3;
    if (!s) return comparison ? comparison.addDetailRows(found, [['Drawn', 'no: not a valid screen, or not chosen']])
      : [['Drawn', 'no: not a valid screen, or not chosen']];
    var rows = [
      ['Map', link(String(s.map), 'map-' + pad3(s.map), s.screen)],
      ['Screen', s.hex],
      ['Palette', C.text.paletteText(s.palette)],
      ['Layers', C.text.layersText(picture, s.layers)],
      ['Sources', s.sources.length ? s.sources.map(function (source) {
        return link('Layer ' + source.layer + ': map ' + source.map + ', screen ' + hex2(source.screen),
          'map-' + pad3(source.map), source.screen);
      }) : 'none'],
      ['Doors', C.text.doorsText(picture, s.doors)],
      ['Item', C.text.itemText(picture, s.item)]
    ];
    if (comparison) comparison.addDetailRows(found, rows);
    var m = page.state.entry.dmap ? null : C.entries.mapEntry(page.atlas, s.map);
    if (m) rows.push(['Shown by', m.dmaps.length ? m.dmaps.map(function (n) {
      return link('DMap ' + hex2(n), 'dmap-' + hex2(n), s.screen);
    }) : 'no DMap']);
    return rows;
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
    var details = body();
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
    var details = body();
    details.textContent = '';
    var p = document.createElement('p');
    p.className = 'hint';
    p.textContent = text;
    details.appendChild(p);
  }

  // Only what a person chose is announced, never a pointer's passing.
  function announce(text) { page.element('status').textContent = text; }

  function openSheet(open) {
    document.body.classList.toggle('sheet-open', open);
  }

  function select(found, how) {
    selectionLayer.clearLayers();
    page.state.selected = found;
    if (!found) return;
    L.rectangle(C.view.cellBounds(page.state.entry.picture, found.row, found.column),
      { color: '#f2b632', weight: 3, fill: false, interactive: false, className: 'screen-selected' }).addTo(selectionLayer);
    showDetails(found);
    if (how && how.announce) announce(body().textContent.replace(/^Screen ([0-9A-F]{2})/, 'Screen $1. '));
    if (how && how.open && page.narrow.matches) openSheet(true);
  }

  function hover(found) {
    hoverLayer.clearLayers();
    if (!found) {
      if (page.state.selected) showDetails(page.state.selected);
      return;
    }
    L.rectangle(C.view.cellBounds(page.state.entry.picture, found.row, found.column),
      { color: '#fff', weight: 2, opacity: 0.9, fill: false, interactive: false, className: 'screen-hover' }).addTo(hoverLayer);
    showDetails(found);
  }

  function notOnPicture(text) {
    var note = 'Screen ' + text.toUpperCase() + ' is not on this picture.';
    showNote(note);
    C.notices.show(note, false);
  }

  // Nothing chosen nor pointed at, the sheet closed: as a picture is shown.
  function clear() {
    hoverLayer.clearLayers();
    select(null);
    openSheet(false);
  }

  // Esc on the map: the chosen screen let go.
  function letGo() {
    select(null);
    hoverLayer.clearLayers();
    C.view.recordView();
  }

  function start(shared) {
    page = shared;
    selectionLayer = L.layerGroup().addTo(page.map);
    hoverLayer = L.layerGroup().addTo(page.map);
  }

  function listen() {
    page.element('details-close').addEventListener('click', function () {
      openSheet(false);
      page.map.getContainer().focus();
    });
    page.map.on('mousemove', function (event) { hover(C.view.cellAt(event.latlng)); });
    page.map.on('mouseout', function () { hover(null); });
    page.map.on('click', function (event) {
      var found = C.view.cellAt(event.latlng);
      if (found) { select(found, { announce: true, open: true }); C.view.recordView(); }
    });
  }

  C.details = {
    start: start, listen: listen, select: select, showNote: showNote, announce: announce,
    notOnPicture: notOnPicture, clear: clear, letGo: letGo
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
