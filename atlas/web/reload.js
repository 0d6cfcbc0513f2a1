// Follows the atlas on the disk while cartolux-cli atlas --watch writes it
// again after each save of the export: polls generation.js, which each run
// writes last, and when it names another atlas loads the new quest.js and
// has the page show it in the same view. An atlas written without --watch
// is never polled; once the watch ends (generation.js says so) or stops
// answering, the polls slow down and stop. A page opened from the disk may
// not fetch files, so each look is a script loaded anew.
(function () {
  'use strict';

  var POLL_MS = 1000;
  var SLOWEST_MS = 10000;
  // Looks that find the same atlas before the polls slow down.
  var QUIET_LOOKS = 60;
  // Looks in a row that find no generation.js before the polls stop.
  var MISSED_LOOKS = 8;
  var known = window.cartoluxGeneration;
  var unchanged = 0;
  var missed = 0;

  function watched() { return window.cartoluxWatched === true; }

  function load(file, done, failed) {
    var script = document.createElement('script');
    script.src = file + '?t=' + Date.now();
    script.onload = function () { script.remove(); done(); };
    script.onerror = function () { script.remove(); failed(); };
    document.head.appendChild(script);
  }

  function later() {
    var wait = unchanged > QUIET_LOOKS ? Math.min(SLOWEST_MS, POLL_MS * (unchanged - QUIET_LOOKS)) : POLL_MS;
    window.setTimeout(look, wait);
  }

  // Missing for a moment while the folder is being replaced: look again a
  // little later, and give up when it stays missing.
  function failed() {
    missed += 1;
    if (missed < MISSED_LOOKS) window.setTimeout(look, Math.min(SLOWEST_MS, POLL_MS * Math.pow(2, missed)));
  }

  function look() {
    // Each generation.js says anew whether the watch still runs.
    window.cartoluxWatched = undefined;
    load('generation.js', function () {
      missed = 0;
      var now = window.cartoluxGeneration;
      if (now === known) {
        unchanged += 1;
        if (watched()) later();
        return;
      }
      load('quest.js', function () {
        known = now;
        unchanged = 0;
        if (window.Cartolux && window.Cartolux.reloadAtlas) window.Cartolux.reloadAtlas(window.cartoluxAtlas, now);
        else window.location.reload();
        if (watched()) later();
      }, failed);
    }, failed);
  }

  if (watched()) later();
})();
