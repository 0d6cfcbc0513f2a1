// The swipe's divider: a line over the map, the old picture left of it and
// the new one right, that the user drags (a mouse, a pen or a finger) or
// moves with the arrow keys, Page Up and Down, Home and End. compare.js
// makes it and places the pictures by its value, a share of the map's
// width from 0 to 100.
(function (C) {
  'use strict';

  var STEP = 2;
  var PAGE_STEP = 10;
  var KEY_STEPS = { ArrowLeft: -STEP, ArrowDown: -STEP, ArrowRight: STEP, ArrowUp: STEP, PageDown: -PAGE_STEP,
    PageUp: PAGE_STEP };

  // The value after `key` from `value`, or null for a key the divider leaves alone.
  function keyValue(key, value) {
    if (key === 'Home') return 0;
    if (key === 'End') return 100;
    if (KEY_STEPS[key] === undefined) return null;
    return Math.max(0, Math.min(100, value + KEY_STEPS[key]));
  }

  // The divider in `container` (the map's), calling `moved(value)` as it moves.
  C.swipeDivider = function (container, moved) {
    var value = 0;
    var divider = document.createElement('div');
    divider.id = 'swipe-divider';
    divider.tabIndex = 0;
    divider.hidden = true;
    divider.setAttribute('role', 'slider');
    divider.setAttribute('aria-label', 'Swipe to the old');
    divider.setAttribute('aria-valuemin', '0');
    divider.setAttribute('aria-valuemax', '100');
    divider.setAttribute('aria-orientation', 'horizontal');
    var handle = document.createElement('span');
    handle.className = 'swipe-handle';
    handle.setAttribute('aria-hidden', 'true');
    handle.textContent = '\u2039 \u203a';
    divider.appendChild(handle);
    container.appendChild(divider);

    function set(next) {
      value = Math.max(0, Math.min(100, Math.round(next)));
      divider.style.left = value + '%';
      divider.setAttribute('aria-valuenow', String(value));
      divider.setAttribute('aria-valuetext', 'the old picture on the left ' + value + ' % of the map');
      moved(value);
    }

    function fromPointer(event) {
      var area = container.getBoundingClientRect();
      set((event.clientX - area.left) / area.width * 100);
    }

    // The map must not pan under a drag of the divider, nor take its keys.
    L.DomEvent.disableClickPropagation(divider);
    L.DomEvent.on(divider, 'mousedown touchstart dblclick wheel', L.DomEvent.stopPropagation);
    divider.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      event.stopPropagation();
      divider.setPointerCapture(event.pointerId);
      divider.focus({ preventScroll: true });
    });
    divider.addEventListener('pointermove', function (event) {
      if (divider.hasPointerCapture(event.pointerId)) fromPointer(event);
    });
    divider.addEventListener('keydown', function (event) {
      var next = keyValue(event.key, value);
      if (next === null) return;
      event.preventDefault();
      event.stopPropagation();
      set(next);
    });

    return {
      element: divider,
      value: function () { return divider.hidden ? 0 : value; },
      shown: function () { return !divider.hidden; },
      // Shown at the map's middle (and focused), or hidden and at 0.
      show: function (on) {
        divider.hidden = !on;
        set(on ? 50 : 0);
        if (on) divider.focus({ preventScroll: true });
      }
    };
  };

  C.swipe = { keyValue: keyValue };
})(globalThis.Cartolux = globalThis.Cartolux || {});
