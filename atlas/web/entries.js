// What the description lists, as the page uses it: one entry per DMap and
// per map, the list's groups, and the grid's cells of a picture. No page
// element is touched, so that these run outside a browser too.
(function (C) {
  'use strict';

  var GROUPS = ['DMaps', 'Maps'];

  // As written, each DMap and map names its picture by its place in
  // atlas.pictures, where the DMaps that show the same picture share one:
  // the picture itself put in its place, as the rest of the page reads it.
  function placePictures(atlas) {
    atlas.dmaps.concat(atlas.maps).forEach(function (entry) {
      if (typeof entry.picture === 'number') entry.picture = atlas.pictures[entry.picture] || null;
    });
    return atlas;
  }

  // One entry of the list per DMap and per map, in the description's order.
  function listEntries(atlas) {
    var listed = [];
    atlas.dmaps.forEach(function (d) {
      var label = 'DMap ' + d.hex + (d.name.trim() ? ' \u2013 ' + d.name.trim() : '') + ' (' + d.kind + ')';
      listed.push({ id: d.id, label: label, group: 'DMaps', dmap: d, picture: d.picture });
    });
    atlas.maps.forEach(function (m) {
      listed.push({ id: m.id, label: 'Map ' + m.number, group: 'Maps', dmap: null, picture: m.picture });
    });
    return listed;
  }

  // The list's groups and their members; with `onlyDrawn`, without what
  // draws nothing, but for the entry `shown`. A group left empty is left out.
  function listGroups(entries, onlyDrawn, shown) {
    return GROUPS.map(function (group) {
      return { group: group, members: entries.filter(function (e) {
        return e.group === group && (e.picture || !onlyDrawn || e === shown);
      }) };
    }).filter(function (g) { return g.members.length > 0; });
  }

  function countText(listed, total) {
    return listed === total ? listed + ' listed' : listed + ' of ' + total + ' listed';
  }

  function entryById(entries, id) {
    for (var i = 0; i < entries.length; ++i) if (entries[i].id === id) return entries[i];
    return null;
  }

  // The first entry with a picture, else the first.
  function firstEntry(entries) {
    return entries.filter(function (e) { return e.picture; })[0] || entries[0];
  }

  function mapEntry(atlas, number) {
    for (var i = 0; i < atlas.maps.length; ++i) if (atlas.maps[i].number === number) return atlas.maps[i];
    return null;
  }

  function drawnScreen(picture, number) {
    for (var i = 0; i < picture.screens.length; ++i)
      if (picture.screens[i].screen === number) return picture.screens[i];
    return null;
  }

  function onPicture(picture, row, column) {
    return row >= picture.firstRow && row <= picture.lastRow &&
      column >= picture.firstColumn && column <= picture.lastColumn;
  }

  function cell(geometry, picture, row, column) {
    var number = geometry.gridColumns * row + column;
    return { row: row, column: column, number: number, screen: drawnScreen(picture, number) };
  }

  // The cell of the screen typed (hex, 0x or 0n as the command line reads
  // them), or null when it is not on the picture.
  function screenCell(geometry, picture, text) {
    var number = text === undefined || text === null ? null : C.text.screenNumber(text, geometry);
    if (number === null) return null;
    var row = Math.floor(number / geometry.gridColumns);
    var column = number % geometry.gridColumns;
    return onPicture(picture, row, column) ? cell(geometry, picture, row, column) : null;
  }

  // The DMap's window of screen columns, as far as the picture holds it.
  function windowCells(entry) {
    var picture = entry.picture;
    var dmap = entry.dmap;
    if (!dmap) return null;
    var first = Math.max(dmap.window.firstColumn, picture.firstColumn);
    var last = Math.min(dmap.window.firstColumn + dmap.window.columns - 1, picture.lastColumn);
    return first <= last ? { first: first, last: last } : null;
  }

  // Every screen, on every picture, that holds item `number`.
  function itemHits(entries, number) {
    var hits = [];
    entries.forEach(function (entry) {
      if (!entry.picture) return;
      entry.picture.screens.forEach(function (s) {
        if (s.item && s.item.number === number) hits.push({ entry: entry, screen: s });
      });
    });
    return hits;
  }

  // How many screens hold each item, on `pictures`.
  function itemCounts(pictures) {
    var counts = {};
    pictures.forEach(function (picture) {
      if (picture) picture.screens.forEach(function (s) {
        if (s.item) counts[s.item.number] = (counts[s.item.number] || 0) + 1;
      });
    });
    return counts;
  }

  C.entries = {
    placePictures: placePictures, listEntries: listEntries, listGroups: listGroups, countText: countText, entryById: entryById,
    firstEntry: firstEntry, mapEntry: mapEntry, drawnScreen: drawnScreen, onPicture: onPicture, cell: cell,
    screenCell: screenCell, windowCells: windowCells, itemHits: itemHits, itemCounts: itemCounts
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
