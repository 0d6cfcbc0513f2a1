// How the page spells numbers and the lines of a screen's details: no page
// element is touched, so that these run outside a browser too.
(function (C) {
  'use strict';

  // A screen, item or palette number as the quest's tools show it: two hex digits.
  function hex2(n) {
    return (n < 0x10 ? '0' : '') + n.toString(0x10).toUpperCase();
  }

  // A map's number as its entry's id holds it: three digits.
  function pad3(n) { return ('00' + n).slice(-3); }

  // The magnification of a map zoom, as the address and the bar show it.
  function zoomNumber(zoom) { return Math.round(Math.pow(2, zoom) * 1000) / 1000; }

  // A typed number as the command line reads it: hex digits, with or
  // without 0x (3A, 0x3A), or decimal after 0n (0n58); null for anything else.
  function readNumber(text) {
    var typed = String(text).trim();
    var decimal = /^0n([0-9]+)$/i.exec(typed);
    if (decimal) return parseInt(decimal[1], 10);
    var hex = /^(?:0x)?([0-9a-f]+)$/i.exec(typed);
    return hex ? parseInt(hex[1], 0x10) : null;
  }

  // The screen a text names (read as readNumber does), when it is one of the grid's.
  function screenNumber(text, geometry) {
    var number = readNumber(text);
    return number !== null && number < geometry.gridRows * geometry.gridColumns ? number : null;
  }

  function paletteText(palette) { return palette < 0 ? 'Main' : hex2(palette); }

  function layersText(picture, layers) {
    if (layers.length === 0) return 'none';
    return layers.map(function (k) {
      return picture.layersDrawn.indexOf(k) >= 0 ? String(k) : k + ' (not drawn)';
    }).join(', ');
  }

  // One line per door, each saying whether the picture draws it.
  function doorsText(picture, doors) {
    if (doors.length === 0) return 'none';
    return doors.map(function (door) {
      return door.side + ': ' + door.kind + ' (' + hex2(door.value) + '), ' + (picture.doorsDrawn ? 'drawn' : 'not drawn');
    });
  }

  function itemText(picture, item) {
    if (!item) return 'none';
    var text = hex2(item.number) + ' at (' + item.x + ', ' + item.y + ')';
    return picture.itemsDrawn ? text : text + ' (not drawn)';
  }

  C.text = {
    hex2: hex2, pad3: pad3, zoomNumber: zoomNumber, readNumber: readNumber, screenNumber: screenNumber, paletteText: paletteText,
    layersText: layersText, doorsText: doorsText, itemText: itemText
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
