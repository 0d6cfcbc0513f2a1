// Search (/): a DMap or map by its name, number or kind, a screen on any
// picture by its number, an item by its number.
(function (C) {
  'use strict';

  var page = null;
  var hex2 = C.text.hex2;

  var MAX_SCREENS = 40;

  // The drawn screen `number` of each picture, the picture shown first.
  function screenHits(entries, geometry, number, shownEntry) {
    var row = Math.floor(number / geometry.gridColumns);
    var column = number % geometry.gridColumns;
    var hits = [];
    entries.forEach(function (entry) {
      if (!entry.picture || !C.entries.drawnScreen(entry.picture, number)) return;
      var hit = { kind: 'screen', entry: entry, number: number, row: row, column: column,
        text: 'Screen ' + hex2(number) + (entry === shownEntry ? ' here' : ' \u2013 ' + entry.label) };
      if (entry === shownEntry) hits.unshift(hit); else hits.push(hit);
    });
    return hits.slice(0, MAX_SCREENS);
  }

  function itemResult(entries, number) {
    var hits = C.entries.itemHits(entries, number);
    return hits.length ? [{ kind: 'item', number: number, hits: hits,
      text: 'Item ' + hex2(number) + ': ' + hits.length + (hits.length === 1 ? ' screen' : ' screens') }] : [];
  }

  // Whether `text` starts a word of `line` (is a whole word, for a number).
  function wordsMatch(line, text, whole) {
    var at = line.indexOf(text);
    for (; at >= 0; at = line.indexOf(text, at + 1)) {
      var before = at === 0 || !/[0-9a-z]/.test(line.charAt(at - 1));
      var after = !whole || at + text.length === line.length || !/[0-9a-z]/.test(line.charAt(at + text.length));
      if (before && after) return true;
    }
    return false;
  }

  // The DMaps and maps `text` names: by a word of their line, or by their
  // number (a DMap's in hex, a map's in decimal, as the list shows them).
  function entryResults(entries, text, only) {
    var lower = text.toLowerCase();
    var number = C.text.readNumber(text);
    return entries.filter(function (entry) {
      if (only && entry.group !== only) return false;
      if (wordsMatch(entry.label.toLowerCase(), lower, number !== null)) return true;
      if (entry.dmap) return number !== null && entry.dmap.number === number || entry.dmap.kind.toLowerCase() === lower;
      return /^[0-9]+$/.test(text) && parseInt(text, 10) === Number(entry.id.slice(4));
    }).map(function (entry) { return { kind: 'entry', entry: entry, text: entry.label }; });
  }

  // What `query` finds, as {kind: 'entry', entry}, {kind: 'screen', entry,
  // number, row, column} (a drawn screen of any picture, `shownEntry`'s
  // first) and {kind: 'item', number, hits}, each with its line's text.
  // "item N", "screen N", "dmap N" and "map N" look for that alone; a
  // number alone is each of them. Numbers are hex, as the page shows them
  // (0x, or 0n for decimal, as on the command line), but a map's, which is
  // decimal. Touches no page element, so that it runs outside a browser too.
  function matches(query, entries, geometry, shownEntry) {
    var text = query.trim().replace(/\s+/g, ' ');
    if (!text) return [];
    var asked = /^(item|screen|dmap|map)(?: (.*)|$)/i.exec(text);
    var word = asked ? asked[1].toLowerCase() : null;
    var rest = asked ? asked[2] || '' : text;
    var number = C.text.readNumber(rest);
    var screen = C.text.screenNumber(rest, geometry);
    if (word === 'item') return number === null ? [] : itemResult(entries, number);
    if (word === 'screen') return screen === null ? [] : screenHits(entries, geometry, screen, shownEntry);
    if (word === 'dmap' || word === 'map') {
      var named = entryResults(entries, rest, word === 'dmap' ? 'DMaps' : 'Maps');
      return rest ? named : entryResults(entries, text, null);
    }
    var out = entryResults(entries, text, null);
    if (screen !== null) out = out.concat(screenHits(entries, geometry, screen, shownEntry));
    if (number !== null) out = out.concat(itemResult(entries, number));
    return out;
  }

  // What a result's button does.
  function open(result) {
    var grid = C.layers.isOn('grid') ? '1' : '0';
    if (result.kind === 'entry') {
      C.view.showEntry(result.entry, { grid: grid });
    } else if (result.kind === 'screen' && result.entry !== page.state.entry) {
      C.view.showEntry(result.entry, { grid: grid, zoom: '1', screen: hex2(result.number) });
    } else if (result.kind === 'screen') {
      var picture = result.entry.picture;
      C.view.goToCell(picture, C.view.cell(picture, result.row, result.column), { announce: true, open: true }, false);
    } else {
      C.items.findItem(result.number);
    }
  }

  function showResults() {
    var field = page.element('search');
    var results = page.element('search-results');
    results.textContent = '';
    var found = matches(field.value, page.entries, page.geometry, page.state.entry);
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
      button.addEventListener('click', function () {
        results.hidden = true;
        open(result);
        C.controls.chosen();
      });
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
