// The items layer: a marker where each screen's item lies, showing the
// item's picture (a cell of the sprite sheet the atlas drew, as the
// renderer draws it) or its numbered badge; the legend of every item, each
// with its toggle and a button that finds the next screen holding it.
(function (C) {
  'use strict';

  var LEGEND_SPRITE_SCALE = 2;
  var page = null;
  var layer = null; // the group shown, or null when the layer is off
  var shownPicture = null;
  var findLayer = null;
  var sprites = null;
  var legendCells = {};
  var hiddenItems = {};
  var found = { number: null, hits: [], at: -1 };
  var hex2 = C.text.hex2;

  function markerIcon(className, text, size) {
    return L.divIcon({ className: className, html: text, iconSize: [size, size], iconAnchor: [0, 0] });
  }

  // The sheet in a box of one cell, shifted so that cell `index` shows; the
  // picture's text is the item's number.
  function spriteBox(index, number, scale) {
    var side = sprites.cellSize * scale;
    var box = document.createElement('span');
    box.className = 'item-sprite';
    box.style.width = side + 'px';
    box.style.height = side + 'px';
    var sheet = document.createElement('img');
    sheet.src = C.view.fileUrl(sprites.file);
    sheet.alt = 'Item ' + hex2(number);
    sheet.width = sprites.width * scale;
    sheet.height = sprites.height * scale;
    sheet.style.left = -(index % sprites.columns) * side + 'px';
    sheet.style.top = -Math.floor(index / sprites.columns) * side + 'px';
    sheet.setAttribute('data-cell', String(index));
    box.appendChild(sheet);
    return box;
  }

  // A screen's item marker: its picture in the colours of the screen's
  // palette, or the badge.
  function itemIcon(item) {
    if (!sprites || item.cell === null) return markerIcon('item-marker', hex2(item.number), 18);
    return L.divIcon({ className: 'item-marker has-sprite', html: spriteBox(item.cell, item.number, 1),
      iconSize: [sprites.cellSize + 2, sprites.cellSize + 2], iconAnchor: [0, 0] });
  }

  // A legend line's picture, or nothing for an item without one.
  function legendSprite(number) {
    if (!sprites || legendCells[number] === undefined) return null;
    return spriteBox(legendCells[number], number, LEGEND_SPRITE_SCALE);
  }

  // The markers of `picture` (made anew for each group that holds them).
  function makeMarkers(picture) {
    var markers = [];
    var scale = picture.scale;
    var size = C.view.screenSize(picture);
    picture.screens.forEach(function (s) {
      var item = s.item;
      if (!item || hiddenItems[item.number]) return;
      var x = (s.column - picture.firstColumn) * size.width + item.x * scale;
      var y = (s.row - picture.firstRow) * size.height + item.y * scale;
      var text = 'Item ' + hex2(item.number) + ' on screen ' + s.hex + (picture.itemsDrawn ? '' : ' (not drawn)');
      var marker = L.marker(C.view.toLatLng(x, y), { icon: itemIcon(item), title: text, alt: text, keyboard: false });
      marker.on('click', function () {
        C.details.select(C.view.cell(picture, s.row, s.column), { announce: true, open: true });
        C.view.recordView();
      });
      marker.on('add', function () { marker.getElement().setAttribute('data-screen', s.hex); });
      markers.push(marker);
    });
    return markers;
  }

  function legendLine(number, here, counts) {
    var line = document.createElement('li');
    var label = document.createElement('label');
    var box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = !hiddenItems[number];
    box.setAttribute('data-item', hex2(number));
    box.addEventListener('change', function () {
      if (box.checked) delete hiddenItems[number]; else hiddenItems[number] = true;
      if (layer) show(true);
      C.view.recordView();
    });
    label.appendChild(box);
    var sprite = legendSprite(number);
    var shownNumber = document.createElement('span');
    shownNumber.textContent = ' ' + hex2(number);
    if (sprite) {
      label.appendChild(sprite);
      shownNumber.setAttribute('aria-hidden', 'true'); // the picture's text says it
    }
    label.appendChild(shownNumber);
    label.appendChild(document.createTextNode(': ' + (here[number] || 0) + ' here, ' + counts[number] + ' in all'));
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = found.number === number ? 'Next' : 'Find';
    button.setAttribute('aria-label', 'Find item ' + hex2(number) + ', next screen');
    button.setAttribute('data-find', hex2(number));
    button.addEventListener('click', function () { findItem(number); });
    line.appendChild(label);
    line.appendChild(button);
    return line;
  }

  function fillLegend(picture) {
    var legend = page.element('legend');
    legend.textContent = '';
    var counts = C.entries.itemCounts(page.entries.map(function (entry) { return entry.picture; }));
    var here = C.entries.itemCounts([picture]);
    var numbers = Object.keys(counts).map(Number).sort(function (a, b) { return a - b; });
    legend.hidden = numbers.length === 0;
    if (legend.hidden) return;
    var heading = document.createElement('h2');
    heading.textContent = 'Items';
    legend.appendChild(heading);
    var lines = document.createElement('ul');
    numbers.forEach(function (number) { lines.appendChild(legendLine(number, here, counts)); });
    legend.appendChild(lines);
  }

  function markHits() {
    findLayer.clearLayers();
    var picture = page.state.entry && page.state.entry.picture;
    if (!picture || found.number === null) return;
    found.hits.forEach(function (hit) {
      if (hit.entry !== page.state.entry) return;
      L.rectangle(C.view.cellBounds(picture, hit.screen.row, hit.screen.column), { color: '#f24b9a', weight: 3,
        dashArray: '6 3', fill: true, fillOpacity: 0.15, interactive: false, className: 'find-hit' }).addTo(findLayer);
    });
  }

  // Each press goes to the next screen that holds the item, on whatever picture.
  function findItem(number) {
    var state = page.state;
    if (found.number !== number) found = { number: number, hits: C.entries.itemHits(page.entries, number), at: -1 };
    if (found.hits.length === 0) return;
    found.at = (found.at + 1) % found.hits.length;
    var hit = found.hits[found.at];
    if (hit.entry !== state.entry) {
      C.view.showEntry(hit.entry, { zoom: String(C.text.zoomNumber(page.map.getZoom())), screen: hit.screen.hex });
    } else {
      var picture = hit.entry.picture;
      page.map.panTo(C.view.cellBounds(picture, hit.screen.row, hit.screen.column).getCenter(), { animate: false });
      C.details.select(C.view.cell(picture, hit.screen.row, hit.screen.column), { open: true });
    }
    markHits();
    fillLegend(state.entry.picture);
    C.details.announce('Item ' + hex2(number) + ': ' + (found.at + 1) + ' of ' + found.hits.length + ', ' +
      state.entry.label + ', screen ' + hit.screen.hex);
    C.view.recordView();
  }

  // As a picture is shown: the items the address hides, and its markers.
  function showPicture(picture, view) {
    if (view.hide !== undefined) hiddenItems = C.address.hiddenItems(view.hide);
    shownPicture = picture;
  }

  // The markers, gathered in groups at wide zooms.
  function show(on) {
    layer = C.groups.showGrouped(page.map, layer, 'items', on && shownPicture ? makeMarkers(shownPicture) : [], on);
  }

  function legend(picture) {
    fillLegend(picture);
    markHits();
  }

  function start(shared) {
    page = shared;
    layer = null;
    findLayer = L.layerGroup().addTo(page.map);
    reset();
  }

  // A new atlas (a reload): its sprite sheet and the cells of its items.
  function reset() {
    sprites = page.atlas.itemSprites;
    legendCells = {};
    if (sprites) sprites.items.forEach(function (listed) { legendCells[listed.number] = listed.cell; });
    found = { number: null, hits: [], at: -1 };
  }

  C.items = {
    start: start, reset: reset, show: show, picture: showPicture, legend: legend, findItem: findItem, markerIcon: markerIcon,
    hidden: function () { return hiddenItems; }
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
