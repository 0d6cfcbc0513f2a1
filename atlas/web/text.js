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

  // The screen numbers a text may mean: hex as shown (3A, 0x3A), and, for
  // digits alone, the decimal number too (58).
  function screenReadings(text, geometry) {
    var numbers = [];
    var hex = /^(?:0x)?([0-9a-f]{1,2})$/i.exec(text);
    if (hex) numbers.push(parseInt(hex[1], 0x10));
    if (/^\d{1,3}$/.test(text) && numbers.indexOf(parseInt(text, 10)) < 0) numbers.push(parseInt(text, 10));
    return numbers.filter(function (n) { return n < geometry.gridRows * geometry.gridColumns; });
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
      return door.side + ': ' + door.kind + ' (' + door.value + '), ' + (picture.doorsDrawn ? 'drawn' : 'not drawn');
    });
  }

  function itemText(picture, item) {
    if (!item) return 'none';
    var text = hex2(item.number) + ' at (' + item.x + ', ' + item.y + ')';
    return picture.itemsDrawn ? text : text + ' (not drawn)';
  }

  C.text = {
    hex2: hex2, pad3: pad3, zoomNumber: zoomNumber, screenReadings: screenReadings, paletteText: paletteText,
    layersText: layersText, doorsText: doorsText, itemText: itemText
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
