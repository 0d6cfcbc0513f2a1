// The printed sheet: the picture shown, with what each layer prints of it
// (the table of layers says), fitted to one landscape page with a title and
// a legend; the controls are not printed.
(function (C) {
  'use strict';

  var SVG = 'http://www.w3.org/2000/svg';
  var page = null;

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

  // The picture and its layers as one drawing that the page fits.
  function update(entry) {
    var picture = entry.picture;
    var drawing = page.element('sheet-picture');
    drawing.textContent = '';
    page.element('sheet-title').textContent = (page.atlas.title ? page.atlas.title + ' \u2013 ' : '') + entry.label;
    page.element('sheet-legend').textContent = picture ? legendText(entry)
      : 'No screen is drawn, so there is no picture.';
    if (!picture) return;
    drawing.setAttribute('viewBox', '0 0 ' + picture.width + ' ' + picture.height);
    svgElement('rect', { width: picture.width, height: picture.height, fill: '#c8cdd2' }, drawing);
    svgElement('image', { href: C.view.fileUrl(picture.file), width: picture.width, height: picture.height,
      style: 'image-rendering: pixelated' }, drawing);
    C.layers.drawSheet(drawing, entry);
  }

  function start(shared) { page = shared; }

  C.sheet = { start: start, update: update, svgElement: svgElement };
})(globalThis.Cartolux = globalThis.Cartolux || {});
