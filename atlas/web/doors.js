// The doors layer: a marker on each door, which moves to the screen beyond
// it (a click, Enter or Space).
(function (C) {
  'use strict';

  // A door's marker sits at the middle of its edge, inside the screen.
  var DOOR_PLACES = { top: [0.5, 0.08], bottom: [0.5, 0.92], left: [0.06, 0.5], right: [0.94, 0.5] };
  var page = null;
  var layer = null; // the group shown, or null when the layer is off
  var shownPicture = null;
  var hex2 = C.text.hex2;

  function goToDoor(picture, door) {
    if (door.target === null) return;
    var row = Math.floor(door.target / page.geometry.gridColumns);
    var column = door.target % page.geometry.gridColumns;
    if (!C.view.onPicture(picture, row, column)) { C.details.notOnPicture(hex2(door.target)); return; }
    C.view.goToCell(picture, C.view.cell(picture, row, column), { announce: true, open: true }, true);
  }

  function doorMarker(picture, s, door, size) {
    var place = DOOR_PLACES[door.side];
    var x = (s.column - picture.firstColumn + place[0]) * size.width - 9;
    var y = (s.row - picture.firstRow + place[1]) * size.height - 9;
    var to = door.target === null ? 'the grid\u2019s edge' : 'screen ' + hex2(door.target);
    var text = 'Screen ' + s.hex + ', ' + door.side + ' door, ' + door.kind + (door.drawn ? '' : ' (not drawn)') +
      ': to ' + to;
    var marker = L.marker(C.view.toLatLng(x, y), { icon: C.items.markerIcon('door-marker' +
      (door.drawn ? '' : ' not-drawn'), door.kind.charAt(0), 18), title: text, alt: text });
    marker.on('click', function (event) {
      if (!event.originalEvent || event.originalEvent.type !== 'keypress') goToDoor(picture, door);
    });
    marker.on('add', function () {
      var icon = marker.getElement();
      icon.setAttribute('aria-label', text);
      icon.setAttribute('data-door', s.hex + '-' + door.side);
      icon.addEventListener('keydown', function (event) {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        event.stopPropagation();
        goToDoor(picture, door);
      });
    });
    return marker;
  }

  // The markers of `picture` (made anew for each group that holds them).
  function makeMarkers(picture) {
    var markers = [];
    var size = C.view.screenSize(picture);
    picture.screens.forEach(function (s) {
      s.doors.forEach(function (door) { markers.push(doorMarker(picture, s, door, size)); });
    });
    return markers;
  }

  function showPicture(picture) { shownPicture = picture; }

  // The markers, gathered in groups at wide zooms.
  function show(on) {
    layer = C.groups.showGrouped(page.map, layer, 'doors', on && shownPicture ? makeMarkers(shownPicture) : [], on);
  }

  function start(shared) {
    page = shared;
  }

  C.doors = { start: start, show: show, picture: showPicture };
})(globalThis.Cartolux = globalThis.Cartolux || {});
