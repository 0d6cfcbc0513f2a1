// Follows the atlas on the disk: polls generation.js, which each run of
// cartolux-cli atlas writes last, and when it names another atlas loads the
// new quest.js and has the page show it in the same view. A page opened
// from the disk may not fetch files, so each look is a script loaded anew.
(function () {
  'use strict';

  var POLL_MS = 1000;
  var known = window.cartoluxGeneration;

  function load(file, done, failed) {
    var script = document.createElement('script');
    script.src = file + '?t=' + Date.now();
    script.onload = function () { script.remove(); done(); };
    // Missing for a moment while the folder is being replaced: look again later.
    script.onerror = function () { script.remove(); failed(); };
    document.head.appendChild(script);
  }

  function later() { window.setTimeout(look, POLL_MS); }

  function look() {
    load('generation.js', function () {
      var now = window.cartoluxGeneration;
      if (known === undefined || now === known) {
        known = now;
        later();
        return;
      }
      load('quest.js', function () {
        known = now;
        if (window.Cartolux && window.Cartolux.reloadAtlas) window.Cartolux.reloadAtlas(window.cartoluxAtlas, now);
        else window.location.reload();
        later();
      }, later);
    }, later);
  }

  later();
})();
