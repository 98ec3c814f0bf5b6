  /* ==================== view: in-game embed ==================== */

  // The career panel over the game, by keyboard and by gamepad.
  var INGAME_KEY_LABELS = { grave: 'Phím ~', f8: 'F8', insert: 'Insert', home: 'Home' };
  var PAD = { threshold: 0.55, deadZone: 0.2, period: 20, firstRepeat: 380, repeat: 110, scrollStep: 18, dirScroll: 90 };
  var PAD_BUTTONS = [['a', 0], ['b', 1], ['y', 3], ['lb', 4], ['rb', 5], ['up', 12], ['down', 13], ['left', 14], ['right', 15]];
  var PAD_DIRECTIONS = { up: true, down: true, left: true, right: true };
  var PAD_SEARCH_KEYS = { up: 'ArrowUp', down: 'ArrowDown', a: 'Enter', b: 'Escape' };
  var PAD_TARGETS = 'button:not([disabled]), select:not([disabled]), input:not([disabled]), tr.is-clickable, details > summary';
  var ingame = { padOn: false, armed: false, held: {}, closeOnRelease: false, timer: null };

  function isIngame() { return state.embed === 'ingame'; }

  function closeIngame() { api.call('overlay_close').catch(function () {}); }

  function buildIngameBar() {
    if ($('ingame-bar')) return;
    var brand = el('div', { className: 'ingame-brand' }, [el('img', { src: 'img/logo.png', width: '26', height: '26', alt: '' }),
      el('div', { className: 'ingame-brand-text' }, [el('strong', { className: 'ingame-brand-word', textContent: 'VANTORA' }),
        el('span', { className: 'ingame-brand-sub', textContent: 'Thống kê Career Mode' })])]);
    var back = el('button', { type: 'button', id: 'ingame-back', className: 'btn ingame-back', onClick: closeIngame },
      [el('span', { textContent: 'Quay lại game' }), el('span', { id: 'ingame-keys', className: 'ingame-keys' })]);
    document.body.insertBefore(el('header', { id: 'ingame-bar', className: 'ingame-bar' },
      [brand, el('div', { id: 'ingame-search-host', className: 'ingame-search-host' }), back]), document.body.firstChild);
    var hints = [['LB / RB', 'đổi mục'], ['A', 'chọn'], ['B', 'quay lại'], ['Y', 'tìm kiếm'], ['Cần phải', 'cuộn']];
    document.body.appendChild(el('footer', { id: 'ingame-pad-help', className: 'ingame-pad-help', hidden: true }, hints.map(function (h) {
      return el('span', { className: 'ingame-hint' }, [el('kbd', { className: 'ingame-cap', textContent: h[0] }), el('span', { textContent: h[1] })]);
    })));
  }

  // The back button's keys: "B" while a pad is seen, else the hot key's label and "Esc".
  function updateIngameKeys() {
    var keys = $('ingame-keys');
    if (!keys) return;
    clearNode(keys);
    var caps = ['B'];
    if (!ingame.padOn) {
      var key = state.settings.overlay_key;
      var label = Object.prototype.hasOwnProperty.call(INGAME_KEY_LABELS, key) ? INGAME_KEY_LABELS[key] : null;
      caps = label ? [label, 'Esc'] : ['Esc'];
    }
    caps.forEach(function (c) { keys.appendChild(el('kbd', { className: 'ingame-cap', textContent: c })); });
    var help = $('ingame-pad-help');
    if (help) help.hidden = !ingame.padOn;
    document.documentElement.classList.toggle('has-pad-help', ingame.padOn);
  }

  function onIngameShown() {
    ingame.armed = false;
    ingame.closeOnRelease = false;
    ingame.held = {};
    if (!state.initialized) return;
    if (!state.savesLoading && !state.analysisLoading) loadSaves(state.selectedSavePath);
    loadSettings().then(function () {
      applyTheme('dark');
      updateIngameKeys();
    });
  }

  // Escape closes the panel unless the player dialog or a drop-down list has it.
  function onIngameKey(e) {
    if (!isIngame() || e.key !== 'Escape' || e.defaultPrevented) return false;
    var dialog = $('player-dialog');
    if ((dialog && dialog.open) || (e.target && e.target.tagName === 'SELECT')) return true;
    e.preventDefault();
    closeIngame();
    return true;
  }

  function startIngame() {
    buildIngameBar();
    api.listen('ingame-shown', onIngameShown).catch(function () {});
    if (!ingame.timer) {
      ingame.timer = setInterval(function () {
        try {
          padPoll();
        } catch (err) { /* the next poll runs */ }
      }, PAD.period);
      document.addEventListener('pointermove', function (e) {
        if (e.movementX || e.movementY) document.documentElement.classList.remove('is-pad');
      });
    }
  }

  function readPads() {
    var list = navigator.getGamepads ? navigator.getGamepads() : [];
    return Array.prototype.filter.call(list || [], function (p) { return p && p.connected !== false; });
  }

  // Logical buttons down, whether any button of any pad is pressed, and the scroll value.
  function padSnapshot(pads) {
    var snap = { down: {}, any: false, scroll: 0 };
    pads.forEach(function (p) {
      var buttons = p.buttons || [], axes = p.axes || [];
      var pressed = function (i) { var b = buttons[i]; return !!b && (typeof b === 'object' ? !!b.pressed : b > 0.5); };
      for (var i = 0; i < buttons.length; i++) if (pressed(i)) snap.any = true;
      PAD_BUTTONS.forEach(function (b) { if (pressed(b[1])) snap.down[b[0]] = true; });
      if (axes[1] < -PAD.threshold) snap.down.up = true;
      if (axes[1] > PAD.threshold) snap.down.down = true;
      if (axes[0] < -PAD.threshold) snap.down.left = true;
      if (axes[0] > PAD.threshold) snap.down.right = true;
      var r = typeof axes[3] === 'number' ? axes[3] : 0;
      snap.scroll = Math.abs(r) > PAD.deadZone ? r : 0;
    });
    return snap;
  }

  function padPoll() {
    var pads = readPads();
    if ((pads.length > 0) !== ingame.padOn) {
      ingame.padOn = pads.length > 0;
      updateIngameKeys();
    }
    var snap = padSnapshot(pads);
    if (!ingame.armed) {
      // The panel opens on a held combination: nothing counts until every button is up.
      if (!snap.any) ingame.armed = true;
      return;
    }
    if (!document.hasFocus()) {
      ingame.held = {};
      return;
    }
    if (snap.scroll) padScroll(snap.scroll * PAD.scrollStep);
    var now = performance.now();
    Object.keys(snap.down).forEach(function (name) {
      var due = ingame.held[name];
      if (due === undefined) {
        ingame.held[name] = now + PAD.firstRepeat;
        padPress(name);
      } else if (PAD_DIRECTIONS[name] && now >= due) {
        ingame.held[name] = now + PAD.repeat;
        padPress(name);
      }
    });
    Object.keys(ingame.held).forEach(function (name) { if (!snap.down[name]) delete ingame.held[name]; });
    if (ingame.closeOnRelease && !snap.any) {
      ingame.closeOnRelease = false;
      closeIngame();
    }
  }

  function padDialog() {
    var d = $('player-dialog');
    return d && d.open ? d : null;
  }

  function padPress(name) {
    var box = state.careerSearch;
    var inSearch = !!box && document.activeElement === box.input;
    if (inSearch && !box.list.hidden && PAD_SEARCH_KEYS[name]) {
      box.input.dispatchEvent(new KeyboardEvent('keydown', { key: PAD_SEARCH_KEYS[name], bubbles: true, cancelable: true }));
    } else if (PAD_DIRECTIONS[name]) padMove(name);
    else if (name === 'lb' || name === 'rb') padTab(name === 'lb' ? -1 : 1);
    else if (name === 'y') padSearch();
    else if (name === 'a') padActivate();
    else if (name === 'b') {
      if (padDialog()) padDialog().close();
      else if (inSearch) box.input.blur();
      else ingame.closeOnRelease = true;
    }
  }

  function padTargets() {
    var dialog = padDialog();
    return Array.prototype.filter.call((dialog || document).querySelectorAll(PAD_TARGETS), function (n) {
      if (n.closest('#sidebar') || n.closest('[hidden]') || (!dialog && n.closest('dialog'))) return false;
      return n.getClientRects().length > 0 && getComputedStyle(n).visibility !== 'hidden';
    });
  }

  function padCurrent() {
    var a = document.activeElement, dialog = padDialog();
    if (!a || a === document.body || a === document.documentElement || a === dialog) return null;
    return (dialog || document).contains(a) ? a : null;
  }

  function selectedCareerTab() { return document.querySelector('.career-tab[aria-selected="true"]'); }

  function padFocus(node) {
    if (node.tagName === 'TR' && !node.hasAttribute('tabindex')) node.setAttribute('tabindex', '-1');
    document.documentElement.classList.add('is-pad');
    Array.prototype.forEach.call(document.querySelectorAll('.pad-focus'), function (n) { if (n !== node) n.classList.remove('pad-focus'); });
    node.classList.add('pad-focus');
    node.addEventListener('blur', function off() {
      node.classList.remove('pad-focus');
      node.removeEventListener('blur', off);
    });
    try {
      node.focus({ preventScroll: true });
    } catch (err) {
      node.focus();
    }
    if (node.scrollIntoView) node.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  // Runs an action that may rebuild the view and puts the focus back where it was.
  function keepPadFocus(target, action) {
    var id = target.id, tag = target.tagName, pos = padTargets().indexOf(target);
    action();
    setTimeout(function () {
      if (padCurrent()) return;
      var node = id ? $(id) : null;
      if (!node) {
        var t = padTargets()[pos];
        node = t && t.tagName === tag ? t : selectedCareerTab();
      }
      if (node) padFocus(node);
    }, 0);
  }

  function chooseOption(select, index) {
    keepPadFocus(select, function () {
      select.selectedIndex = index;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
  }

  // The nearest target in the direction: main distance plus twice the cross distance.
  function padMove(dir) {
    var targets = padTargets(), cur = padCurrent();
    if (!cur) {
      var first = padDialog() ? targets[0] : selectedCareerTab() || targets[0];
      if (first) padFocus(first);
      return;
    }
    var horizontal = dir === 'left' || dir === 'right';
    if (cur.tagName === 'SELECT' && horizontal) {
      var i = cur.selectedIndex + (dir === 'left' ? -1 : 1);
      if (i >= 0 && i < cur.options.length) chooseOption(cur, i);
      return;
    }
    var r = cur.getBoundingClientRect(), cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    var best = null, bestScore = Infinity;
    targets.forEach(function (t) {
      if (t === cur) return;
      var b = t.getBoundingClientRect();
      var x = Math.min(Math.max(cx, b.left), b.right);
      var dx = (horizontal ? b.left + b.width / 2 : x) - cx, dy = b.top + b.height / 2 - cy;
      var main = dir === 'up' ? -dy : dir === 'down' ? dy : dir === 'left' ? -dx : dx;
      var cross = horizontal ? Math.abs(dy) : Math.abs(dx);
      if (main < 4 || (horizontal && cross > 24)) return;
      if (main + 2 * cross < bestScore) {
        best = t;
        bestScore = main + 2 * cross;
      }
    });
    if (best) padFocus(best);
    else if (!horizontal) padScroll(dir === 'up' ? -PAD.dirScroll : PAD.dirScroll);
  }

  function padActivate() {
    var cur = padCurrent();
    if (!cur) padMove('down');
    else if (cur.tagName === 'SELECT') {
      if (cur.options.length) chooseOption(cur, (cur.selectedIndex + 1) % cur.options.length);
    } else if (cur.tagName === 'INPUT') padSearch();
    else keepPadFocus(cur, function () { cur.click(); });
  }

  function padTab(step) {
    if (padDialog()) return;
    var order = state.careerTabOrder, target = null;
    if (order && order.length) {
      var i = Math.max(order.indexOf(state.careerSubtab), 0);
      var id = order[(i + step + order.length) % order.length];
      selectCareerTab(id);
      renderCareerView();
      target = $('subtab-' + id);
    } else {
      var tabs = Array.prototype.slice.call(document.querySelectorAll('#career-body .career-tab'));
      if (!tabs.length) return;
      var j = Math.max(tabs.indexOf(selectedCareerTab()), 0);
      var next = tabs[(j + step + tabs.length) % tabs.length];
      next.click();
      target = $(next.id);
    }
    if (target) padFocus(target);
  }

  function padScroll(amount) {
    var dialog = padDialog(), a = document.activeElement, box;
    if (dialog) box = dialog.querySelector('.table-scroll') || $('player-dialog-body');
    else box = (a && a.closest && a.closest('.table-scroll')) || document.querySelector('#view-career .table-scroll');
    if (box && box.scrollHeight - box.clientHeight > 2) {
      var before = box.scrollTop;
      box.scrollTop = before + amount;
      if (box.scrollTop !== before) return;
    }
    var main = $('main-content');
    if (!dialog && main) main.scrollTop += amount;
  }

  function padSearch() {
    if (!focusCareerSearch()) return;
    var input = state.careerSearch.input, vk = navigator.virtualKeyboard;
    if (!vk || typeof vk.show !== 'function') return;
    try {
      input.virtualKeyboardPolicy = 'manual';
      vk.show();
      input.addEventListener('blur', function off() {
        input.removeEventListener('blur', off);
        input.virtualKeyboardPolicy = '';
      });
    } catch (err) { /* the box is focused without the on-screen keyboard */ }
  }
