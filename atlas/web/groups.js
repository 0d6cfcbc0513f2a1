// Markers gathered at wide zooms, so that the overview stays calm: the
// item and door markers each in groups that show their count and open on
// a press (the map library's marker groups), and the grid's labels thinned.
// Each marker stays reachable, by zooming in or through its group.
(function (C) {
  'use strict';

  // About this many badges and labels show at once, at most.
  var MAX_LABELS = 24;
  var GROUP_RADIUS = 90;
  // From natural size on, every marker shows on its own.
  var SEPARATE_FROM_ZOOM = 0;

  var WORDS = { items: ['item', 'items'], doors: ['door', 'doors'] };

  // A group's accessible name and its badge's text.
  function groupText(count, kind) {
    var words = WORDS[kind];
    return { name: 'A group of ' + count + ' ' + words[count === 1 ? 0 : 1] + ': press to zoom in on them',
      badge: String(count) };
  }

  // The step between labelled screens (1, 2, 4...): the labels never run
  // into each other (each screen `cell` pixels wide and high, a label
  // `label`), and no more than `max` show of the `rows` x `columns`
  // screens in view.
  function labelStep(cell, label, rows, columns, max) {
    var step = 1;
    var shown = function () { return Math.ceil(rows / step) * Math.ceil(columns / step); };
    while (step * cell.x < label.x + 6 || step * cell.y < label.y + 6 || shown() > max) step *= 2;
    return step;
  }

  function groupIcon(kind) {
    return function (cluster) {
      var text = groupText(cluster.getChildCount(), kind);
      var badge = document.createElement('span');
      badge.className = 'visually-hidden';
      badge.textContent = text.name;
      var count = document.createElement('span');
      count.setAttribute('aria-hidden', 'true');
      count.textContent = text.badge;
      var html = document.createElement('span');
      html.appendChild(badge);
      html.appendChild(count);
      return L.divIcon({ className: 'marker-group of-' + kind, html: html, iconSize: [30, 30] });
    };
  }

  // A new group of `kind` ('items' or 'doors') for the map as it is now
  // (the groups are made for the zoom limits of the picture shown).
  function makeGroup(kind) {
    return L.markerClusterGroup({
      maxClusterRadius: GROUP_RADIUS, disableClusteringAtZoom: SEPARATE_FROM_ZOOM, showCoverageOnHover: false,
      spiderfyOnMaxZoom: false, removeOutsideVisibleBounds: false, animate: false,
      iconCreateFunction: groupIcon(kind)
    });
  }

  // The markers of a layer, shown in a group made anew: `group` the one
  // shown before (or null), removed.
  function showGrouped(map, group, kind, markers, on) {
    if (group) group.remove();
    if (!on) return null;
    // A picture small enough to show at natural size or larger needs no groups.
    var made = map.getMinZoom() >= SEPARATE_FROM_ZOOM ? L.layerGroup() : makeGroup(kind);
    if (made.addLayers) made.addLayers(markers);
    else markers.forEach(function (marker) { made.addLayer(marker); });
    made.addTo(map);
    return made;
  }

  C.groups = {
    MAX_LABELS: MAX_LABELS, groupText: groupText, labelStep: labelStep, makeGroup: makeGroup,
    showGrouped: showGrouped
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
