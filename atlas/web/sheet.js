// The printed sheet: the picture shown (its tiles' layers that are on, at
// the level that fits the page: tiles.js), with what each layer prints of it
// (the table of layers says), fitted to one landscape page with a title and
// a legend; the controls are not printed. The drawing is made as printing
// starts and dropped after: made with every picture shown, its tiles of the
// whole picture would be fetched and held for a page never printed.
(function (C) {
  'use strict';

  var SVG = 'http://www.w3.org/2000/svg';
  var page = null;
  var shown = null;
  var printing = false;

  function svgElement(name, attributes, parent) {
    var made = document.createElementNS(SVG, name);
    Object.keys(attributes).forEach(function (key) { made.setAttribute(key, attributes[key]); });
    parent.appendChild(made);
    return made;
  }

  function legendText(entry) {
    var picture = entry.picture;
    var parts = C.layers.sheetNotes(entry);
    parts.push('Layers drawn: ' + (picture.layersDrawn.join(', ') || 'none') + '; doors ' +
      (picture.doorsDrawn ? 'drawn' : 'not drawn') + '; items ' + (picture.itemsDrawn ? 'drawn' : 'not drawn') + '.');
    return parts.join(' ');
  }

  // The picture and its layers as one drawing that the page fits, while printing.
  function draw() {
    var drawing = page.element('sheet-picture');
    drawing.textContent = '';
    var picture = shown && shown.picture;
    if (!picture || !printing) return;
    drawing.setAttribute('viewBox', '0 0 ' + picture.width + ' ' + picture.height);
    svgElement('rect', { width: picture.width, height: picture.height, fill: '#c8cdd2' }, drawing);
    C.tiles.drawSheet(drawing, picture, svgElement);
    C.layers.drawSheet(drawing, shown);
  }

  // The sheet of `entry`: its title and legend, and its drawing when printing.
  function update(entry) {
    shown = entry;
    page.element('sheet-title').textContent = (page.atlas.title ? page.atlas.title + ' \u2013 ' : '') + entry.label;
    page.element('sheet-legend').textContent = entry.picture ? legendText(entry)
      : 'No screen is drawn, so there is no picture.';
    draw();
  }

  function setPrinting(on) {
    if (on === printing) return;
    printing = on;
    draw();
  }

  // A print starts with beforeprint, then the print media; an emulated
  // print media comes alone.
  function start(shared) {
    page = shared;
    var media = window.matchMedia('print');
    media.addEventListener('change', function () { setPrinting(media.matches); });
    window.addEventListener('beforeprint', function () { setPrinting(true); });
    window.addEventListener('afterprint', function () { setPrinting(media.matches); });
  }

  C.sheet = { start: start, update: update, svgElement: svgElement };
})(globalThis.Cartolux = globalThis.Cartolux || {});
