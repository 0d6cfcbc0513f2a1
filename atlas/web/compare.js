// What changed since an older version of the quest (atlas --compare): the
// changed screens marked on the picture and in the list, a list of every
// change that opens its screen, and the old picture in place of the new one
// (a blink, O) or beside it (a swipe). atlas.js calls the factory below
// with the parts of the page it needs.
(function (C) {
  'use strict';

  // Each kind of change told apart by more than its colour: its outline's
  // style and a word on the screen.
  var MARK_COLOURS = { both: '#ff4040', new: '#3ad45a', old: '#4aa8ff' };
  var MARK_DASHES = { both: null, new: '10 5', old: '2 5' };
  var MARK_WORDS = { both: '\u2260 changed', new: '+ added', old: '\u2212 removed' };
  var PRESENCE_TEXT = { both: 'changed', new: 'only in this version', old: 'only in the old version' };

  C.compare = function (page) {
    var element = function (id) { return document.getElementById(id); };
    var openButton = element('changes-open');
    var dialog = element('changes');
    var listBox = element('changes-list');
    var marksBox = element('marks');
    var marksToggle = element('marks-toggle');
    var versions = element('versions');
    var oldButton = element('old-picture');
    var swipeButton = element('swipe-open');
    var marks = L.layerGroup().addTo(page.map);
    var swipe = C.swipeDivider(page.map.getContainer(), function () { shown.old = false; showVersions(); });
    var shown = { entry: null, change: null, overlay: null, old: false };
    var byId = {};
    var compare = null;

    function changeOf(entry) { return entry ? byId[entry.id] || null : null; }

    function screenWord(count) { return count + (count === 1 ? ' screen' : ' screens'); }

    function changeLabel(change) {
      if (change.kind === 'map') return 'Map ' + change.number;
      var name = change.name.trim();
      return 'DMap ' + page.hex2(change.number) + (name ? ' \u2013 ' + name : '');
    }

    function screenText(changed) {
      if (changed.presence !== 'both') return PRESENCE_TEXT[changed.presence];
      var causes = changed.causes.map(function (cause) { return cause.text; });
      return causes.length ? causes.join('; ') : changed.pixels + ' pixels differ';
    }

    // --- the marks ------------------------------------------------------------

    function placeMarks() {
      marks.clearLayers();
      var picture = shown.entry && shown.entry.picture;
      if (!picture || !shown.change || !marksBox.checked) return;
      var columns = page.geometry().gridColumns;
      shown.change.screens.forEach(function (changed) {
        var row = Math.floor(changed.screen / columns);
        var column = changed.screen % columns;
        if (!page.onPicture(picture, row, column)) return;
        var bounds = page.cellBounds(picture, row, column);
        L.rectangle(bounds, {
          color: MARK_COLOURS[changed.presence], weight: 3, dashArray: MARK_DASHES[changed.presence], fill: true,
          fillOpacity: 0.12, interactive: false, className: 'change-mark change-' + changed.presence
        }).addTo(marks);
        L.marker(bounds.getNorthWest(), { interactive: false, keyboard: false, icon: L.divIcon({
          className: 'change-word change-' + changed.presence, html: MARK_WORDS[changed.presence],
          iconSize: null, iconAnchor: [-4, -4] }) }).addTo(marks);
      });
    }

    // --- the old picture --------------------------------------------------------

    // The old picture's place: each screen where the same screen of the new one lies.
    function oldBounds(picture, old) {
      var size = page.screenSize(picture);
      var x = (old.firstColumn - picture.firstColumn) * size.width;
      var y = (old.firstRow - picture.firstRow) * size.height;
      return L.latLngBounds(page.toLatLng(x, y + old.height), page.toLatLng(x + old.width, y));
    }

    function setClip(image, left, right) {
      if (!image) return;
      image.style.clipPath = left > 0 || right > 0 ? 'inset(0 ' + right + 'px 0 ' + left + 'px)' : '';
    }

    // Old and new by the swipe's line: the old picture left of it, the new right.
    function showVersions() {
      var overlay = shown.overlay;
      var current = page.state.overlay;
      if (!overlay || !current) return;
      var oldImage = overlay.getElement();
      var newImage = current.getElement();
      if (!oldImage || !newImage) return;
      var value = swipe.value();
      oldButton.setAttribute('aria-pressed', shown.old ? 'true' : 'false');
      swipeButton.setAttribute('aria-pressed', swipe.shown() ? 'true' : 'false');
      if (shown.old || value <= 0) {
        overlay.setOpacity(shown.old ? 1 : 0);
        current.setOpacity(shown.old ? 0 : 1);
        setClip(oldImage, 0, 0);
        setClip(newImage, 0, 0);
        return;
      }
      overlay.setOpacity(1);
      current.setOpacity(1);
      var area = page.map.getContainer().getBoundingClientRect();
      var line = area.left + area.width * value / 100;
      var oldRect = oldImage.getBoundingClientRect();
      var newRect = newImage.getBoundingClientRect();
      setClip(oldImage, 0, Math.max(0, oldRect.right - line));
      setClip(newImage, Math.max(0, Math.min(newRect.width, line - newRect.left)), 0);
    }

    function showOld(on) {
      if (!shown.overlay) return;
      shown.old = on;
      showVersions();
      page.announce(on ? 'The old picture (' + compare.title + ')' : 'The new picture');
    }

    function placeOld(entry, change) {
      if (shown.overlay) shown.overlay.remove();
      shown.overlay = null;
      shown.old = false;
      if (swipe.shown()) swipe.show(false);
      var old = change && change.old;
      versions.hidden = !old || !entry.picture;
      if (versions.hidden) return;
      shown.overlay = L.imageOverlay(page.fileUrl(old.file), oldBounds(entry.picture, old), {
        className: 'atlas-old-picture', alt: 'The old version of ' + entry.label, opacity: 0
      }).addTo(page.map);
      shown.overlay.on('load', showVersions);
      showVersions();
    }

    // --- the list of changes ----------------------------------------------------

    function openScreen(change, changed) {
      dialog.close();
      var entry = page.entryById(change.id);
      if (!entry) return;
      var view = { grid: page.gridShown() ? '1' : '0' };
      if (changed && entry.picture) {
        var columns = page.geometry().gridColumns;
        if (page.onPicture(entry.picture, Math.floor(changed.screen / columns), changed.screen % columns))
          view.screen = changed.hex;
      }
      page.showEntry(entry, view);
      page.map.getContainer().focus();
    }

    function button(text, action) {
      var made = document.createElement('button');
      made.type = 'button';
      made.textContent = text;
      made.addEventListener('click', action);
      return made;
    }

    function fillChanges() {
      listBox.textContent = '';
      if (compare.changes.length === 0) {
        var none = document.createElement('p');
        none.textContent = 'Nothing differs from ' + compare.title + '.';
        listBox.appendChild(none);
        return;
      }
      compare.changes.forEach(function (change) {
        var section = document.createElement('section');
        section.setAttribute('data-change', change.id);
        var heading = document.createElement('h3');
        heading.textContent = changeLabel(change);
        section.appendChild(heading);
        if (change.presence === 'old') {
          section.appendChild(document.createTextNode('Removed: only in the old version.'));
        } else if (change.presence === 'new') {
          section.appendChild(button('Added: only in this version', function () { openScreen(change, null); }));
        } else {
          var lines = document.createElement('ul');
          change.screens.forEach(function (changed) {
            var line = document.createElement('li');
            var open = button('Screen ' + changed.hex + ': ' + screenText(changed),
              function () { openScreen(change, changed); });
            open.setAttribute('data-screen', changed.hex);
            open.className = 'change-' + changed.presence;
            line.appendChild(open);
            lines.appendChild(line);
          });
          section.appendChild(lines);
        }
        listBox.appendChild(section);
      });
    }

    function reset() {
      compare = page.atlas().compare;
      byId = {};
      if (compare) compare.changes.forEach(function (change) { byId[change.id] = change; });
      openButton.hidden = marksToggle.hidden = !compare;
      if (!compare) {
        versions.hidden = true;
        marks.clearLayers();
        return;
      }
      var count = compare.changes.length;
      openButton.textContent = 'Changes (' + count + ')';
      openButton.setAttribute('aria-label', count + ' changes since ' + compare.title + ': the list (C)');
      element('changes-title').textContent = 'What changed since ' + compare.title;
      fillChanges();
    }

    openButton.addEventListener('click', function () { dialog.showModal(); });
    marksBox.addEventListener('change', placeMarks);
    oldButton.addEventListener('click', function () { showOld(!shown.old); });
    swipeButton.addEventListener('click', function () { swipe.show(!swipe.shown()); showVersions(); });
    page.map.on('move zoom zoomend resize viewreset', showVersions);
    document.addEventListener('keydown', function (event) {
      var tag = event.target.tagName;
      if (!compare || tag === 'INPUT' && event.target.type !== 'checkbox' && event.target.type !== 'range' ||
          tag === 'SELECT' || event.ctrlKey || event.altKey || event.metaKey || dialog.open ||
          element('help').open)
        return;
      if (event.key === 'o' || event.key === 'O') showOld(!shown.old);
      else if (event.key === 'c' || event.key === 'C') dialog.showModal();
      else return;
      event.preventDefault();
    });
    reset();

    return {
      reset: reset,
      // Called as a picture is shown, before its view is set.
      showEntry: function (entry) {
        shown.entry = entry;
        shown.change = changeOf(entry);
        placeOld(entry, shown.change);
        placeMarks();
      },
      listNote: function (entry) {
        var change = changeOf(entry);
        if (!change) return '';
        if (change.presence === 'new') return ' \u2013 new';
        return ' \u2013 ' + screenWord(change.screens.length) + ' changed';
      },
      addDetailRows: function (found, rows) {
        var change = shown.change;
        if (!change) return rows;
        for (var i = 0; i < change.screens.length; ++i) {
          var changed = change.screens[i];
          if (changed.screen !== found.number) continue;
          var lines = changed.causes.map(function (cause) { return cause.text; });
          if (changed.presence !== 'both') lines = [PRESENCE_TEXT[changed.presence]];
          else lines.unshift(changed.pixels + ' pixels differ');
          rows.push(['Changed', lines]);
        }
        return rows;
      }
    };
  };
})(globalThis.Cartolux = globalThis.Cartolux || {});
