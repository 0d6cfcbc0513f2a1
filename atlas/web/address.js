// The view in the address's fragment, for instance
//   index.html#view=dmap-02&zoom=4&x=1024&y=352&grid=1&screen=3A&items=1&hide=07
// zoom is the magnification (1/8 to 8), x and y the picture pixel at the
// centre, screen the selected screen's number in hex; then the layers that
// are not as they start (the table of layers names them; =1 on, =0 off; a
// group's name, such as ov=0, in place of its members all off) and the
// items whose markers are hidden. No page element is touched, so that
// these run outside a browser too.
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

  // Whether the view turns `layer` on or off, or undefined where it does not
  // say: its own name first, then its group's.
  function layerValue(view, layer) {
    if (!layer.address) return undefined;
    if (view[layer.address] !== undefined) return view[layer.address] === '1';
    var group = C.layers.groupOf(layer.name);
    if (group && view[group.address] !== undefined) return view[group.address] === '1';
    return undefined;
  }

  function isOn(place, layer) { return place.on[layer.name] === undefined ? !!layer.shown : place.on[layer.name]; }

  // The groups whose members are all off, by name.
  function groupsOff(place) {
    var off = {};
    C.layers.GROUPS.forEach(function (group) {
      off[group.name] = group.members.every(function (name) { return !isOn(place, C.layers.row(name)); });
    });
    return off;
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
    var off = groupsOff(place);
    layers.forEach(function (layer) {
      var group = C.layers.groupOf(layer.name);
      if (group && off[group.name]) {
        if (group.members[0] === layer.name) parts.push(group.address + '=0');
        return;
      }
      var on = isOn(place, layer);
      if (!layer.view && on !== !!layer.shown) parts.push(layer.address + '=' + (on ? 1 : 0));
    });
    if (place.hidden.length) parts.push('hide=' + place.hidden.map(C.text.hex2).join(','));
    return '#' + parts.join('&');
  }

  C.address = { read: read, layerValue: layerValue, hiddenItems: hiddenItems, write: write };
})(globalThis.Cartolux = globalThis.Cartolux || {});
