/* The controller of the main page. It publishes nothing.

   Layout of this file:
   - foundation: constants, the one state record, element, format and component helpers;
   - shell: navigation, sidebar, theme;
   - one block per view (play, pack dialog, settings, update, career), each with its load
     functions (backend calls), its build functions (state to nodes) and its event handlers;
   - the controller's three tables: REGIONS (region to render function), EVENTS (backend event
     to handler) and CAREER_TABS (career sub-tab to panel builder);
   - start-up.
   Handlers change the state and call render(region); a region's build function rebuilds its
   host from the state alone. Backend text is always inserted as text, never as markup. */
(function () {
  'use strict';

  var api = window.VNKApi;
  var icons = window.VNKIcons;

  /* ==================== foundation ==================== */

  // ---- constants ----
  var GIB = 1073741824;
  var MIB = 1048576;
  var PROGRESS_DOM_INTERVAL_MS = 100;
  var SITE_ROOT = 'https://@VNK_SITE_HOST@';
  var SITE_HOST = '@VNK_SITE_HOST@';
  var NO_CONNECTION = 'Không tìm thấy kết nối ứng dụng.';
  var UNKNOWN_ERROR = 'Đã xảy ra lỗi không xác định.';
  var TABS = ['play', 'career', 'settings'];
  var POS_MAP = ['GK', 'SW', 'RWB', 'RB', 'RCB', 'CB', 'LCB', 'LB', 'LWB', 'RDM', 'CDM', 'LDM', 'RM', 'RCM', 'CM',
    'LCM', 'LM', 'RAM', 'CAM', 'LAM', 'RF', 'CF', 'LF', 'RW', 'RS', 'ST', 'LS', 'LW'];
  var GROWTH_LABELS = {
    overall: 'Tổng quát (OVR)', acceleration: 'Tăng tốc', sprintspeed: 'Tốc độ chạy', finishing: 'Dứt điểm',
    shotpower: 'Lực sút', longshots: 'Sút xa', volleys: 'Vô-lê', penalties: 'Phạt đền', positioning: 'Chọn vị trí',
    shortpassing: 'Chuyền ngắn', longpassing: 'Chuyền dài', vision: 'Tầm nhìn', crossing: 'Tạt bóng',
    freekickaccuracy: 'Đá phạt', curve: 'Độ xoáy', gkdiving: 'Đổ người TM', gkhandling: 'Bắt bóng TM',
    gkkicking: 'Phát bóng TM', dribbling: 'Rê bóng', ballcontrol: 'Khống chế bóng', agility: 'Nhanh nhẹn',
    balance: 'Thăng bằng', reactions: 'Phản ứng', composure: 'Bình tĩnh', interceptions: 'Cắt bóng',
    defensiveawareness: 'Kèm người', standingtackle: 'Xoạc đứng', slidingtackle: 'Xoạc bóng',
    headingaccuracy: 'Đánh đầu', jumping: 'Bật nhảy', stamina: 'Thể lực', strength: 'Sức mạnh',
    aggression: 'Quyết liệt', gkpositioning: 'Vị trí TM', gkreflexes: 'Phản xạ TM'
  };

  // ---- the shared state record ----
  var state = {
    activeTab: 'play',
    themeOverride: null,
    initialized: false,
    packInfo: null,
    packs: [],
    packLoading: true,
    packError: null,
    launching: false,
    launchSteps: [],
    launchResult: null,
    launchError: null,
    playNotice: null,
    reportLoading: false,
    reportResult: null,
    reportError: null,
    addMenuOpen: false,
    importBusy: false,
    modal: null,
    modalPrevFocus: null,
    progressUi: null,
    progressTimer: null,
    lastProgressDomAt: 0,
    settings: {
      default_mode: 'le', theme: 'system', watch_saves: true, overlay: true, overlay_key: 'grave',
      overlay_pad: 'view_menu', minimize_to_tray_on_launch: false, settings_dir: null, le_choice: 'auto',
      le_custom_dir: null
    },
    settingsLoaded: false,
    settingsError: null,
    liveEditors: [],
    leLoading: false,
    leRescanning: false,
    leActionBusy: false,
    leError: null,
    leSyncSeq: 0,
    settingsSeq: 0,
    saveToastTimer: null,
    saves: [],
    savesLoading: false,
    savesError: null,
    selectedSavePath: '',
    analysis: null,
    analysisLoading: false,
    analysisError: null,
    analyzeSeq: 0,
    analyzedPath: '',
    careerSubtab: 'overview',
    careerScope: 'club',
    selectedLeagueId: null,
    selectedStandingCompId: null,
    leagueOverride: null,
    scorerScope: 'world',
    statsBoard: 'goals',
    statsCompId: 'europe',
    awardScope: 'ballon_dor',
    formulaOpen: false,
    myTeamCompId: 'all',
    selectedHistoryPlayerId: null,
    disciplineFilter: 'all',
    posFilter: 'all',
    prospectScope: 'generated',
    prospectSource: 'all',
    coeffScope: 'club',
    saveChangedInfo: null,
    autoRefreshedAt: null,
    appVersion: '0.1.0',
    updateChecking: false,
    updateChecked: false,
    updateInfo: null,
    updateError: null,
    updatingApp: false,
    updateInstallError: null,
    updateMockDone: false,
    updateMockNote: '',
    updateProgress: { downloaded: 0, total: null },
    updateProgressUi: null,
    updateProgressTimer: null,
    lastUpdateProgressDomAt: 0,
    dragActive: false
  };

  // ---- element helpers ----
  function $(id) { return document.getElementById(id); }

  function appendChildren(node, children) {
    if (children === undefined || children === null || children === false) return;
    if (!Array.isArray(children)) children = [children];
    children.forEach(function (child) {
      if (child === undefined || child === null || child === false) return;
      if (Array.isArray(child)) { appendChildren(node, child); return; }
      if (typeof child === 'string' || typeof child === 'number') node.appendChild(document.createTextNode(String(child)));
      else node.appendChild(child);
    });
  }

  // Builds an element. Text goes in as text; attribute names are the caller's literals.
  function el(tag, attrs, children) {
    var node = document.createElement(tag);
    if (attrs) {
      Object.keys(attrs).forEach(function (key) {
        var value = attrs[key];
        if (value === undefined || value === null || value === false) return;
        if (key === 'className') node.className = String(value);
        else if (key === 'textContent') node.textContent = String(value);
        else if (key === 'onClick') node.addEventListener('click', value);
        else if (value === true) node.setAttribute(key, '');
        else node.setAttribute(key, String(value));
      });
    }
    appendChildren(node, children);
    return node;
  }

  function clearNode(node) {
    while (node && node.firstChild) node.removeChild(node.firstChild);
  }

  function icon(name, className) { return icons ? icons.create(name, className) : el('span'); }

  // Rebuilds a region from the state and gives the focus back to the element with the same id.
  function renderRegion(host, build) {
    if (!host) return;
    var active = document.activeElement;
    var focusId = active && active.id && host.contains(active) ? active.id : null;
    clearNode(host);
    build(host);
    if (focusId) {
      var again = document.getElementById(focusId);
      if (again && !again.disabled && host.contains(again)) again.focus({ preventScroll: true });
    }
  }

  // ---- number, date and size formatting ----
  var intFormat = new Intl.NumberFormat('vi-VN', { maximumFractionDigits: 0 });
  var coeffFormat = new Intl.NumberFormat('vi-VN', { maximumFractionDigits: 3 });
  var oneDecimal = new Intl.NumberFormat('vi-VN', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

  function formatInt(n) {
    var v = Number(n);
    return typeof n === 'number' || (typeof n === 'string' && n.trim() !== '') ? (isFinite(v) ? intFormat.format(v) : '0') : '0';
  }
  function pad2(x) { var s = String(x); return s.length < 2 ? '0' + s : s; }
  function formatHHMM(date) { return pad2(date.getHours()) + ':' + pad2(date.getMinutes()); }

  function formatRelativeTime(isoStr, modifiedMs) {
    var t = typeof modifiedMs === 'number' && isFinite(modifiedMs) && modifiedMs > 0 ? modifiedMs : Date.parse(isoStr);
    if (!isFinite(t)) return 'Chưa rõ thời gian';
    var m = Math.floor((Date.now() - t) / 60000);
    if (m < 1) return 'vừa xong';
    if (m < 60) return m + ' phút trước';
    var h = Math.floor(m / 60);
    if (h < 24) return h + ' giờ trước';
    var d = Math.floor(h / 24);
    if (d < 30) return d + ' ngày trước';
    var date = new Date(t);
    return pad2(date.getDate()) + '/' + pad2(date.getMonth() + 1) + '/' + date.getFullYear() + ' ' + formatHHMM(date);
  }

  function formatCoeffValue(val) {
    var v = Number(val);
    if (val === null || val === undefined || !isFinite(v) || v === 0) return '0';
    return coeffFormat.format(v);
  }

  function formatGameName(code) {
    if (code === 'FC27') return 'FC 27';
    if (code === 'FC26') return 'FC 26';
    return code ? String(code) : 'EA FC';
  }

  function posName(code) {
    if (code === null || code === undefined) return '—';
    var n = Number(code);
    if (Number.isInteger(n) && n >= 0 && n <= 27) return POS_MAP[n];
    return String(code);
  }

  function posGroup(code) {
    var n = Number(code);
    if (code === null || code === undefined || code === '' || !Number.isInteger(n)) return 'other';
    if (n === 0) return 'gk';
    if (n >= 1 && n <= 8) return 'def';
    if (n >= 9 && n <= 19) return 'mid';
    if (n >= 20 && n <= 27) return 'att';
    return 'other';
  }

  function dateParts(s) {
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(s || ''));
    return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : null;
  }

  function calcAge(birthDateStr) {
    var b = dateParts(birthDateStr);
    if (!b || b[0] < 1900 || b[0] > 2100) return null;
    var career = state.analysis && state.analysis.career;
    var ref = career ? dateParts(career.date) : null;
    if (!ref) {
      var now = new Date();
      ref = [now.getFullYear(), now.getMonth() + 1, now.getDate()];
    }
    var age = ref[0] - b[0];
    if (ref[1] < b[1] || (ref[1] === b[1] && ref[2] < b[2])) age -= 1;
    return age < 0 ? null : age;
  }

  function formatDateVN(s) {
    var p = dateParts(s);
    return p ? pad2(p[2]) + '/' + pad2(p[1]) + '/' + p[0] : s;
  }
  var formatBirthVN = formatDateVN;
  function formatDateShortVN(s) {
    var p = dateParts(s);
    return p ? pad2(p[2]) + '/' + pad2(p[1]) + '/' + String(p[0]).slice(-2) : s;
  }

  function numberOrNull(val) {
    if (val === null || val === undefined || val === '') return null;
    var v = Number(val);
    return isFinite(v) ? v : null;
  }
  function formatRating(val) { var v = numberOrNull(val); return v === null ? '—' : v.toFixed(2); }
  function formatPoints(val) { var v = numberOrNull(val); return v === null ? '—' : v.toFixed(1); }

  function normalizeLevel(lvl) {
    var l = String(lvl || '').toLowerCase();
    return ['error', 'warn', 'ok', 'done', 'skipped'].indexOf(l) >= 0 ? l : 'ok';
  }

  function formatGBNum1(bytes) { return oneDecimal.format(Math.max(0, Number(bytes) / GIB || 0)); }
  function formatGB1(bytes) { return formatGBNum1(bytes) + ' GB'; }
  function formatMB1(bytes) { return oneDecimal.format(Math.max(0, Number(bytes) / MIB || 0)) + ' MB'; }
  function formatSpeedMB(bps) { return oneDecimal.format(Math.max(0, Number(bps) / MIB || 0)) + ' MB/s'; }

  function formatEta(seconds) {
    var s = Math.max(0, Math.ceil(Number(seconds) || 0));
    if (s < 5) return 'Còn vài giây';
    if (s < 60) return 'Còn khoảng ' + s + ' giây';
    var m = Math.floor(s / 60);
    var r = s % 60;
    if (m < 10 && r > 0) return 'Còn khoảng ' + m + ' phút ' + r + ' giây';
    if (m < 60) return 'Còn khoảng ' + Math.ceil(s / 60) + ' phút';
    var h = Math.floor(m / 60);
    var q = m % 60;
    return q === 0 ? 'Còn khoảng ' + h + ' giờ' : 'Còn khoảng ' + h + ' giờ ' + q + ' phút';
  }

  // ---- path and text helpers ----
  function joinWinPath(parent, child) {
    var p = String(parent || '').replace(/[\\/]+$/, '');
    var c = String(child || '').replace(/^[\\/]+/, '');
    if (!p) return c;
    if (!c) return String(parent);
    return p + '\\' + c;
  }

  function baseName(p) {
    var parts = String(p || '').split(/[\\/]/).filter(Boolean);
    return parts.length ? parts[parts.length - 1] : String(p || '');
  }

  function shortenPath(rawPath, maxLen) {
    if (maxLen === undefined) maxLen = 56;
    var path = String(rawPath || '').trim();
    if (!path || path.length <= maxLen) return path;
    var sep = path.indexOf('\\') >= 0 ? '\\' : '/';
    var parts = path.split(/[\\/]/).filter(Boolean);
    if (parts.length <= 2) return path;
    var first = parts[0];
    var tail = parts.slice(-2).join(sep);
    var tried = first + sep + '…' + sep + tail;
    if (tried.length <= maxLen) return tried;
    var last = parts[parts.length - 1];
    var k = Math.max(12, maxLen - first.length - 5);
    if (last.length > k) last = '…' + last.slice(last.length - k);
    return first + sep + '…' + sep + last;
  }

  function blankToNull(v) { return typeof v === 'string' && v.trim() ? v.trim() : null; }

  function errorMessage(err, fallback) {
    var text = blankToNull(err);
    if (!text && err && typeof err === 'object') text = blankToNull(err.message) || blankToNull(err.error);
    return text || blankToNull(fallback) || UNKNOWN_ERROR;
  }

  function formatLeVersion(ver) {
    var v = String(ver || '').trim();
    if (!v) return '';
    return /^[vV]/.test(v) ? v : 'v' + v;
  }
  function formatLePlaySource(source) { return source === 'pack' ? 'của bản Mod' : 'bản riêng của bạn'; }
  function formatLeSettingSource(source) {
    if (source === 'pack') return 'Trong bản Mod';
    if (source === 'custom') return 'Thư mục bạn chọn';
    return 'Bản riêng tìm thấy';
  }
  function formatPackLabel(p) {
    var label = p && p.name ? String(p.name) : 'Bản Mod';
    if (p && p.game === 'FC26') label += ' (FC 26)';
    if (p && p.bundled === false) label += ' (kiểu cũ)';
    return label;
  }

  function getEffectiveLiveEditor() {
    var info = state.packInfo;
    if (info && Object.prototype.hasOwnProperty.call(info, 'live_editor')) return info.live_editor || null;
    if (info && info.pack && info.pack.has_live_editor) {
      return { dir: '', version: null, source: 'pack', supports_game: null, game_tu: null, reason: null };
    }
    return null;
  }

  function isPackBusy() { return !!(state.launching || state.importBusy); }

  // ---- component builders ----
  function buildBanner(kind, iconName, title, detail, actionBtn) {
    var text = el('div', { className: 'alert-text' }, [
      title ? el('strong', { textContent: title }) : null,
      detail ? el('div', { textContent: detail }) : null
    ]);
    return el('div', { className: 'alert-banner is-' + kind }, [
      el('div', { className: 'alert-body' }, [icon(iconName), text]),
      actionBtn || null
    ]);
  }

  function buildSegmented(ariaLabel, options, activeValue, onSelect, idPrefix) {
    return el('div', { className: 'segmented', role: 'group', 'aria-label': ariaLabel }, options.map(function (opt) {
      return el('button', {
        type: 'button',
        className: 'seg-btn',
        id: idPrefix ? idPrefix + '-' + opt.value : null,
        'aria-pressed': opt.value === activeValue ? 'true' : 'false',
        textContent: opt.label,
        onClick: function () { onSelect(opt.value); }
      });
    }));
  }

  function buildDataTable(columns, items, buildRow) {
    var head = el('tr', null, columns.map(function (col) {
      if (!col) return null;
      return el('th', { className: col.className || null, title: col.title || null, textContent: col.label || '' });
    }));
    var body = el('tbody', null, items.map(function (item, i) {
      var row = buildRow(item, i) || {};
      var tr = el('tr', { className: row.className || null }, row.cells || []);
      if (row.onClick) tr.addEventListener('click', row.onClick);
      return tr;
    }));
    return el('div', { className: 'table-scroll' }, el('table', { className: 'data-table' }, [el('thead', null, head), body]));
  }

  function buildStateBox(iconName, text, isError) {
    return el('div', { className: 'state-box' + (isError ? ' is-error' : '') }, [icon(iconName), el('p', { textContent: text })]);
  }

  function buildSkeleton() {
    return el('div', { className: 'card' }, [
      el('div', { className: 'skeleton-line', style: 'width: 40%' }),
      el('div', { className: 'skeleton-line mt-sm', style: 'width: 70%' }),
      el('div', { className: 'skeleton-box mt-md' })
    ]);
  }

  /* ==================== shell: navigation, sidebar, theme ==================== */

  function setActiveTab(tab) {
    if (TABS.indexOf(tab) < 0) tab = 'play';
    state.activeTab = tab;
    document.querySelectorAll('.nav-btn').forEach(function (btn) {
      if (btn.getAttribute('data-tab') === tab) btn.setAttribute('aria-current', 'page');
      else btn.removeAttribute('aria-current');
    });
    TABS.forEach(function (t) {
      var view = $('view-' + t);
      if (view) view.hidden = t !== tab;
    });
    var main = $('main-content');
    if (main) main.classList.toggle('is-play', tab === 'play');
    if (tab === 'career' && !state.saves.length && !state.savesLoading && !state.savesError) loadSaves();
    if (tab === 'settings' && state.initialized && !state.leLoading && !state.leRescanning && !state.leActionBusy) {
      loadLiveEditors(false);
    }
    if (tab === 'career') render('career');
    updateNavBadge();
  }

  function updateNavBadge() {
    var badge = $('nav-career-badge');
    if (badge) badge.hidden = !(state.saveChangedInfo && state.activeTab !== 'career');
  }

  function buildSidebarPack(line) {
    var info = state.packInfo;
    if (info && info.found && info.pack && info.pack.name) line.textContent = String(info.pack.name);
    else if (state.packLoading) line.textContent = 'Đang kiểm tra bản Mod…';
    else line.textContent = 'Trình chạy mod Vantora';
  }

  var darkQuery = window.matchMedia ? window.matchMedia('(prefers-color-scheme: dark)') : null;

  function applyTheme(preference) {
    var pref = state.themeOverride || preference || 'system';
    var resolved = pref === 'light' || pref === 'dark' ? pref : (darkQuery && darkQuery.matches ? 'dark' : 'light');
    document.documentElement.setAttribute('data-theme', resolved);
    document.documentElement.style.colorScheme = resolved;
  }

  function onSystemThemeChange() {
    if (!state.themeOverride && state.settings.theme === 'system') applyTheme('system');
  }

  /* ==================== view: play ==================== */

  function loadPackInfo() {
    state.packLoading = true;
    render('sidebarPack');
    var info = api.call('pack_info').then(function (p) {
      state.packInfo = p;
      state.packError = null;
    }, function (err) {
      state.packError = errorMessage(err, 'Không đọc được bản Mod.');
    });
    var list = api.call('list_packs').then(function (packs) {
      state.packs = Array.isArray(packs) ? packs : [];
    }, function () {});
    return Promise.all([info, list]).then(function () {
      state.packLoading = false;
      render('sidebarPack');
      render('play');
    });
  }

  function buildPlayView(host) {
    if (state.packLoading) { host.appendChild(buildSkeleton()); return; }
    if (state.packError) {
      host.appendChild(el('div', { className: 'card' }, buildStateBox('xCircle', state.packError, true)));
      return;
    }
    var info = state.packInfo;
    if (!info || !info.found || !info.pack) {
      host.appendChild(el('div', { className: 'card' }, buildStateBox('folderOpen', 'Chưa có bản Mod nào')));
      return;
    }
    host.appendChild(el('div', { className: 'card' }, [
      el('div', { className: 'card-head' }, [
        el('div', { className: 'card-title', textContent: formatPackLabel(info.pack) }),
        el('span', { className: 'badge', textContent: formatGameName(info.pack.game) })
      ]),
      el('div', { className: 'mono', textContent: shortenPath(info.pack.root) })
    ]));
  }

  function onLaunchStepEvent(step) {
    if (!step || typeof step !== 'object') return;
    var i = state.launchSteps.findIndex(function (s) { return s.id === step.id; });
    if (i >= 0) state.launchSteps[i] = step;
    else state.launchSteps.push(step);
  }

  function closeAddMenu() {
    if (!state.addMenuOpen) return;
    state.addMenuOpen = false;
    var menu = $('add-pack-menu');
    if (menu) menu.hidden = true;
  }

  function onDocumentClickForMenu(e) {
    if (!state.addMenuOpen) return;
    var wrap = $('add-pack-menu') && $('add-pack-menu').closest('.dropdown-wrap');
    if (wrap && !wrap.contains(e.target)) closeAddMenu();
  }

  function handleAddMenuKeydown(e) {
    if (e.key === 'Escape' && state.addMenuOpen) {
      closeAddMenu();
      var btn = $('btn-add-pack');
      if (btn) btn.focus();
      e.preventDefault();
    }
  }

  /* ==================== view: pack dialog and drops ==================== */

  function canClosePackModal() { return !(state.modal && state.modal.locked); }

  function closePackModal() {
    if (!state.modal || !canClosePackModal()) return;
    state.modal = null;
    $('pack-modal').hidden = true;
    document.body.classList.remove('modal-open');
    if (state.modalPrevFocus && state.modalPrevFocus.focus) state.modalPrevFocus.focus();
    state.modalPrevFocus = null;
  }

  function handlePackModalKeydown(e) {
    if (e.key === 'Escape') { e.preventDefault(); closePackModal(); }
  }

  function onPackModalBackdropClick(e) {
    if (e.target === $('pack-modal')) closePackModal();
  }

  function onImportProgress(payload) { state.importProgress = payload; }

  function setDropOverlay(on) {
    state.dragActive = on;
    var overlay = $('drag-drop-overlay');
    if (overlay) overlay.hidden = !on;
  }

  function onDragEnter() { setDropOverlay(true); }
  function onDragOver() { if (!state.dragActive) setDropOverlay(true); }
  function onDragLeave() { setDropOverlay(false); }
  function onDragDrop() { setDropOverlay(false); }

  /* ==================== view: settings ==================== */

  function loadSettings() {
    var seq = ++state.settingsSeq;
    return api.call('get_settings').then(function (s) {
      if (seq !== state.settingsSeq) return;
      if (s && typeof s === 'object') state.settings = Object.assign({}, state.settings, s);
      state.settingsLoaded = true;
      state.settingsError = null;
    }, function (err) {
      if (seq !== state.settingsSeq) return;
      state.settingsError = errorMessage(err, 'Không đọc được cài đặt.');
    }).then(function () {
      applyTheme(state.settings.theme);
      render('settings');
    });
  }

  function loadLiveEditors(rescan) {
    var seq = ++state.leSyncSeq;
    state.leLoading = true;
    return api.call('list_live_editors', { rescan: !!rescan }).then(function (list) {
      if (seq !== state.leSyncSeq) return;
      state.liveEditors = Array.isArray(list) ? list : [];
      state.leError = null;
    }, function (err) {
      if (seq !== state.leSyncSeq) return;
      state.leError = errorMessage(err, 'Không đọc được danh sách Live Editor.');
    }).then(function () {
      if (seq === state.leSyncSeq) state.leLoading = false;
    });
  }

  function chooseTheme(value) {
    var before = state.settings.theme;
    state.themeOverride = null;
    state.settings.theme = value;
    applyTheme(value);
    render('settings');
    var seq = ++state.settingsSeq;
    api.call('set_settings', { settings: { theme: value } }).then(function (saved) {
      if (seq !== state.settingsSeq) return;
      if (saved && typeof saved === 'object') state.settings = Object.assign({}, state.settings, saved);
    }, function () {
      if (seq !== state.settingsSeq) return;
      state.settings.theme = before;
      applyTheme(before);
      render('settings');
    });
  }

  function buildSettingsView(host) {
    if (!state.settingsLoaded && !state.settingsError) { host.appendChild(buildSkeleton()); return; }
    if (state.settingsError) {
      host.appendChild(el('div', { className: 'card' }, buildStateBox('xCircle', state.settingsError, true)));
      return;
    }
    host.appendChild(el('div', { className: 'card' }, [
      el('div', { className: 'card-title', textContent: 'Giao diện' }),
      el('div', { className: 'mt-sm' }, buildSegmented('Giao diện', [
        { value: 'system', label: 'Theo hệ thống' },
        { value: 'light', label: 'Sáng' },
        { value: 'dark', label: 'Tối' }
      ], state.settings.theme, chooseTheme, 'theme'))
    ]));
  }

  /* ==================== view: update ==================== */

  function loadVersion() {
    var shell = window.__VNK_SHELL__;
    var read = api.isShell && shell && typeof shell.appVersion === 'function'
      ? shell.appVersion()
      : Promise.resolve(state.appVersion);
    return read.then(function (v) {
      if (typeof v === 'string' && v) state.appVersion = v;
      render('version');
    }, function () {});
  }

  function loadUpdateStatus() {
    return api.call('get_update_status').then(function (info) {
      if (info && typeof info === 'object') applyUpdateInfo(info);
    }, function () {});
  }

  function buildVersionLine(line) { line.textContent = 'Phiên bản ' + state.appVersion; }

  function renderUpdateLock() {
    // The update lock itself comes with the update screen; the state it reads is kept here.
  }

  function applyUpdateInfo(info) {
    state.updateInfo = info;
    renderUpdateLock();
  }

  function onUpdateProgress(payload) {
    if (payload && typeof payload === 'object') state.updateProgress = payload;
  }

  function isUpdateLocked() { return !!(state.updateInfo && state.updateInfo.available); }

  function handleUpdateLockKeydown() {
    // The update lock takes every key while an update waits.
  }

  /* ==================== view: career ==================== */

  function loadSaves() {
    state.savesLoading = true;
    render('career');
    return api.call('list_saves').then(function (list) {
      state.saves = Array.isArray(list) ? list : [];
      state.savesError = null;
    }, function (err) {
      state.savesError = errorMessage(err, 'Không đọc được danh sách save.');
    }).then(function () {
      state.savesLoading = false;
      render('career');
    });
  }

  function buildCareerView(host) {
    if (state.savesLoading) { host.appendChild(buildSkeleton()); return; }
    if (state.savesError) {
      host.appendChild(el('div', { className: 'card' }, buildStateBox('xCircle', state.savesError, true)));
      return;
    }
    if (!state.saves.length) {
      host.appendChild(el('div', { className: 'card' }, buildStateBox('info', 'Chưa có save Career.')));
      return;
    }
    host.appendChild(el('div', { className: 'card' }, buildStateBox('barChart', state.saves.length + ' save Career')));
  }

  function careerOwnsSave(path) {
    return !!path && (path === state.analyzedPath || path === state.selectedSavePath);
  }

  function onSaveChanged(payload) {
    var path = payload && typeof payload.path === 'string' ? payload.path : '';
    if (careerOwnsSave(path)) return;  // the career view refreshes itself quietly
    state.saveChangedInfo = { path: path, timeStr: formatHHMM(new Date()) };
    updateNavBadge();
    if (state.activeTab === 'career') render('career');
  }

  function onCareerLiveChanged() {}

  // A career panel builds its node from the analysis on screen and the state alone. Until the
  // career view's panels land, every sub-tab has the empty panel.
  function emptyCareerPanel(analysis, st) { return el('div', { className: 'career-panel' }); }

  /* ==================== the controller's tables ==================== */

  // Each region: the selector of its host and the function that builds it from the state.
  var REGIONS = {
    sidebarPack: { host: '#sidebar-pack-name', build: buildSidebarPack },
    version: { host: '.app-version', build: buildVersionLine },
    play: { host: '#play-main', build: buildPlayView },
    settings: { host: '#settings-list', build: buildSettingsView },
    career: { host: '#career-body', build: buildCareerView }
  };

  // Backend events (and the shell's window drag events) and their handlers.
  var EVENTS = {
    'launch-step': onLaunchStepEvent,
    'import-progress': onImportProgress,
    'update-available': applyUpdateInfo,
    'update-progress': onUpdateProgress,
    'career-live-changed': onCareerLiveChanged,
    'save-changed': onSaveChanged,
    'drag-enter': onDragEnter,
    'drag-over': onDragOver,
    'drag-leave': onDragLeave,
    'drag-drop': onDragDrop
  };

  // Career sub-tabs (the values the query parameter subtab accepts) and their panel builders.
  var CAREER_TABS = {
    standings: emptyCareerPanel, scorers: emptyCareerPanel, ballon_dor: emptyCareerPanel,
    discipline: emptyCareerPanel, top_players: emptyCareerPanel, prospects: emptyCareerPanel,
    coefficients: emptyCareerPanel, my_team: emptyCareerPanel, history: emptyCareerPanel,
    overview: emptyCareerPanel, next: emptyCareerPanel, medical: emptyCareerPanel, finance: emptyCareerPanel,
    manager: emptyCareerPanel, players: emptyCareerPanel
  };

  function render(name) {
    var region = REGIONS[name];
    renderRegion(document.querySelector(region.host), region.build);
  }

  /* ==================== start-up ==================== */

  function fillIcons() {
    document.querySelectorAll('[data-icon]').forEach(function (slot) {
      clearNode(slot);
      slot.appendChild(icon(slot.getAttribute('data-icon')));
    });
  }

  function listenAll() {
    Object.keys(EVENTS).forEach(function (name) {
      try {
        api.listen(name, EVENTS[name]).catch(function () {});
      } catch (err) { /* the page works without that event */ }
    });
  }

  // One key handler routes every key: the update lock, else the pack dialog, else the add menu.
  function onKeyDown(e) {
    if (isUpdateLocked()) { handleUpdateLockKeydown(e); return; }
    if (state.modal) { handlePackModalKeydown(e); return; }
    handleAddMenuKeydown(e);
  }

  function wireHandlers() {
    listenAll();
    document.querySelectorAll('.nav-btn').forEach(function (btn) {
      btn.addEventListener('click', function () {
        closeAddMenu();
        setActiveTab(btn.getAttribute('data-tab'));
      });
    });
    var site = $('btn-open-site');
    if (site) {
      var label = site.querySelector('.sidebar-link-text');
      if (label) label.textContent = SITE_HOST;
      site.addEventListener('click', function () {
        api.call('open_url', { url: SITE_ROOT }).catch(function () {});
      });
    }
    var dialog = $('player-dialog');
    if (dialog) {
      $('player-dialog-close').addEventListener('click', function () { if (dialog.open) dialog.close(); });
      dialog.addEventListener('click', function (e) { if (e.target === dialog && dialog.open) dialog.close(); });
    }
    if ($('pack-modal')) {
      $('pack-modal-close').addEventListener('click', closePackModal);
      $('pack-modal').addEventListener('click', onPackModalBackdropClick);
    }
    document.addEventListener('click', onDocumentClickForMenu);
    document.addEventListener('keydown', onKeyDown);
    if (darkQuery) {
      if (darkQuery.addEventListener) darkQuery.addEventListener('change', onSystemThemeChange);
      else if (darkQuery.addListener) darkQuery.addListener(onSystemThemeChange);
    }
  }

  function applyQueryParams() {
    var params;
    try {
      params = new URLSearchParams(window.location.search);
    } catch (err) {
      setActiveTab('play');
      return;
    }
    var theme = params.get('theme');
    if (theme === 'light' || theme === 'dark' || theme === 'system') {
      state.themeOverride = theme;
      applyTheme(theme);
    }
    if (params.get('embed') === 'ingame') {
      state.embed = 'ingame';
      document.documentElement.classList.add('is-ingame');
      state.themeOverride = 'dark';
      applyTheme('dark');
    }
    var subtab = params.get('subtab');
    if (subtab && Object.prototype.hasOwnProperty.call(CAREER_TABS, subtab)) state.careerSubtab = subtab;
    var league = params.get('league');
    if (league) state.leagueOverride = league;
    setActiveTab(params.get('tab') || 'play');
  }

  function applyOpenParam() {
    // The pack dialog's preview states come with the pack manager.
  }

  function start() {
    fillIcons();
    wireHandlers();
    render('version');
    try {
      applyQueryParams();
    } catch (err) {
      setActiveTab('play');
    }
    if (state.embed === 'ingame') {
      state.initialized = true;
      loadSettings();
      return;
    }
    renderUpdateLock();
    render('play');
    render('settings');
    state.initialized = true;
    Promise.all([loadVersion(), loadSettings(), loadPackInfo(), loadLiveEditors(false), loadUpdateStatus()]).then(function () {
      if (state.themeOverride) applyTheme(state.themeOverride);
      if (!api.isShell) applyOpenParam();
      document.documentElement.setAttribute('data-ready', 'true');
    });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
