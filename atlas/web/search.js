// Search (/): a DMap or map by its name, number or kind, a screen of the
// picture shown by any spelling of its number, an item by its number.
(function (C) {
  'use strict';

  var page = null;
  var hex2 = C.text.hex2;

  // What `query` finds, as {kind: 'entry', entry}, {kind: 'screen', number,
  // row, column} (a screen of `picture`, the picture shown) and {kind:
  // 'item', number, hits}, each with its line's text. Touches no page
  // element, so that it runs outside a browser too.
  function matches(query, entries, geometry, picture) {
    var text = query.trim();
    var lower = text.toLowerCase();
    var out = [];
    if (!text) return out;
    var readings = function (t) { return C.text.screenReadings(t, geometry); };
    var itemQuery = /^item\s+(?:0x)?([0-9a-f]+)$/i.exec(text);
    var plain = itemQuery ? itemQuery[1] : text;
    entries.forEach(function (entry) {
      var d = entry.dmap;
      var words = entry.label.toLowerCase();
      var bare = plain.replace(/^(?:dmap|map)\s*/i, '');
      var numberHit = d ? readings(bare).indexOf(d.number) >= 0
        : /^\d+$/.test(bare) && parseInt(bare, 10) === Number(entry.id.slice(4)) ||
          words === lower;
      if (d && d.kind.toLowerCase() === lower) numberHit = true;
      if (!itemQuery && (words.indexOf(lower) >= 0 || numberHit)) out.push({ kind: 'entry', entry: entry, text: entry.label });
    });
    if (picture && !itemQuery) {
      readings(text).forEach(function (number) {
        var row = Math.floor(number / geometry.gridColumns);
        var column = number % geometry.gridColumns;
        if (!C.entries.onPicture(picture, row, column)) return;
        out.push({ kind: 'screen', number: number, row: row, column: column,
          text: 'Screen ' + hex2(number) + ' (' + number + ') here' });
      });
    }
    var itemNumbers = itemQuery ? [parseInt(itemQuery[1], /^0x/i.test(text.split(/\s+/)[1]) ? 0x10 : 10)]
      : readings(text);
    itemNumbers.forEach(function (number) {
      var hits = C.entries.itemHits(entries, number);
      if (hits.length) out.push({ kind: 'item', number: number, hits: hits,
        text: 'Item ' + hex2(number) + ' (' + number + '): ' + hits.length + ' screens' });
    });
    return out;
  }

  // What a result's button does.
  function open(result, picture) {
    if (result.kind === 'entry') {
      C.view.showEntry(result.entry, { grid: C.layers.isOn('grid') ? '1' : '0' });
    } else if (result.kind === 'screen') {
      C.view.goToCell(picture, C.view.cell(picture, result.row, result.column), { announce: true, open: true }, false);
    } else {
      C.items.findItem(result.number);
    }
  }

  function showResults() {
    var field = page.element('search');
    var results = page.element('search-results');
    results.textContent = '';
    var picture = page.state.entry && page.state.entry.picture;
    var found = matches(field.value, page.entries, page.geometry, picture);
    results.hidden = field.value.trim() === '';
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
      button.addEventListener('click', function () { results.hidden = true; open(result, picture); });
      line.appendChild(button);
      results.appendChild(line);
    });
    C.details.announce(found.length + ' found');
  }

  function start(shared) { page = shared; }

  function listen() {
    page.element('search').addEventListener('input', showResults);
    page.element('search-form').addEventListener('submit', function (event) {
      event.preventDefault();
      var first = page.element('search-results').querySelector('button');
      if (first) first.click();
    });
  }

  C.search = { start: start, listen: listen, matches: matches };
})(globalThis.Cartolux = globalThis.Cartolux || {});
