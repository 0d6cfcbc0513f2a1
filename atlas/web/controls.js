// The bar's controls: the list of pictures (and its filter), the menu on a
// phone, the whole map and 1 : 1, the screen typed, and the keys.
(function (C) {
  'use strict';

  var page = null;

  // The list, without what draws nothing when the filter says so (the entry
  // shown stays), and the count of what it lists.
  function fill() {
    var list = page.element('pictures');
    var state = page.state;
    list.textContent = '';
    var listed = 0;
    C.entries.listGroups(page.entries, C.layers.isOn('filter'), state.entry).forEach(function (group) {
      var optgroup = document.createElement('optgroup');
      optgroup.label = group.group;
      group.members.forEach(function (e) {
        var option = document.createElement('option');
        option.value = e.id;
        option.textContent = e.label + (e.picture ? '' : ' (nothing drawn)') +
          (page.comparison ? page.comparison.listNote(e) : '');
        optgroup.appendChild(option);
      });
      listed += group.members.length;
      list.appendChild(optgroup);
    });
    if (state.entry) list.value = state.entry.id;
    page.element('count').textContent = C.entries.countText(listed, page.entries.length);
  }

  function openMenu(open) {
    page.element('bar').classList.toggle('menu-open', open);
    page.element('menu').setAttribute('aria-expanded', open ? 'true' : 'false');
  }

  function menuShown() { return page.element('bar').classList.contains('menu-open'); }

  // Once a map, a screen, a search result or the whole map is chosen: on a
  // phone or tablet the menu gives the map its place back, and the focus
  // goes to the map, where the user looks next.
  function chosen() {
    if (!page.narrow.matches) return;
    if (menuShown()) openMenu(false);
    page.map.getContainer().focus({ preventScroll: true });
  }

  // Esc in the menu: the search's results first, then the menu itself,
  // the focus back on its button.
  function menuKey(event) {
    if (event.key !== 'Escape') return;
    var results = page.element('search-results');
    if (!results.hidden) results.hidden = true;
    else if (menuShown()) {
      openMenu(false);
      page.element('menu').focus();
    } else return;
    event.preventDefault();
    event.stopPropagation();
  }

  function gotoScreen(event) {
    event.preventDefault();
    var picture = page.state.entry.picture;
    var text = page.element('screen').value.trim();
    var found = picture && C.view.screenCell(picture, text);
    if (!found) {
      C.details.notOnPicture(text);
      return;
    }
    C.view.goToCell(picture, found, { announce: true, open: true }, false);
    chosen();
  }

  // + and - (and the keys they share, unshifted) zoom one step: the map
  // library's own takes three with Shift, which + needs on most keyboards.
  var ZOOM_KEYS = { '+': 1, '=': 1, '-': -1, '_': -1 };

  // Before the map's own keys: + and - one step, arrows move a chosen
  // screen, Esc lets it go.
  function mapKey(event) {
    // A control over the map (the swipe's divider) keeps its own keys.
    if (event.target.getAttribute('role') === 'slider') return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    var map = page.map;
    if (ZOOM_KEYS[event.key]) map.setZoom(map.getZoom() + ZOOM_KEYS[event.key] * map.options.zoomDelta);
    else if (!page.state.selected) return;
    else if (C.view.STEPS[event.key]) C.view.moveSelection(event.key);
    else if (event.key === 'Escape') C.details.letGo();
    else return;
    event.preventDefault();
    event.stopPropagation();
  }

  // Keys that work anywhere but in a text field: a layer's key (G the grid),
  // Home whole map, 1 natural size, ? the keys, / search.
  function pageKey(event) {
    var tag = event.target.tagName;
    var help = page.element('help');
    var results = page.element('search-results');
    var search = page.element('search');
    if (tag === 'INPUT' && event.target.type !== 'checkbox' || tag === 'SELECT' || event.ctrlKey || event.altKey ||
        event.metaKey || help.open)
      return;
    var layer = C.layers.ofKey(event.key);
    if (event.key === 'Escape' && !results.hidden) { results.hidden = true; search.focus(); }
    else if (layer) C.layers.flip(layer);
    else if (event.key === 'Home') C.view.fitPicture();
    else if (event.key === '1') C.view.naturalSize();
    else if (event.key === '?') help.showModal();
    else if (event.key === '/') { search.focus(); search.select(); }
    else return;
    event.preventDefault();
  }

  function start(shared) { page = shared; }

  function listen() {
    var list = page.element('pictures');
    list.addEventListener('change', function () {
      C.view.showEntry(C.view.entryById(list.value), { grid: C.layers.isOn('grid') ? '1' : '0' });
      chosen();
    });
    page.element('menu').addEventListener('click', function () { openMenu(!menuShown()); });
    page.element('bar').addEventListener('keydown', menuKey);
    page.element('fit').addEventListener('click', function () { C.view.fitPicture(); chosen(); });
    page.element('actual').addEventListener('click', function () { C.view.naturalSize(); chosen(); });
    page.element('help-open').addEventListener('click', function () { page.element('help').showModal(); });
    page.element('goto').addEventListener('submit', gotoScreen);
  }

  function listenToKeys() {
    page.map.getContainer().addEventListener('keydown', mapKey, true);
    document.addEventListener('keydown', pageKey);
  }

  C.list = { show: function () { fill(); }, fill: fill };
  C.controls = { start: start, listen: listen, listenToKeys: listenToKeys, chosen: chosen };
})(globalThis.Cartolux = globalThis.Cartolux || {});
