// The view in the address's fragment, for instance
//   index.html#view=dmap-02&zoom=4&x=1024&y=352&grid=1&screen=3A&items=1&hide=07
// zoom is the magnification (1/8 to 8), x and y the picture pixel at the
// centre, screen the selected screen's number in hex; then the layers that
// are on (the table of layers names them) and the items whose markers are
// hidden. No page element is touched, so that these run outside a browser too.
(function (C) {
  'use strict';

  // The fragment's names and values, as given.
  function read(hash) {
    var view = {};
    hash.replace(/^#/, '').split('&').forEach(function (part) {
      var at = part.indexOf('=');
      if (at > 0) view[decodeURIComponent(part.slice(0, at))] = decodeURIComponent(part.slice(at + 1));
    });
    return view;
  }

  // Whether the view turns `layer` on or off, or undefined where it does not say.
  function layerValue(view, layer) {
    if (!layer.address || view[layer.address] === undefined) return undefined;
    return view[layer.address] === '1';
  }

  // The items a view's "hide" names (two hex digits each), as a set of numbers.
  function hiddenItems(text) {
    var hidden = {};
    text.split(',').forEach(function (h) { if (/^[0-9A-F]{2}$/i.test(h)) hidden[parseInt(h, 0x10)] = true; });
    return hidden;
  }

  // The fragment of `place`: {view, zoom, x, y, screen (a number or null),
  // on (whether each layer is on, by name), hidden (item numbers)}.
  function write(place) {
    var parts = ['view=' + place.view, 'zoom=' + place.zoom, 'x=' + place.x, 'y=' + place.y];
    var layers = C.layers.LAYERS.filter(function (layer) { return layer.address; });
    layers.forEach(function (layer) {
      if (layer.view) parts.push(layer.address + '=' + (place.on[layer.name] ? 1 : 0));
    });
    if (place.screen !== null) parts.push('screen=' + C.text.hex2(place.screen));
    layers.forEach(function (layer) {
      if (!layer.view && place.on[layer.name]) parts.push(layer.address + '=1');
    });
    if (place.hidden.length) parts.push('hide=' + place.hidden.map(C.text.hex2).join(','));
    return '#' + parts.join('&');
  }

  C.address = { read: read, layerValue: layerValue, hiddenItems: hiddenItems, write: write };
})(globalThis.Cartolux = globalThis.Cartolux || {});
