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
  var COMMUNITY_URL = '@VNK_COMMUNITY_URL@';
  var NO_CONNECTION = 'Không tìm thấy kết nối ứng dụng.';
  var UNKNOWN_ERROR = 'Đã xảy ra lỗi không xác định.';
  var TABS = ['play', 'career', 'settings'];
  var COVER_DIR = 'img/covers/';
  var HERO_COVER = COVER_DIR + 'hero.webp';
  // Covers of packs by words of their normalised names; the first row that matches wins. A row
  // with a title picks its FC 26 or FC 27 picture; an fc26Only row applies to FC 26 packs only.
  var COVER_WORDS = [
    { words: ['sao vang'], title: 'sao-vang' },
    { words: ['mua giai moi'], title: 'mua-giai-moi' },
    { words: ['huyen thoai', 'legends'], file: 'huyen-thoai', fc26Only: true },
    { words: ['chau a'], file: 'chau-a' },
    { words: ['ngoai hang'], file: 'ngoai-hang' },
    { words: ['world cup'], file: 'world-cup' },
    { words: ['doi tuyen'], file: 'doi-tuyen' }
  ];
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
    playNoticeTimer: null,
    playNoticeLeaving: false,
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
  // `memo` (optional) carries what a region keeps between renders: `pendingFocus`, the id of a
  // focused element that was disabled by the last render (it takes the focus again once it is
  // enabled, unless the focus moved elsewhere), `focusFallback`, ids that take the focus when
  // the focused id is gone, and `clear: false` for a build that empties its own parts.
  function renderRegion(host, build, memo) {
    if (!host) return;
    memo = memo || {};
    var active = document.activeElement;
    var idle = !active || active === document.body;
    var focusId = active && active.id && host.contains(active) ? active.id : idle ? memo.pendingFocus : null;
    memo.pendingFocus = null;
    if (memo.clear !== false) clearNode(host);
    build(host);
    if (!focusId) return;
    var again = document.getElementById(focusId);
    if (!again && memo.focusFallback && memo.focusFallback[focusId]) again = document.getElementById(memo.focusFallback[focusId]);
    if (!again || !host.contains(again)) return;
    if (again.disabled) memo.pendingFocus = again.id;
    else if (document.activeElement !== again) again.focus({ preventScroll: true });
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
  function formatMBNum1(bytes) { return oneDecimal.format(Math.max(0, Number(bytes) / MIB || 0)); }
  function formatMB1(bytes) { return formatMBNum1(bytes) + ' MB'; }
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

  // The text a failure carries, or null when it carries none.
  function errorText(err) {
    var text = blankToNull(err);
    if (!text && err && typeof err === 'object') text = blankToNull(err.message) || blankToNull(err.error);
    return text;
  }

  function errorMessage(err, fallback) {
    return errorText(err) || blankToNull(fallback) || UNKNOWN_ERROR;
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
  // `detail` is one text, or a list of texts shown as paragraphs.
  function buildBanner(kind, iconName, title, detail, actionBtn) {
    var paragraphs = Array.isArray(detail) ? detail : detail ? [detail] : [];
    var text = el('div', { className: 'alert-text' }, [
      title ? el('strong', { textContent: title }) : null,
      paragraphs.map(function (p) { return el('p', { textContent: p }); })
    ]);
    return el('div', { className: 'alert-banner is-' + kind }, [
      el('div', { className: 'alert-body' }, [icon(iconName), text]),
      actionBtn || null
    ]);
  }

  // An error line with its icon, read out at once.
  function buildErrorAlert(id, text, extraClass) {
    return el('div', { id: id, className: 'alert-banner is-error' + (extraClass ? ' ' + extraClass : ''), role: 'alert' },
      el('div', { className: 'alert-body' }, [icon('xCircle'), el('span', { textContent: text })]));
  }

  function role(node, value) {
    node.setAttribute('role', value);
    return node;
  }

  function smallButton(text, onClick, attrs) {
    return el('button', Object.assign({ type: 'button', className: 'btn btn-sm', textContent: text, onClick: onClick }, attrs || {}));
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

  // ---- load ----

  function loadPackInfo() {
    state.packLoading = true;
    state.packError = null;
    render('play');
    var info = api.call('pack_info');
    var list = api.call('list_packs').catch(function () { return []; });
    return Promise.all([info, list]).then(function (answers) {
      state.packInfo = answers[0];
      state.packs = Array.isArray(answers[1]) ? answers[1] : [];
    }, function (err) {
      state.packError = errorMessage(err, 'Không kiểm tra được thông tin bản Mod.');
    }).then(function () {
      state.packLoading = false;
      render('sidebarPack');
      render('play');
    });
  }

  function clearLaunchOutcome() {
    state.launchResult = null;
    state.launchError = null;
    state.launchSteps = [];
    clearPlayNotice();
  }

  function switchPack(root) {
    if (isPackBusy()) return;
    closeAddMenu(false);
    state.packLoading = true;
    clearLaunchOutcome();
    render('play');
    api.call('select_pack', { root: root }).then(function (info) {
      state.packInfo = info;
      return api.call('list_packs').then(function (packs) {
        state.packs = Array.isArray(packs) ? packs : [];
      }, function () {});
    }, function (err) {
      state.packError = errorMessage(err, 'Không đổi được bản Mod.');
    }).then(function () {
      state.packLoading = false;
      render('sidebarPack');
      render('play');
      loadSaves();
      loadLiveEditors(false);
    });
  }

  function runLaunch(mode, dryRun) {
    if (isPackBusy()) return;
    closeAddMenu(false);
    state.launching = true;
    state.reportResult = null;
    state.reportError = null;
    clearLaunchOutcome();
    render('play');
    api.call('launch', { mode: mode, dryRun: !!dryRun }).then(function (report) {
      state.launchResult = report;
      if (report && Array.isArray(report.steps)) state.launchSteps = report.steps;
    }, function (err) {
      state.launchError = errorMessage(err, 'Không thể chạy bản Mod. Hãy bấm nút Báo lỗi để tạo gói gửi admin.');
    }).then(function () {
      state.launching = false;
      render('play');
    });
  }

  function fixDisplayMode() {
    if (state.displayFixing) return;
    state.displayFixing = true;
    state.displayFixError = null;
    render('play');
    api.call('fix_display_mode').then(function (info) {
      state.packInfo = info;
      showPlayNotice('Đã chuyển game sang chế độ cửa sổ không viền. Vào game là lớp phủ hiện được.');
    }, function (err) {
      state.displayFixError = errorMessage(err, 'Chưa chuyển được chế độ màn hình.');
    }).then(function () {
      state.displayFixing = false;
      render('play');
    });
  }

  function quickReport() {
    if (state.reportLoading) return;
    state.reportLoading = true;
    state.reportResult = null;
    state.reportError = null;
    render('play');
    api.call('collect_report', { note: '' }).then(function (answer) {
      state.reportResult = answer;
    }, function (err) {
      state.reportError = errorMessage(err, 'Không tạo được gói báo lỗi.');
    }).then(function () {
      state.reportLoading = false;
      render('play');
      var zip = state.reportResult && state.reportResult.zip_path;
      if (zip) revealQuietly(zip);
    });
  }

  function revealQuietly(path) { api.call('reveal', { path: path }).catch(function () {}); }

  function loadWebMods() {
    if (state.webModsLoaded) return;
    state.webModsLoaded = true;
    api.call('web_mods').then(function (mods) {
      state.webMods = Array.isArray(mods) ? mods : [];
    }, function () {
      state.webMods = [];
    }).then(function () {
      if (state.activeTab === 'play') render('play');
    });
  }

  // Opens an address of the maker's site in the system browser; the answer is not read.
  function openDownloadPage(url) {
    api.call('open_url', { url: url || SITE_ROOT + '/' }).catch(function () {});
  }

  // The notice under the buttons: shown for 4 s after its last change, then a 0.3 s fade.
  function showPlayNotice(text) {
    clearPlayNotice();
    state.playNotice = text;
    render('playResult');
    state.playNoticeTimer = setTimeout(function () {
      if (state.playNotice !== text) return;
      state.playNoticeLeaving = true;
      var pill = document.querySelector('#play-result .play-notice');
      if (pill) pill.classList.add('is-leaving');
      state.playNoticeTimer = setTimeout(function () {
        if (state.playNotice !== text) return;
        clearPlayNotice();
        render('playResult');
      }, 300);
    }, 4000);
  }

  function clearPlayNotice() {
    clearTimeout(state.playNoticeTimer);
    state.playNoticeTimer = null;
    state.playNotice = null;
    state.playNoticeLeaving = false;
  }

  function openSettingsLiveEditor() {
    closeAddMenu(false);
    setActiveTab('settings');
    render('settings');
    window.requestAnimationFrame(function () {
      var card = $('settings-le-card');
      if (card) card.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
      var heading = $('settings-le-heading');
      if (heading) heading.focus({ preventScroll: true });
    });
  }

  // ---- the add menu ----

  function syncAddMenuDom() {
    var menu = $('add-pack-menu');
    var btn = $('btn-add-pack');
    if (menu) menu.hidden = !state.addMenuOpen;
    if (btn) btn.setAttribute('aria-expanded', state.addMenuOpen ? 'true' : 'false');
  }

  function closeAddMenu(restoreFocus) {
    if (!state.addMenuOpen) return;
    state.addMenuOpen = false;
    syncAddMenuDom();
    if (restoreFocus && $('btn-add-pack')) $('btn-add-pack').focus();
  }

  function toggleAddMenu(focusFirstItem) {
    if (isPackBusy()) return;
    state.addMenuOpen = !state.addMenuOpen;
    syncAddMenuDom();
    if (state.addMenuOpen && focusFirstItem) {
      var first = document.querySelector('#add-pack-menu [role="menuitem"]');
      if (first) first.focus();
    }
  }

  function onAddMenuKeydown(e) {
    var items = Array.prototype.slice.call(document.querySelectorAll('#add-pack-menu [role="menuitem"]'));
    var at = items.indexOf(document.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeAddMenu(true);
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      var step = e.key === 'ArrowDown' ? 1 : -1;
      var next = items[(at + step + items.length) % items.length];
      if (next) next.focus();
    }
  }

  function onDocumentClickForMenu(e) {
    if (!state.addMenuOpen) return;
    var menu = $('add-pack-menu');
    var wrap = menu && menu.closest('.dropdown-wrap');
    if (wrap && !wrap.contains(e.target)) closeAddMenu(false);
  }

  function handleAddMenuKeydown(e) {
    if (e.key === 'Escape' && state.addMenuOpen) {
      closeAddMenu(true);
      e.preventDefault();
    }
  }

  function startFromMenu(action) {
    closeAddMenu(true);
    action();
  }

  // ---- what the view shows ----

  function currentPackEntry() {
    var current = state.packs.find(function (p) { return p && p.current; }) || state.packs[0];
    if (current) return current;
    var pack = state.packInfo && state.packInfo.pack;
    if (!pack) return null;
    return { root: pack.root, name: pack.name, game: pack.game, bundled: pack.bundled, current: true };
  }

  function packCount() {
    if (state.packs.length) return state.packs.length;
    return state.packInfo && state.packInfo.pack ? 1 : 0;
  }

  // The cover of a pack or a published mod: the first row of COVER_WORDS whose word occurs in
  // the normalised name, else the generic picture.
  function normalizeName(name) {
    return String(name || '').normalize('NFD').replace(/[\u0300-\u036f]/g, '')
      .replace(/đ/g, 'd').replace(/Đ/g, 'D').toLowerCase();
  }

  function coverFor(name, game) {
    var n = normalizeName(name);
    var fc26 = game === 'FC26' || /(^|[^a-z0-9])fc ?26($|[^a-z0-9])/.test(n);
    for (var i = 0; i < COVER_WORDS.length; i++) {
      var row = COVER_WORDS[i];
      if (row.fc26Only && !fc26) continue;
      if (!row.words.some(function (w) { return n.indexOf(w) >= 0; })) continue;
      var file = row.title ? row.title + (fc26 ? '-fc-26' : '-fc-27') : row.file;
      return COVER_DIR + file + '.webp';
    }
    return HERO_COVER;
  }

  // An image that falls back once to `fallback` when it cannot be shown.
  function coverImg(src, fallback, className) {
    var img = el('img', { className: className, src: src, alt: '', decoding: 'async' });
    img.addEventListener('error', function onError() {
      img.removeEventListener('error', onError);
      img.src = fallback;
    });
    img.addEventListener('load', function () { img.classList.add('is-loaded'); });
    return img;
  }

  function machineRows(info) {
    var pack = info.pack || {};
    var compat = info.compat || {};
    var checks = Array.isArray(info.checks) ? info.checks : [];
    function check(id) { return checks.find(function (c) { return c && c.id === id; }) || null; }
    function level(c, fallback) {
      if (!c) return fallback;
      return c.level === 'error' ? 'error' : c.level === 'warn' ? 'warn' : 'ok';
    }
    var game = check('game_dir');
    var mm = check('mod_manager_exe');
    var le = getEffectiveLiveEditor();
    var versionRow = {
      ok: ['ok', 'Khớp với game'], game_old: ['warn', 'Cập nhật game'], mod_old: ['warn', 'Cần bản Mod mới']
    }[compat.status] || ['muted', 'Chưa rõ'];
    var leValue = le ? (formatLeVersion(le.version) || 'Có') + (le.supports_game === false ? ' · chưa hỗ trợ game' : '') : 'Chưa tìm thấy';
    return [
      {
        label: 'Game ' + (pack.game === 'FC26' ? 'FC 26' : 'FC 27'),
        level: compat.status === 'game_old' ? 'warn' : level(game, compat.game_label ? 'ok' : 'muted'),
        value: game && game.level !== 'ok' ? 'Chưa tìm thấy' : compat.game_label || 'Đã tìm thấy'
      },
      { label: 'Phiên bản Mod', level: versionRow[0], value: versionRow[1] },
      {
        label: 'Mod Manager', level: level(mm, 'muted'),
        value: !mm ? 'Chưa rõ' : mm.level === 'ok' ? 'Sẵn sàng' : 'Chưa tìm thấy'
      },
      { label: 'Live Editor', level: !le || le.supports_game === false ? 'warn' : 'ok', value: leValue }
    ];
  }

  // ---- build ----

  function buildPlayView(host) {
    host.classList.remove('play-layout');
    loadWebMods();
    if (state.packLoading) {
      host.appendChild(el('div', { className: 'card play-card play-loading' }, el('p', { textContent: 'Đang kiểm tra bản Mod…' })));
      return;
    }
    buildPlayDesc($('play-desc'));
    var info = state.packInfo;
    var hasPack = !!(info && info.found && info.pack);
    if (!hasPack && !state.packs.length) {
      if (state.packError) {
        host.appendChild(role(buildBanner('error', 'xCircle', 'Không kiểm tra được bản Mod', state.packError,
          smallButton('Thử lại', loadPackInfo, { id: 'btn-play-retry' })), 'alert'));
        return;
      }
      host.appendChild(buildEmptyState());
      appendPlayBelow(host, false);
      return;
    }
    if (!hasPack) {
      var checks = info && Array.isArray(info.checks) ? info.checks.map(function (c) { return c && c.message; }).filter(Boolean) : [];
      host.appendChild(el('div', { className: 'card play-card' }, [
        buildPackRow(),
        role(buildBanner('error', 'xCircle', 'Không tìm thấy bản Mod',
          state.packError || checks.join(' ') || 'Không tìm thấy thư mục bản Mod đang chọn.'), 'alert')
      ]));
      return;
    }
    host.appendChild(buildMainCard(info));
    appendPlayBelow(host, true);
    render('playResult');
  }

  function buildPlayDesc(desc) {
    if (!desc) return;
    clearNode(desc);
    var n = packCount();
    if (n === 0) {
      appendChildren(desc, ['Bạn chưa cài bản Mod nào. Tải Mod trên ',
        el('button', { type: 'button', id: 'btn-play-desc-site', className: 'inline-link-btn', textContent: SITE_HOST,
          onClick: function () { openDownloadPage(SITE_ROOT); } }),
        ', rồi bấm Thêm bản Mod để cài vào app.']);
    } else if (n === 1) {
      desc.textContent = 'Bấm Mở Mod ngay để chơi. Có bản Mod khác đã tải về thì bấm Thêm bản Mod.';
    } else {
      desc.textContent = 'Chọn Mod muốn chơi ở dưới, rồi bấm Mở Mod ngay. Bản Mod mới tải về thì bấm Thêm bản Mod.';
    }
  }

  function buildCover(src, kicker, title) {
    return el('div', { className: 'play-cover' }, [
      coverImg(src, HERO_COVER, 'play-cover-img'),
      el('div', { className: 'play-cover-shade' }),
      el('div', { className: 'play-cover-text' }, [
        el('div', { className: 'play-cover-kicker', textContent: kicker }),
        el('div', { className: 'play-cover-title', textContent: title })
      ])
    ]);
  }

  function buildEmptyState() {
    var busy = isPackBusy();
    var steps = [
      ['01', 'Tải bản Mod trên ' + SITE_HOST],
      ['02', 'Chọn file RAR vừa tải, app tự giải nén'],
      ['03', 'Bấm Mở Mod ngay để chơi']
    ];
    return el('div', { className: 'card play-card play-empty' }, [
      buildCover(HERO_COVER, 'Vantora / Bắt đầu', 'Chưa có bản Mod nào'),
      el('ol', { className: 'play-steps' }, steps.map(function (s) {
        return el('li', null, [el('strong', { textContent: s[0] }), el('span', { textContent: s[1] })]);
      })),
      el('div', { className: 'play-buttons' }, [
        el('button', { type: 'button', id: 'btn-empty-pick-rar', className: 'btn btn-primary', disabled: busy, onClick: startPickRar },
          [icon('fileArchive'), 'Chọn file RAR…']),
        el('button', { type: 'button', id: 'btn-empty-pick-folder', className: 'btn', disabled: busy, onClick: startPickFolder },
          [icon('folderOpen'), 'Chọn thư mục đã giải nén…']),
        el('button', { type: 'button', id: 'btn-empty-site', className: 'btn', onClick: function () { openDownloadPage(SITE_ROOT); } },
          [icon('externalLink'), 'Tải Mod trên ' + SITE_HOST])
      ])
    ]);
  }

  function buildMainCard(info) {
    var pack = info.pack;
    var compat = info.compat || {};
    var le = getEffectiveLiveEditor();
    var busy = isPackBusy();
    var withLe = !!le && state.settings.default_mode !== 'no_le';
    var playBtn = el('button', {
      type: 'button', id: 'btn-play-now', className: 'btn btn-primary play-now', disabled: busy,
      onClick: function () { runLaunch(withLe ? 'le' : 'no_le', false); }
    }, state.launching
      ? [icon('loader', 'spin'), 'Đang mở…']
      : [icon('play'), 'Mở Mod ngay', el('span', { className: 'play-now-arrow', 'aria-hidden': 'true', textContent: '↗' })]);
    return el('div', { className: 'card play-card' }, [
      buildCover(coverFor(pack.name, pack.game), (pack.game === 'FC26' ? 'FC 26' : 'FC 27') + ' / Bản Mod đang chọn',
        pack.name ? String(pack.name) : 'Bản Mod'),
      buildPackRow(),
      buildCompatLine(compat),
      el('div', { className: 'play-buttons' }, [
        playBtn,
        el('button', { type: 'button', id: 'btn-play-report', className: 'btn play-report',
          disabled: state.launching || state.reportLoading, onClick: quickReport }, [icon('lifeBuoy'), 'Báo lỗi']),
        compat.status === 'mod_old' ? null : el('button', { type: 'button', id: 'btn-play-download', className: 'btn play-report',
          onClick: function () { openDownloadPage(compat.download_url || SITE_ROOT); } }, [icon('externalLink'), 'Tải mod mới nhất'])
      ]),
      buildLiveEditorBlock(le, withLe),
      pack.bundled === false ? role(buildBanner('warn', 'alertTriangle', null,
        'Bản Mod này đóng gói kiểu cũ, không kèm file mod, nên app không tự nạp mod được. Mod Manager chỉ dùng được mod còn trong kho; nếu danh sách mod trống, hãy giải nén lại bản Mod từ file RAR mới.'), 'status') : null,
      buildDisplayWarning(info),
      el('div', { id: 'play-result', className: 'play-result', 'aria-live': 'polite', hidden: true })
    ]);
  }

  function buildPackRow() {
    var busy = isPackBusy();
    var entry = currentPackEntry();
    var many = state.packs.length > 1;
    var picker;
    if (many) {
      picker = el('select', { id: 'play-pack-select', className: 'select', disabled: busy },
        state.packs.map(function (p) {
          return el('option', { value: String(p.root || ''), selected: p === entry, textContent: formatPackLabel(p) });
        }));
      picker.addEventListener('change', function () { switchPack(picker.value); });
    } else {
      picker = el('div', { className: 'play-pack-static', textContent: formatPackLabel(entry) });
    }
    var addBtn = el('button', {
      type: 'button', id: 'btn-add-pack', className: 'btn', disabled: busy,
      'aria-haspopup': 'menu', 'aria-expanded': state.addMenuOpen ? 'true' : 'false', 'aria-controls': 'add-pack-menu',
      onClick: function (e) { toggleAddMenu(e.detail === 0); }
    }, [icon('plus'), 'Thêm bản Mod', icon('chevronDown')]);
    var menu = el('div', { id: 'add-pack-menu', className: 'dropdown-menu', role: 'menu', 'aria-labelledby': 'btn-add-pack',
      hidden: !state.addMenuOpen }, [
      el('button', { type: 'button', id: 'menu-add-rar', className: 'dropdown-item', role: 'menuitem',
        onClick: function () { startFromMenu(startPickRar); } }, [icon('fileArchive'), 'Từ file RAR…']),
      el('button', { type: 'button', id: 'menu-add-folder', className: 'dropdown-item', role: 'menuitem',
        onClick: function () { startFromMenu(startPickFolder); } }, [icon('folderOpen'), 'Từ thư mục đã giải nén…'])
    ]);
    menu.addEventListener('keydown', onAddMenuKeydown);
    return el('div', { className: 'play-pack-pick' }, [
      el(many ? 'label' : 'div', { className: 'play-caption', for: many ? 'play-pack-select' : null, textContent: 'Chọn Mod muốn chơi' }),
      el('div', { className: 'play-pack-row' }, [
        picker,
        el('div', { className: 'dropdown-wrap' }, [addBtn, menu]),
        el('button', { type: 'button', id: 'btn-remove-pack', className: 'btn btn-icon', title: 'Gỡ khỏi danh sách',
          'aria-label': 'Gỡ khỏi danh sách', disabled: busy || !(entry && entry.root),
          onClick: function () { closeAddMenu(false); requestRemovePack(entry); } }, icon('minusCircle'))
      ])
    ]);
  }

  function buildCompatLine(compat) {
    var status = compat && compat.status;
    if (!status || status === 'unknown') {
      if (!compat || !compat.game_label) return null;
      return el('p', { className: 'play-compat is-muted' }, [icon('info'), 'Game đang ở ' + compat.game_label + '.']);
    }
    if (status === 'ok') {
      return el('p', { className: 'play-compat is-ok' }, [icon('checkCircle'), 'Game ' + compat.game_label + ' · Mod cùng phiên bản với game']);
    }
    var title = 'Mod đang không cùng phiên bản với game';
    if (status === 'game_old') {
      return role(buildBanner('warn', 'alertTriangle', title, 'Game của bạn đang ở ' + compat.game_label + ', bản Mod làm cho ' +
        compat.pack_label + '. Hãy cập nhật game lên bản mới nhất trong EA App (hoặc Steam) rồi mở lại.'), 'status');
    }
    return role(buildBanner('warn', 'alertTriangle', title, 'Bản Mod làm cho ' + compat.pack_label + ', game đã lên ' +
      compat.game_label + '. Hãy tải bản Mod mới nhất trên ' + SITE_HOST + ', hoặc đợi bản Mod mới ra mắt.',
      el('button', { type: 'button', id: 'btn-compat-download', className: 'btn btn-primary btn-sm',
        onClick: function () { openDownloadPage(compat.download_url || SITE_ROOT); } }, [icon('externalLink'), 'Tải mod mới nhất'])), 'status');
  }

  function buildLiveEditorBlock(le, withLe) {
    var busy = isPackBusy();
    var count = typeof (state.packInfo || {}).live_editor_count === 'number' ? state.packInfo.live_editor_count : (le ? 1 : 0);
    var box = el('input', { type: 'checkbox', id: 'play-with-le', checked: withLe, disabled: !le || busy });
    box.addEventListener('change', function () { updateSettings({ default_mode: box.checked ? 'le' : 'no_le' }); });
    var change = count > 1 ? [' ', el('button', { type: 'button', id: 'btn-play-le-change', className: 'inline-link-btn',
      disabled: busy, textContent: 'Đổi', onClick: openSettingsLiveEditor })] : [];
    var note;
    var head = le && formatLeVersion(le.version) ? 'Live Editor ' + formatLeVersion(le.version) : 'Live Editor';
    if (!le) {
      note = el('p', { className: 'play-le-note is-muted' }, ['Không tìm thấy Live Editor. Bạn có thể chọn thư mục Live Editor trong ',
        el('button', { type: 'button', id: 'btn-play-le-settings', className: 'inline-link-btn', disabled: busy,
          textContent: 'Cài đặt', onClick: openSettingsLiveEditor }), '.'].concat(change));
    } else if (le.supports_game === false) {
      var tu = le.game_tu ? 'game TU ' + le.game_tu : 'bản game hiện tại';
      note = el('div', { className: 'alert-banner is-warn play-le-warn', role: 'status' }, el('div', { className: 'alert-body' }, [
        icon('alertTriangle'),
        el('p', { className: 'alert-text' }, [head + ' chưa hỗ trợ ' + tu +
          '. Hãy cập nhật Live Editor (bản mới thường có trên Patreon của tác giả) hoặc tải bản Mod mới.'].concat(change))
      ]));
    } else {
      var parts = [head, formatLePlaySource(le.source)];
      if (le.supports_game === true) parts.push(le.game_tu ? 'hỗ trợ game TU ' + le.game_tu : 'hỗ trợ bản game hiện tại');
      note = el('p', { className: 'play-le-note' }, [parts.join(' · ')].concat(change));
    }
    return el('div', { id: 'play-le-wrap', className: 'play-le-wrap' }, [
      el('label', { className: 'play-le-check', for: 'play-with-le' }, [box, el('span', { textContent: 'Mở cùng Live Editor' })]),
      note
    ]);
  }

  function buildDisplayWarning(info) {
    if (!info.pack || info.pack.game !== 'FC27' || state.settings.overlay === false || info.display_mode !== 'fullscreen') return null;
    return el('div', { className: 'alert-banner is-warn display-warn', role: 'status' }, el('div', { className: 'alert-body' }, [
      icon('monitor'),
      el('div', { className: 'alert-text' }, [
        el('p', { textContent: 'Lớp phủ không có hiệu lực khi game ở chế độ toàn màn hình' }),
        state.displayFixError ? el('p', { className: 'display-warn-err', role: 'alert', textContent: state.displayFixError }) : null,
        el('button', { type: 'button', id: 'btn-fix-display', className: 'btn btn-sm mt-sm', disabled: !!state.displayFixing,
          onClick: fixDisplayMode }, [state.displayFixing ? icon('loader', 'spin') : icon('monitor'),
          'Chuyển ngay sang chế độ cửa sổ không viền'])
      ])
    ]));
  }

  // The result box: the report's status, then the launch progress or its outcome, or the notice.
  function buildPlayResult(box) {
    if (state.launching) {
      var last = state.launchSteps[state.launchSteps.length - 1];
      box.appendChild(el('p', { className: 'play-running', role: 'status' }, [icon('loader', 'spin'),
        last ? 'Xong: ' + last.title + '. Đang làm bước tiếp theo…' : 'Đang chuẩn bị…']));
    } else {
      appendChildren(box, [buildReportStatus(), buildLaunchOutcome()]);
    }
    box.hidden = !box.firstChild;
  }

  function buildReportStatus() {
    if (state.reportLoading) {
      return el('p', { className: 'play-running', role: 'status' }, [icon('loader', 'spin'), 'Đang gom nhật ký để báo lỗi…']);
    }
    if (state.reportError) {
      return role(buildBanner('error', 'xCircle', 'Tạo gói báo lỗi thất bại', state.reportError,
        smallButton('Thử lại', quickReport, { id: 'btn-report-retry' })), 'alert');
    }
    var zip = state.reportResult && state.reportResult.zip_path;
    if (!zip) return null;
    return role(buildBanner('ok', 'checkCircle', 'Đã tạo gói báo lỗi, gửi file này cho admin qua Zalo/Facebook Vantora', baseName(zip),
      smallButton('Mở thư mục', function () { revealQuietly(zip); }, { id: 'btn-report-reveal' })), 'status');
  }

  function stepLines(steps, level) {
    return steps.filter(function (s) { return normalizeLevel(s && s.status) === level; }).map(function (s) {
      var first = String(s.detail || '').split('\n')[0].trim();
      return first || String(s.title || '');
    });
  }

  function buildLaunchOutcome() {
    if (state.launchError) return role(buildBanner('error', 'xCircle', null, state.launchError), 'alert');
    if (!state.launchResult) {
      if (!state.playNotice) return null;
      return el('p', { className: 'play-notice' + (state.playNoticeLeaving ? ' is-leaving' : ''), role: 'status' },
        [icon('checkCircle'), state.playNotice]);
    }
    var steps = Array.isArray(state.launchResult.steps) ? state.launchResult.steps : state.launchSteps;
    var errors = stepLines(steps, 'error');
    if (errors.length) return role(buildBanner('error', 'xCircle', null, errors), 'alert');
    var warns = stepLines(steps, 'warn');
    return [
      role(buildBanner('ok', 'checkCircle', null, 'Đã mở Mod Manager. Bấm Launch trong Mod Manager để vào game.'), 'status'),
      warns.length ? role(buildBanner('warn', 'alertTriangle', null, warns), 'status') : null
    ];
  }

  // The machine card and the news card beside the main card, and the help row below it.
  function appendPlayBelow(host, withMachine) {
    host.classList.add('play-layout');
    var side = [withMachine ? buildMachineCard() : null, buildNewsCard()].filter(Boolean);
    if (side.length) host.appendChild(el('div', { className: 'play-side' }, side));
    host.appendChild(buildHelpRow());
  }

  function buildMachineCard() {
    var rows = machineRows(state.packInfo);
    var icons = { ok: 'checkCircle', error: 'xCircle', warn: 'alertTriangle', muted: 'info' };
    return el('section', { className: 'card play-side-card machine-card' }, [
      el('div', { className: 'play-side-head' }, [
        el('h2', { className: 'play-caption', textContent: 'Tình trạng máy' }),
        el('button', { type: 'button', id: 'btn-machine-recheck', className: 'inline-link-btn', textContent: 'Kiểm tra lại',
          onClick: loadPackInfo })
      ]),
      el('ul', { className: 'machine-rows' }, rows.map(function (r) {
        return el('li', { className: 'machine-row is-' + r.level }, [
          icon(icons[r.level]),
          el('span', { className: 'machine-label', textContent: r.label }),
          el('span', { className: 'machine-value', title: r.value, textContent: r.value })
        ]);
      }))
    ]);
  }

  function buildNewsCard() {
    var mods = Array.isArray(state.webMods) ? state.webMods.slice(0, 3) : [];
    if (!mods.length) return null;
    return el('section', { className: 'card play-side-card news-card' }, [
      el('div', { className: 'play-side-head' }, [
        el('h2', { className: 'play-caption', textContent: 'Bản Mod mới' }),
        el('button', { type: 'button', id: 'btn-news-all', className: 'inline-link-btn', textContent: 'Xem tất cả',
          onClick: function () { openDownloadPage(SITE_ROOT); } })
      ]),
      el('ul', { className: 'news-list' }, mods.map(function (mod, i) {
        var local = coverFor(mod.name, mod.game);
        return el('li', null, el('button', { type: 'button', id: 'btn-news-' + i, className: 'news-item',
          onClick: function () { openDownloadPage(mod.url); } }, [
          coverImg(typeof mod.cover === 'string' && mod.cover ? mod.cover : local, local, 'news-thumb'),
          el('span', { className: 'news-text' }, [
            el('span', { className: 'news-name', textContent: String(mod.name || '') }),
            el('span', { className: 'news-date', textContent: mod.updated ? 'Cập nhật ' + mod.updated : '' })
          ]),
          el('span', { className: 'news-arrow', 'aria-hidden': 'true', textContent: '↗' })
        ]));
      }))
    ]);
  }

  function buildHelpRow() {
    var links = [
      ['info', 'Hướng dẫn cài đặt', SITE_ROOT + '/huong-dan-tai-mod.html'],
      ['lifeBuoy', 'Hỏi đáp', SITE_ROOT + '/faq.html'],
      ['externalLink', 'Nhóm Facebook', COMMUNITY_URL]
    ];
    return el('nav', { className: 'play-help', 'aria-label': 'Hỗ trợ' }, [
      el('span', { className: 'play-caption', textContent: 'Cần giúp?' }),
      links.map(function (l) {
        return el('button', { type: 'button', className: 'btn-link', onClick: function () { openDownloadPage(l[2]); } },
          [icon(l[0]), l[1]]);
      })
    ]);
  }

  // ---- events ----

  function onLaunchStepEvent(step) {
    if (!step || typeof step !== 'object' || !step.id) return;
    var i = state.launchSteps.findIndex(function (s) { return s.id === step.id; });
    if (i >= 0) state.launchSteps[i] = step;
    else state.launchSteps.push(step);
    render('playResult');
  }

  /* ==================== view: pack dialog and drops ==================== */

  // ---- opening, closing, focus ----

  function openPackModal(modalState, focusSelector) {
    if (!state.modal) state.modalPrevFocus = document.activeElement;
    dropProgressUi();
    state.modal = modalState;
    document.body.classList.add('modal-open');
    $('pack-modal').hidden = false;
    render('packModal');
    focusInModal(focusSelector);
  }

  function closePackModal() {
    dropProgressUi();
    state.modal = null;
    $('pack-modal').hidden = true;
    document.body.classList.remove('modal-open');
    var prev = state.modalPrevFocus;
    state.modalPrevFocus = null;
    if (!prev || !prev.focus) return;
    // The element may have been rebuilt meanwhile: then its namesake takes the focus.
    var target = prev.isConnected ? prev : (prev.id ? document.getElementById(prev.id) : null);
    if (target && !target.disabled && isRendered(target)) target.focus();
  }

  function requestClosePackModal() {
    if (state.modal && canClosePackModal()) closePackModal();
  }

  function canClosePackModal() {
    var m = state.modal;
    if (!m) return true;
    if (m.mode === 'progress' || m.mode === 'loading') return false;
    if (m.mode === 'confirm-remove' && m.removing) return false;
    if (m.mode === 'done' && m.busyAction) return false;
    return true;
  }

  function dropProgressUi() {
    clearTimeout(state.progressTimer);
    state.progressTimer = null;
    state.progressUi = null;
    state.lastProgressDomAt = 0;
  }

  function isRendered(node) { return !!(node.offsetWidth || node.offsetHeight || node.getClientRects().length); }

  function modalFocusables() {
    var card = $('pack-modal-card');
    return Array.prototype.slice.call(card.querySelectorAll('button, a[href], input, select, textarea, [tabindex]'))
      .filter(function (n) {
        return !n.disabled && n.getAttribute('tabindex') !== '-1' && !n.closest('[hidden]') && isRendered(n);
      });
  }

  function focusInModal(preferred) {
    var card = $('pack-modal-card');
    var usable = function (n) { return n && !n.disabled && !n.closest('[hidden]') && isRendered(n); };
    var list = (preferred ? String(preferred).split(',') : []).map(function (s) { return card.querySelector(s.trim()); });
    var foot = $('pack-modal-foot');
    list.push(foot.querySelector('.btn-primary'), modalFocusables().filter(function (n) { return foot.contains(n); })[0],
      card.querySelector('.btn-primary'), modalFocusables()[0]);
    var target = list.find(usable) || card;
    target.focus();
  }

  function handlePackModalKeydown(e) {
    var m = state.modal;
    if (e.key === 'Escape') {
      e.preventDefault();
      if (m.mode === 'progress') {
        if (m.confirmCancel && !m.cancelling) {
          m.confirmCancel = false;
          render('packModal');
          focusInModal('#btn-import-cancel');
        }
        return;
      }
      requestClosePackModal();
    } else if (e.key === 'Tab') {
      var items = modalFocusables();
      var card = $('pack-modal-card');
      var active = document.activeElement;
      if (!items.length) {
        e.preventDefault();
        card.focus();
      } else if (!card.contains(active)) {
        e.preventDefault();
        items[0].focus();
      } else if (e.shiftKey && (active === items[0] || active === card)) {
        e.preventDefault();
        items[items.length - 1].focus();
      } else if (!e.shiftKey && active === items[items.length - 1]) {
        e.preventDefault();
        items[0].focus();
      }
    }
  }

  function onPackModalBackdropClick(e) {
    if (e.target === $('pack-modal')) requestClosePackModal();
  }

  // ---- choosing, inspecting, importing ----

  function startPickRar() {
    if (isPackBusy()) return;
    api.call('pick_rar').then(function (path) {
      if (path) startInspectRar(path);
    }, function (err) {
      openPackModal({ mode: 'error', title: 'Không mở được hộp chọn file', message: errorMessage(err, 'Không chọn được file RAR.') });
    });
  }

  function startPickFolder() {
    if (isPackBusy()) return;
    api.call('pick_folder').then(function (path) {
      if (path) addPackFromFolder(path);
    }, function (err) {
      openPackModal({ mode: 'error', title: 'Không mở được hộp chọn thư mục', message: errorMessage(err, 'Không chọn được thư mục.') });
    });
  }

  function startInspectRar(path) {
    if (!path || isPackBusy()) return;
    state.importBusy = true;
    render('play');
    openPackModal({ mode: 'loading', title: 'Đang kiểm tra file RAR', message: 'Đang đọc thông tin ' + baseName(path) + '…' });
    api.call('inspect_rar', { path: path }).then(function (info) {
      info = info && typeof info === 'object' ? info : {};
      openPackModal({ mode: 'confirm-rar', archivePath: path, info: info, destParent: info.dest_parent || '', destChanged: false },
        '#btn-start-extract, #btn-cancel-confirm-rar');
    }, function (err) {
      openPackModal({ mode: 'error', title: 'Không đọc được file RAR', message: errorMessage(err, 'File RAR không hợp lệ hoặc không truy cập được.') });
    }).then(function () {
      state.importBusy = false;
      render('play');
    });
  }

  function getInspectEvaluation(info, destParent, destChanged) {
    var packName = info.pack_name || baseName(info.archive || '') || 'Vantora Mod';
    var destFull = joinWinPath(destParent, packName);
    var need = (Number(info.unpacked_size) || 0) + GIB;
    var blockers = [];
    var warnings = [];
    var unsafe = Array.isArray(info.unsafe_entries) ? info.unsafe_entries : [];
    if (info.is_pack === false) blockers.push('File RAR này không phải bản Mod Vantora hợp lệ.');
    if (info.encrypted) blockers.push('File RAR có đặt mật khẩu, app không tự giải nén được.');
    if (unsafe.length) blockers.push('File RAR chứa đường dẫn không an toàn (' + unsafe[0] + '), đã chặn giải nén.');
    if (!destChanged && info.exists) blockers.push('Bản Mod này đã có ở ' + destFull + ' — chọn nó trong danh sách.');
    if (!destChanged && typeof info.dest_free === 'number' && info.dest_free < need) {
      blockers.push('Ổ đĩa không đủ chỗ trống (cần tối thiểu ' + formatGB1(need) + ', hiện còn ' + formatGB1(info.dest_free) +
        '). Hãy bấm Đổi chỗ… sang ổ khác.');
    }
    if (!destChanged && info.same_drive_as_library === false) {
      warnings.push('Nơi giải nén khác ổ với kho mod của Mod Manager nên lần chơi đầu sẽ chép mod, tốn thêm dung lượng và thời gian.');
    }
    if (info.older && info.older.name) warnings.push('Bản mới của ' + info.older.name + ': sẽ thay bản cũ trong danh sách.');
    return { packName: packName, destFull: destFull, need: need, blockers: blockers, warnings: warnings };
  }

  function changeDestination(m) {
    api.call('pick_folder').then(function (folder) {
      if (!folder || state.modal !== m) return;
      m.destParent = folder;
      m.destChanged = true;
      render('packModal');
      focusInModal('#btn-start-extract, #btn-cancel-confirm-rar');
    }, function () {});
  }

  function startImportRar(archivePath, destParent, packName, expectedTotalBytes) {
    if (!archivePath || state.importBusy) return;
    var confirm = state.modal && state.modal.mode === 'confirm-rar' ? state.modal.info : null;
    state.importBusy = true;
    clearLaunchOutcome();
    render('play');
    var progress = {
      mode: 'progress', packName: packName || baseName(archivePath), archivePath: archivePath,
      totalBytes: Number(expectedTotalBytes) || (confirm && Number(confirm.unpacked_size)) || 0, doneBytes: 0,
      currentFile: 'Đang chuẩn bị giải nén…', confirmCancel: false, cancelling: false
    };
    openPackModal(progress, '#btn-import-cancel');
    api.call('import_rar', { path: archivePath, destParent: destParent }).then(function (answer) {
      answer = answer && typeof answer === 'object' ? answer : {};
      var status = answer.pack_info ? Promise.resolve(answer.pack_info) : api.call('pack_info').catch(function () { return state.packInfo; });
      return status.then(function (info) {
        state.packInfo = info;
        return api.call('list_packs').then(function (packs) { if (Array.isArray(packs)) state.packs = packs; }, function () {});
      }).then(function () {
        state.importBusy = false;
        render('sidebarPack');
        render('play');
        loadSaves();
        loadLiveEditors(false);
        var pack = state.packInfo && state.packInfo.pack;
        openPackModal({
          mode: 'done',
          doneData: { packName: (pack && pack.name) || packName, archive: answer.archive || archivePath, older: answer.older || null },
          archiveDeleted: false, olderDeleted: false, confirmAction: null, busyAction: false, actionError: null
        }, '#btn-done-close');
      });
    }, function (err) {
      state.importBusy = false;
      render('play');
      var text = errorMessage(err, 'Giải nén file RAR thất bại.');
      if (progress.cancelling && text.toLowerCase().indexOf('đã huỷ giải nén') >= 0) {
        if (state.modal === progress) closePackModal();
        return;
      }
      openPackModal({ mode: 'error', title: 'Giải nén thất bại', message: text });
    });
  }

  function confirmCancelImport() {
    var m = state.modal;
    if (!m || m.mode !== 'progress' || m.cancelling) return;
    m.cancelling = true;
    render('packModal');
    api.call('cancel_import').catch(function (err) {
      if (state.modal !== m) return;
      m.cancelling = false;
      openPackModal({ mode: 'error', title: 'Không huỷ được giải nén', message: errorMessage(err, 'Không gửi được yêu cầu huỷ.') });
    });
  }

  // ---- progress: sampled speed, at most one repaint per PROGRESS_DOM_INTERVAL_MS ----

  function onImportProgress(payload) {
    var m = state.modal;
    if (!m || m.mode !== 'progress' || !payload || typeof payload !== 'object') return;
    var done = Math.max(0, Number(payload.done_bytes) || 0);
    var total = Math.max(0, Number(payload.total_bytes) || 0);
    if (total > 0) m.totalBytes = total;
    m.doneBytes = done;
    if (typeof payload.current_file === 'string') m.currentFile = payload.current_file;
    var ui = state.progressUi;
    if (!ui) return;
    var now = Date.now();
    if (done < ui.sampleBytes) {
      ui.sampleAt = now;
      ui.sampleBytes = done;
    } else if (now - ui.sampleAt >= 250 && done > ui.sampleBytes) {
      var instant = (done - ui.sampleBytes) / ((now - ui.sampleAt) / 1000);
      ui.speed = ui.speed === null ? instant : 0.25 * instant + 0.75 * ui.speed;
      ui.sampleAt = now;
      ui.sampleBytes = done;
    }
    var since = now - state.lastProgressDomAt;
    if (since >= PROGRESS_DOM_INTERVAL_MS) {
      flushProgressDom();
    } else if (!state.progressTimer) {
      state.progressTimer = setTimeout(flushProgressDom, Math.max(10, PROGRESS_DOM_INTERVAL_MS - since));
    }
  }

  function flushProgressDom() {
    clearTimeout(state.progressTimer);
    state.progressTimer = null;
    state.lastProgressDomAt = Date.now();
    if (state.progressUi && state.modal && state.modal.mode === 'progress') paintProgress(state.progressUi, state.modal);
  }

  function paintProgress(ui, m) {
    var total = m.totalBytes;
    var ratio = total > 0 ? Math.min(1, Math.max(0, m.doneBytes / total)) : 0;
    ui.pct.textContent = Math.round(ratio * 100) + '%';
    ui.fill.style.width = (Math.round(ratio * 1000) / 10) + '%';
    ui.bar.setAttribute('aria-valuenow', String(Math.round(ratio * 100)));
    ui.bytes.textContent = total > 0 ? formatGBNum1(m.doneBytes) + ' / ' + formatGBNum1(total) + ' GB' : formatGBNum1(m.doneBytes) + ' GB';
    ui.file.textContent = m.currentFile || 'Đang giải nén…';
    ui.file.title = m.currentFile || '';
    if (ui.speed !== null && ui.speed > 1024) {
      ui.speedLine.textContent = 'Tốc độ: ' + formatSpeedMB(ui.speed);
      ui.eta.textContent = total > 0 ? formatEta(Math.max(0, total - m.doneBytes) / ui.speed) : '';
    } else {
      ui.speedLine.textContent = 'Tốc độ: Đang đo…';
      ui.eta.textContent = 'Đang ước tính thời gian…';
    }
  }

  // ---- done: deleting the archive or the replaced pack ----

  function executeDoneDelete(kind) {
    var m = state.modal;
    if (!m || m.mode !== 'done' || m.busyAction) return;
    m.busyAction = true;
    m.actionError = null;
    render('packModal');
    var call = kind === 'archive'
      ? api.call('delete_archive', { path: m.doneData.archive })
      : api.call('delete_pack_files', { root: m.doneData.older.root });
    call.then(function () {
      if (state.modal !== m) return;
      if (kind === 'archive') m.archiveDeleted = true;
      else m.olderDeleted = true;
      m.confirmAction = null;
    }, function (err) {
      m.actionError = errorMessage(err, 'Không xoá được.');
    }).then(function () {
      m.busyAction = false;
      if (state.modal !== m) return;
      render('packModal');
      focusInModal('#btn-done-close');
    });
  }

  // ---- adding a folder, removing a pack ----

  function addPackFromFolder(path) {
    if (!path || isPackBusy()) return;
    state.importBusy = true;
    clearLaunchOutcome();
    render('play');
    openPackModal({ mode: 'loading', title: 'Đang thêm bản Mod', message: 'Đang kiểm tra thư mục ' + baseName(path) + '…' });
    api.call('add_pack_folder', { path: path }).then(function (answer) {
      var status = answer && answer.pack_info ? Promise.resolve(answer.pack_info) : api.call('pack_info').catch(function () { return state.packInfo; });
      return status.then(function (info) {
        state.packInfo = info;
        return api.call('list_packs').then(function (packs) { if (Array.isArray(packs)) state.packs = packs; }, function () {});
      }).then(function () {
        var name = state.packInfo && state.packInfo.pack && state.packInfo.pack.name ? state.packInfo.pack.name : baseName(path);
        state.importBusy = false;
        closePackModal();
        render('sidebarPack');
        render('play');
        showPlayNotice(name ? 'Đã thêm bản Mod ' + name + '.' : 'Đã thêm bản Mod.');
        loadSaves();
        loadLiveEditors(false);
      });
    }, function (err) {
      state.importBusy = false;
      render('play');
      openPackModal({ mode: 'error', title: 'Không thêm được thư mục bản Mod', message: errorMessage(err, 'Thư mục này không phải bản Mod hợp lệ.') });
    });
  }

  function requestRemovePack(packEntry) {
    if (!packEntry || !packEntry.root || isPackBusy()) return;
    openPackModal({ mode: 'confirm-remove', root: packEntry.root, name: packEntry.name || baseName(packEntry.root), removing: false, error: null });
  }

  function confirmRemovePack() {
    var m = state.modal;
    if (!m || m.mode !== 'confirm-remove' || m.removing) return;
    m.removing = true;
    m.error = null;
    render('packModal');
    api.call('remove_pack', { root: m.root }).then(function (packs) {
      state.packs = Array.isArray(packs) ? packs : [];
      clearLaunchOutcome();
      if (state.modal === m) closePackModal();
      loadPackInfo().then(function () {
        loadSaves();
        loadLiveEditors(false);
      });
    }, function (err) {
      if (state.modal !== m) return;
      m.removing = false;
      m.error = errorMessage(err, 'Không gỡ được bản Mod khỏi danh sách.');
      render('packModal');
    });
  }

  // ---- build ----

  function setModalHeader(titleText, iconName, iconTone) {
    $('pack-modal-title').textContent = titleText;
    var slot = $('pack-modal-icon');
    clearNode(slot);
    slot.className = 'pack-modal-icon' + (iconTone ? ' is-' + iconTone : '');
    slot.hidden = !iconName;
    if (iconName) slot.appendChild(icon(iconName, iconName === 'loader' ? 'spin' : null));
    $('pack-modal-close').hidden = !canClosePackModal();
  }

  var MODAL_BUILDERS = {
    loading: buildModalLoading,
    error: buildModalError,
    'confirm-remove': buildModalConfirmRemove,
    'confirm-rar': buildModalConfirmRar,
    progress: buildModalProgress,
    done: buildModalDone
  };

  function buildPackModal() {
    var body = $('pack-modal-body');
    var foot = $('pack-modal-foot');
    clearNode(body);
    clearNode(foot);
    if (state.modal) MODAL_BUILDERS[state.modal.mode](state.modal, body, foot);
  }

  function buildModalLoading(m, body) {
    setModalHeader(m.title || 'Đang xử lý…', 'loader');
    body.appendChild(el('div', { className: 'modal-loading' }, [icon('loader', 'spin'), el('p', { textContent: m.message || 'Đang kiểm tra…' })]));
  }

  function buildModalError(m, body, foot) {
    setModalHeader(m.title || 'Không thể thực hiện', 'xCircle', 'error');
    body.appendChild(role(buildBanner('error', 'xCircle', null, m.message || 'Đã xảy ra lỗi.'), 'alert'));
    foot.appendChild(el('button', { type: 'button', id: 'btn-modal-close', className: 'btn btn-primary', textContent: 'Đóng',
      onClick: closePackModal }));
  }

  function buildModalConfirmRemove(m, body, foot) {
    setModalHeader('Gỡ bản Mod khỏi danh sách', 'alertTriangle', 'warn');
    appendChildren(body, [
      el('p', { textContent: 'Gỡ ' + m.name + ' khỏi danh sách? File trên ổ đĩa vẫn giữ nguyên.' }),
      m.error ? role(buildBanner('error', 'xCircle', null, m.error), 'alert') : null
    ]);
    appendChildren(foot, [
      el('button', { type: 'button', id: 'btn-cancel-remove', className: 'btn', disabled: m.removing, textContent: 'Huỷ',
        onClick: closePackModal }),
      el('button', { type: 'button', id: 'btn-confirm-remove', className: 'btn btn-primary', disabled: m.removing,
        textContent: m.removing ? 'Đang gỡ…' : 'Gỡ khỏi danh sách', onClick: confirmRemovePack })
    ]);
  }

  function buildModalConfirmRar(m, body, foot) {
    setModalHeader('Thêm bản Mod từ file RAR', 'fileArchive');
    var info = m.info;
    var isPack = info.is_pack !== false;
    var shown = info.pack_name || baseName(m.archivePath) || 'Bản Mod không hợp lệ';
    var ev = getInspectEvaluation(info, m.destParent, m.destChanged);
    var badges = isPack ? [
      info.game ? el('span', { className: 'badge', textContent: formatGameName(info.game) }) : null,
      info.multi_volume ? el('span', { className: 'badge badge-neutral', textContent: 'RAR nhiều phần' }) : null,
      Number(info.file_count) > 0 ? el('span', { className: 'rar-count', textContent: formatInt(info.file_count) + ' file' }) : null
    ] : [el('span', { className: 'badge badge-danger', textContent: 'Không hợp lệ' })];
    appendChildren(body, [
      el('div', { className: 'rar-summary' }, [
        el('div', { className: 'rar-summary-main' }, [el('h3', { className: 'rar-name', textContent: shown }), el('div', { className: 'row-gap' }, badges)]),
        isPack ? el('div', { className: 'rar-size' }, [el('span', { textContent: 'Sau giải nén' }),
          el('strong', { textContent: formatGB1(info.unpacked_size) })]) : null
      ]),
      isPack ? el('div', { className: 'rar-dest' }, [
        el('div', { className: 'rar-dest-text' }, [
          el('span', { className: 'rar-dest-label', textContent: 'Nơi giải nén' }),
          el('span', { id: 'rar-dest-path', className: 'rar-dest-path mono', textContent: ev.destFull }),
          !m.destChanged && typeof info.dest_free === 'number'
            ? el('span', { className: 'rar-dest-free', textContent: 'ổ còn trống ' + formatGB1(info.dest_free) }) : null
        ]),
        el('button', { type: 'button', id: 'btn-change-dest', className: 'btn btn-sm', textContent: 'Đổi chỗ…',
          onClick: function () { changeDestination(m); } })
      ]) : null,
      ev.blockers.map(function (t) { return role(buildBanner('error', 'xCircle', null, t), 'alert'); }),
      ev.warnings.map(function (t) { return role(buildBanner('warn', 'alertTriangle', null, t), 'status'); })
    ]);
    appendChildren(foot, [
      el('button', { type: 'button', id: 'btn-cancel-confirm-rar', className: 'btn', textContent: 'Huỷ', onClick: closePackModal }),
      el('button', { type: 'button', id: 'btn-start-extract', className: 'btn btn-primary', textContent: 'Giải nén',
        disabled: ev.blockers.length > 0,
        onClick: function () { startImportRar(info.archive || m.archivePath, m.destParent, shown, info.unpacked_size); } })
    ]);
  }

  function buildModalProgress(m, body, foot) {
    setModalHeader('Đang giải nén ' + (m.packName || 'bản Mod'), 'fileArchive');
    var ui = state.progressUi || { sampleAt: Date.now(), sampleBytes: m.doneBytes, speed: null };
    ui.pct = el('strong', { className: 'import-pct' });
    ui.bytes = el('span', { className: 'import-bytes' });
    ui.fill = el('div', { className: 'progress-fill' });
    ui.bar = el('div', { className: 'progress-track', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100',
      'aria-valuenow': '0', 'aria-label': 'Tiến trình giải nén bản Mod' }, ui.fill);
    ui.speedLine = el('span', { className: 'import-speed' });
    ui.eta = el('span', { className: 'import-eta' });
    ui.file = el('div', { className: 'import-file mono' });
    state.progressUi = ui;
    paintProgress(ui, m);
    appendChildren(body, [
      el('div', { className: 'import-head' }, [ui.pct, ui.bytes]),
      ui.bar,
      el('div', { className: 'import-rate' }, [ui.speedLine, ui.eta]),
      ui.file,
      m.confirmCancel ? el('div', { className: 'inline-confirm is-danger mt-md' }, [
        el('p', { textContent: 'Huỷ giải nén? Phần đã giải nén sẽ bị xoá.' }),
        el('div', { className: 'inline-confirm-actions' }, [
          el('button', { type: 'button', id: 'btn-import-continue', className: 'btn btn-sm', disabled: m.cancelling,
            textContent: 'Tiếp tục giải nén', onClick: function () {
              m.confirmCancel = false;
              render('packModal');
              focusInModal('#btn-import-cancel');
            } }),
          el('button', { type: 'button', id: 'btn-import-cancel-confirm', className: 'btn btn-sm btn-danger', disabled: m.cancelling,
            textContent: m.cancelling ? 'Đang huỷ…' : 'Xác nhận huỷ', onClick: confirmCancelImport })
        ])
      ]) : null
    ]);
    foot.appendChild(el('button', { type: 'button', id: 'btn-import-cancel', className: 'btn', hidden: m.confirmCancel,
      textContent: 'Huỷ', onClick: function () {
        m.confirmCancel = true;
        render('packModal');
        focusInModal('#btn-import-continue');
      } }));
  }

  function buildModalDone(m, body, foot) {
    var d = m.doneData;
    setModalHeader(d.packName ? 'Đã thêm bản Mod ' + d.packName : 'Đã thêm bản Mod', 'checkCircle', 'ok');
    var busy = m.busyAction;
    var ask = function (kind) {
      m.actionError = null;
      m.confirmAction = kind;
      render('packModal');
      focusInModal('#btn-confirm-done-action');
    };
    var olderName = d.older ? d.older.name || baseName(d.older.root) : '';
    var rows = [];
    if (d.archive) {
      rows.push(el('div', { className: 'done-row' }, [
        el('span', { textContent: 'File RAR: ' + baseName(d.archive) }),
        m.archiveDeleted ? el('span', { className: 'done-gone', textContent: 'Đã xoá file RAR' })
          : el('button', { type: 'button', id: 'btn-done-delete-archive', className: 'btn btn-sm', disabled: busy,
            onClick: function () { ask('archive'); } }, [icon('trash'), 'Xoá file RAR cho nhẹ máy'])
      ]));
    }
    if (d.older && d.older.root) {
      rows.push(el('div', { className: 'done-row' }, [
        el('span', { textContent: 'Bản Mod cũ: ' + olderName }),
        m.olderDeleted ? el('span', { className: 'done-gone', textContent: 'Đã xoá bản Mod cũ' })
          : el('button', { type: 'button', id: 'btn-done-delete-older', className: 'btn btn-sm', disabled: busy,
            onClick: function () { ask('older'); } }, [icon('trash'), 'Xoá bản Mod cũ ' + olderName + ' khỏi ổ đĩa'])
      ]));
    }
    var question = null;
    if (m.confirmAction) {
      var archive = m.confirmAction === 'archive';
      question = el('div', { className: 'inline-confirm is-danger' }, [
        el('p', { textContent: archive ? 'Xoá file RAR ' + baseName(d.archive) + '? Nếu file có nhiều phần, mọi phần cũng sẽ bị xoá.'
          : 'Xoá hẳn thư mục ' + d.older.root + '? Không khôi phục được.' }),
        el('div', { className: 'inline-confirm-actions' }, [
          el('button', { type: 'button', id: 'btn-cancel-done-action', className: 'btn btn-sm', disabled: busy, textContent: 'Không',
            onClick: function () { m.confirmAction = null; render('packModal'); focusInModal('#btn-done-close'); } }),
          el('button', { type: 'button', id: 'btn-confirm-done-action', className: 'btn btn-sm btn-danger', disabled: busy,
            textContent: busy ? 'Đang xoá…' : archive ? 'Xoá file RAR' : 'Xoá hẳn thư mục',
            onClick: function () { executeDoneDelete(m.confirmAction); } })
        ])
      ]);
    }
    appendChildren(body, [
      el('p', { textContent: 'Bản Mod đã được thêm vào danh sách và chọn sẵn để chơi.' }),
      m.actionError ? role(buildBanner('error', 'xCircle', null, m.actionError), 'alert') : null,
      rows.length ? el('div', { className: 'done-rows' }, rows) : null,
      question
    ]);
    foot.appendChild(el('button', { type: 'button', id: 'btn-done-close', className: 'btn btn-primary', disabled: busy,
      textContent: 'Xong', onClick: closePackModal }));
  }

  // ---- drops onto the window ----

  function dropAccepted() {
    return !isUpdateLocked() && !state.updatingApp && !isPackBusy() && !state.modal;
  }

  function setDropOverlay(on) {
    state.dragActive = on;
    var overlay = $('drag-drop-overlay');
    if (overlay) overlay.hidden = !on;
  }

  function onDragEnter() { if (dropAccepted()) setDropOverlay(true); }
  function onDragOver() { if (dropAccepted() && !state.dragActive) setDropOverlay(true); }
  function onDragLeave() { setDropOverlay(false); }

  function onDragDrop(payload) {
    setDropOverlay(false);
    var paths = payload && Array.isArray(payload.paths) ? payload.paths : [];
    if (!dropAccepted() || !paths.length) return;
    var trimmed = paths.map(function (p) { return String(p || '').trim(); });
    var rar = trimmed.find(function (p) { return /\.rar$/i.test(p); });
    setActiveTab('play');
    if (rar) startInspectRar(rar);
    else if (trimmed[0]) addPackFromFolder(trimmed[0]);
  }

  /* ==================== view: settings ==================== */

  // ---- load and save ----

  function loadSettings() {
    var seq = state.settingsSeq;
    return api.call('get_settings').then(function (s) {
      if (s && typeof s === 'object' && !Array.isArray(s) && seq === state.settingsSeq) Object.assign(state.settings, s);
    }, function () {}).then(function () {
      applyTheme(state.settings.theme);
      render('settings');
      render('play');
    });
  }

  // Shows the change at once, saves the whole record, and undoes it on screen when the save fails.
  function updateSettings(patch) {
    var seq = ++state.settingsSeq;
    var before = Object.assign({}, state.settings);
    state.settings = Object.assign({}, state.settings, patch);
    applyTheme(state.settings.theme);
    render('settings');
    render('play');
    $('settings-error').hidden = true;
    return api.call('set_settings', { settings: Object.assign({}, state.settings) }).then(function (saved) {
      if (seq === state.settingsSeq && saved && typeof saved === 'object' && !Array.isArray(saved)) {
        Object.assign(state.settings, saved);
        applyTheme(state.settings.theme);
        render('settings');
        render('play');
      }
      var leChange = 'le_choice' in patch || 'le_custom_dir' in patch;
      return (leChange ? refreshPackAndLiveEditors() : Promise.resolve()).then(showSavedToast);
    }, function (err) {
      state.settings = before;
      applyTheme(before.theme);
      render('settings');
      render('play');
      $('settings-error-text').textContent = errorMessage(err, 'Không lưu được cài đặt.');
      $('settings-error').hidden = false;
    });
  }

  function showSavedToast() {
    var toast = $('settings-saved-toast');
    toast.hidden = false;
    clearTimeout(state.saveToastTimer);
    state.saveToastTimer = setTimeout(function () { toast.hidden = true; }, 2000);
  }

  // ---- the Live Editor list; each request raises leSyncSeq and drops a stale answer ----

  function loadLiveEditors(rescan) {
    var seq = ++state.leSyncSeq;
    var current = function () { return seq === state.leSyncSeq; };
    state.leLoading = true;
    state.leRescanning = !!rescan;
    if (rescan) state.leError = null;
    render('settings');
    return api.call('list_live_editors', { rescan: !!rescan }).then(function (list) {
      if (!current()) return null;
      state.liveEditors = Array.isArray(list) ? list : [];
      state.leError = null;
      if (!rescan) return null;
      return api.call('pack_info').then(function (info) {
        if (!current()) return;
        state.packInfo = info;
        render('play');
      }, function () {});
    }, function (err) {
      if (current()) state.leError = errorMessage(err, 'Không kiểm tra được danh sách Live Editor.');
    }).then(function () {
      if (!current()) return;
      state.leLoading = false;
      state.leRescanning = false;
      render('settings');
    });
  }

  function refreshPackAndLiveEditors() {
    var seq = ++state.leSyncSeq;
    var info = api.call('pack_info').catch(function () { return state.packInfo; });
    var list = api.call('list_live_editors', { rescan: false }).catch(function () { return state.liveEditors; });
    return Promise.all([info, list]).then(function (answers) {
      if (seq !== state.leSyncSeq) return;
      state.packInfo = answers[0];
      state.liveEditors = Array.isArray(answers[1]) ? answers[1] : state.liveEditors;
      state.leError = null;
      render('settings');
      render('play');
    });
  }

  function leBusy() { return !!(state.leActionBusy || state.leRescanning); }

  function runLeAction(command, syncAnswer, fallback) {
    if (leBusy()) return;
    state.leActionBusy = true;
    state.leError = null;
    render('settings');
    api.call(command).then(function (list) {
      if (syncAnswer(list)) return afterLeAction(list);
      return null;
    }, function (err) {
      state.leError = fallback === null ? errorText(err) : errorMessage(err, fallback);
    }).then(function () {
      state.leActionBusy = false;
      render('settings');
      render('play');
    });
  }

  function afterLeAction(list) {
    var le = ++state.leSyncSeq;
    var set = ++state.settingsSeq;
    if (Array.isArray(list)) state.liveEditors = list;
    var info = api.call('pack_info').catch(function () { return state.packInfo; });
    var settings = api.call('get_settings').catch(function () { return null; });
    return Promise.all([info, settings]).then(function (answers) {
      if (le === state.leSyncSeq) state.packInfo = answers[0];
      var s = answers[1];
      if (set === state.settingsSeq && s && typeof s === 'object' && !Array.isArray(s)) Object.assign(state.settings, s);
      showSavedToast();
    });
  }

  function handlePickLeFolder() {
    runLeAction('pick_live_editor_folder', function (list) { return Array.isArray(list); }, null);
  }

  function handleForgetLeFolder() {
    runLeAction('forget_live_editor_folder', function () { return true; }, 'Không bỏ được thư mục Live Editor đã chọn.');
  }

  function handleRevealLeFolder(dir) {
    if (!dir) return;
    state.leError = null;
    api.call('reveal', { path: dir }).catch(function (err) {
      state.leError = errorMessage(err, 'Không mở được thư mục Live Editor.');
      render('settings');
    });
  }

  // ---- build ----

  var OVERLAY_KEYS = [['grave', 'Phím ~ (dưới Esc)'], ['f8', 'F8'], ['insert', 'Insert'], ['home', 'Home'], ['off', 'Tắt']];
  var OVERLAY_PADS = [['view_menu', 'View + Menu'], ['view_rb', 'View + RB'], ['lb_rb_view', 'LB + RB + View'], ['l3_r3', 'L3 + R3'], ['off', 'Tắt']];
  var LE_CHOICE_TEXT = {
    auto: 'App chọn bản hỗ trợ đúng phiên bản game, mới nhất.',
    pack: 'Luôn dùng Live Editor đi kèm trong bản Mod (nếu bản Mod có sẵn). Chế độ Tự động: App chọn bản hỗ trợ đúng phiên bản game, mới nhất.',
    external: 'Ưu tiên bản riêng của bạn; chỉ dùng bản trong bản Mod khi không có bản riêng. Chế độ Tự động: App chọn bản hỗ trợ đúng phiên bản game, mới nhất.'
  };

  function buildSettingsView(host) {
    var s = state.settings;
    appendChildren(host, [
      buildSettingsUpdateSection(),
      settingsRow('Chế độ chơi mặc định', 'Nút tương ứng ở màn hình Chơi sẽ được đánh dấu "Mặc định".',
        buildSegmented('Chế độ chơi mặc định', [{ value: 'le', label: 'Có Live Editor' }, { value: 'no_le', label: 'Không Live Editor' }],
          s.default_mode === 'no_le' ? 'no_le' : 'le', function (v) { updateSettings({ default_mode: v }); })),
      buildSettingsLiveEditorSection(),
      settingsRow('Giao diện', 'Theo thiết bị tự đổi Sáng/Tối theo Windows.',
        buildSegmented('Giao diện', [{ value: 'system', label: 'Theo thiết bị' }, { value: 'light', label: 'Sáng' }, { value: 'dark', label: 'Tối' }],
          s.theme || 'system', function (v) { state.themeOverride = null; updateSettings({ theme: v }); })),
      settingsRow('Tự theo dõi save mới', 'Thông báo khi bạn vừa lưu Career trong game để cập nhật số liệu nhanh.',
        settingsSwitch('watch_saves', 'lbl-watch-saves'), 'lbl-watch-saves'),
      settingsRow('Thống kê Career Mode trong game', 'Khi đang chơi Career, mở bảng thống kê ngay trên game bằng phím hoặc tay cầm.',
        settingsSwitch('overlay', 'lbl-overlay'), 'lbl-overlay'),
      s.overlay === true ? settingsRow('Phím mở bảng trong game',
        'Bấm một lần để mở, bấm lại để quay về game. Chỉ có tác dụng khi đang ở trong game.',
        settingsSelect('sel-overlay-key', 'Phím mở bảng trong game', OVERLAY_KEYS, 'overlay_key')) : null,
      s.overlay === true ? settingsRow('Tay cầm mở bảng trong game',
        'Giữ cùng lúc khoảng 0,2 giây. Tay cầm PlayStation: View = Share/Create, Menu = Options, LB/RB = L1/R1. Lưu ý L3 + R3 trùng nút khoá cầu thủ của game.',
        settingsSelect('sel-overlay-pad', 'Tay cầm mở bảng trong game', OVERLAY_PADS, 'overlay_pad')) : null,
      settingsRow('Thu nhỏ xuống khay khi đã mở Mod Manager', 'Tự thu gọn cửa sổ xuống khay góc phải màn hình sau khi mở công cụ xong.',
        settingsSwitch('minimize_to_tray_on_launch', 'lbl-tray-launch'), 'lbl-tray-launch'),
      settingsRow('Thư mục settings game', 'Vị trí lưu đội hình và file save Career của EA Sports FC.',
        el('div', { className: 'settings-path mono', textContent: s.settings_dir ? String(s.settings_dir) : 'Tự tìm' }))
    ]);
  }

  function settingsRow(title, text, control, titleId) {
    return el('div', { className: 'settings-row' }, [
      el('div', { className: 'settings-row-text' }, [
        el('div', { id: titleId || null, className: 'settings-row-title', textContent: title }),
        el('p', { className: 'settings-row-desc', textContent: text })
      ]),
      el('div', { className: 'settings-row-control' }, control)
    ]);
  }

  function settingsSwitch(field, labelId) {
    var on = state.settings[field] === true;
    return el('button', { type: 'button', className: 'switch', role: 'switch', 'aria-checked': on ? 'true' : 'false',
      'aria-labelledby': labelId, onClick: function () {
        var patch = {};
        patch[field] = !on;
        updateSettings(patch);
      } }, el('span', { className: 'switch-knob' }));
  }

  function settingsSelect(id, label, options, field) {
    var select = el('select', { id: id, className: 'select', 'aria-label': label }, options.map(function (o) {
      return el('option', { value: o[0], selected: state.settings[field] === o[0], textContent: o[1] });
    }));
    select.addEventListener('change', function () {
      var patch = {};
      patch[field] = select.value;
      updateSettings(patch);
    });
    return select;
  }

  function buildSettingsLiveEditorSection() {
    var s = state.settings;
    var choice = ['auto', 'pack', 'external'].indexOf(s.le_choice) >= 0 ? s.le_choice : 'auto';
    var busy = leBusy();
    var hasCustom = !!s.le_custom_dir || state.liveEditors.some(function (e) { return e && e.source === 'custom'; });
    return el('section', { id: 'settings-le-card', className: 'card settings-le-card', 'aria-labelledby': 'settings-le-heading' }, [
      el('div', { className: 'card-head' }, [
        el('h2', { id: 'settings-le-heading', className: 'card-title', tabindex: '-1', textContent: 'Live Editor' }),
        state.leRescanning ? el('span', { className: 'badge badge-neutral', role: 'status' }, [icon('loader', 'spin'), 'Đang tìm…']) : null
      ]),
      el('div', { className: 'settings-le-choice' }, [
        el('div', { id: 'lbl-le-choice', className: 'settings-row-title', textContent: 'Dùng Live Editor nào' }),
        el('p', { className: 'settings-row-desc', textContent: LE_CHOICE_TEXT[choice] }),
        buildSegmented('Dùng Live Editor nào', [
          { value: 'auto', label: 'Tự động (khuyên dùng)' },
          { value: 'pack', label: 'Luôn dùng bản trong bản Mod' },
          { value: 'external', label: 'Ưu tiên bản riêng của tôi' }
        ], choice, function (v) { updateSettings({ le_choice: v }); }, 'seg-le-choice')
      ]),
      el('div', { className: 'row-gap mt-md' }, [
        el('button', { type: 'button', id: 'btn-le-pick', className: 'btn btn-sm', disabled: busy, onClick: handlePickLeFolder },
          [icon('folderOpen'), 'Chọn thư mục Live Editor…']),
        hasCustom ? el('button', { type: 'button', id: 'btn-le-forget', className: 'btn btn-sm', disabled: busy, onClick: handleForgetLeFolder },
          [icon('x'), 'Bỏ thư mục đã chọn']) : null,
        el('button', { type: 'button', id: 'btn-le-rescan', className: 'btn btn-sm', disabled: busy, 'aria-busy': state.leRescanning ? 'true' : null,
          onClick: function () { if (!leBusy()) loadLiveEditors(true); } },
          state.leRescanning ? [icon('loader', 'spin'), 'Đang tìm…'] : [icon('refresh'), 'Tìm lại'])
      ]),
      state.leError ? buildErrorAlert('settings-le-error', state.leError, 'mt-md') : null,
      buildLiveEditorList()
    ]);
  }

  function buildLiveEditorList() {
    var list = state.liveEditors;
    if (!list.length && state.leLoading) return el('p', { className: 'settings-row-desc mt-md', textContent: 'Đang tìm Live Editor trên máy…' });
    if (!list.length) {
      return el('p', { className: 'le-empty mt-md', textContent: 'Chưa tìm thấy Live Editor nào trên máy. Bấm "Chọn thư mục Live Editor…" để trỏ tới thư mục chứa Launcher.exe và FCLiveEditor.DLL.' });
    }
    return el('ul', { className: 'le-list mt-md', 'aria-label': 'Danh sách Live Editor tìm thấy' }, list.map(function (e, i) {
      var version = String(e.version || '').trim();
      var support = e.supports_game === true ? el('span', { className: 'badge', textContent: 'Hỗ trợ game' })
        : e.supports_game === false ? el('span', { className: 'badge badge-warn', textContent: 'Chưa hỗ trợ' })
          : el('span', { className: 'badge badge-neutral', textContent: 'Không rõ' });
      return el('li', { className: 'le-item' + (e.chosen ? ' is-chosen' : '') }, [
        el('div', { className: 'le-item-text' }, [
          el('div', { className: 'row-gap' }, [
            el('strong', { textContent: version ? 'Live Editor ' + formatLeVersion(version) : 'Live Editor (chưa rõ phiên bản)' }),
            el('span', { className: 'le-source', textContent: formatLeSettingSource(e.source) }),
            e.game ? el('span', { className: 'badge badge-neutral', textContent: formatGameName(e.game) }) : null,
            support,
            e.chosen ? el('span', { className: 'badge badge-accent', textContent: 'Đang dùng' }) : null
          ]),
          e.dir ? el('div', { className: 'le-path mono', title: String(e.dir), textContent: shortenPath(e.dir, 58) }) : null
        ]),
        e.dir ? el('button', { type: 'button', id: 'btn-le-open-' + i, className: 'btn btn-sm', title: 'Mở thư mục ' + e.dir,
          'aria-label': 'Mở thư mục ' + e.dir, onClick: function () { handleRevealLeFolder(e.dir); } }, [icon('folderOpen'), 'Mở thư mục']) : null
      ]);
    }));
  }

  /* ==================== view: update ==================== */

  // ---- state and load ----

  function isUpdateLocked() { return !!(state.updateInfo && state.updateInfo.available === true); }

  function renderUpdateState() {
    renderSidebarVersion();
    renderUpdateOverlay();
    render('settings');
  }

  // The version of the page's label, then the shell's answer when it has one.
  function initAppVersion() {
    var label = document.querySelector('.app-version');
    var m = label ? /(\d+)\.(\d+)\.(\d+)/.exec(label.textContent || '') : null;
    if (m) state.appVersion = m[1] + '.' + m[2] + '.' + m[3];
    var shell = window.__VNK_SHELL__;
    var read = api.isShell && shell && typeof shell.appVersion === 'function'
      ? Promise.resolve().then(function () { return shell.appVersion(); })
      : Promise.resolve(null);
    return read.then(function (v) {
      if (typeof v === 'string' && v) state.appVersion = v;
    }, function () {}).then(renderUpdateState);
  }

  function syncRequiredUpdate() {
    return api.call('get_update_status').then(function (info) {
      if (info && typeof info === 'object' && info.available === true) applyUpdateCheckResult(info);
    }, function () {});
  }

  // The start-up status, a check's answer and every `update-available` payload. The in-game
  // panel takes no part in the lock.
  function applyUpdateCheckResult(info) {
    if (state.embed === 'ingame' || !info || typeof info !== 'object' || Array.isArray(info)) return;
    if (typeof info.current === 'string' && info.current) state.appVersion = info.current;
    state.updateChecked = true;
    state.updateError = null;
    if (info.available === true) {
      state.updateInfo = info;
      state.updateInstallError = null;
      state.updateMockDone = false;
      state.updateMockNote = '';
    } else {
      state.updateInfo = null;
    }
    renderUpdateState();
  }

  // ---- actions ----

  function handleCheckUpdate() {
    if (state.updateChecking || state.updatingApp) return;
    state.updateChecking = true;
    state.updateError = null;
    render('settings');
    api.call('check_update').then(applyUpdateCheckResult, function (err) {
      state.updateError = errorMessage(err, 'Không kiểm tra được bản mới (mất mạng hoặc web đang bảo trì).');
    }).then(function () {
      state.updateChecking = false;
      render('settings');
    });
  }

  function startInstallUpdate() {
    if (state.updatingApp) return;
    if (state.importBusy) {
      state.updateInstallError = 'Đang giải nén bản Mod, hãy đợi xong rồi cập nhật app.';
      renderUpdateOverlay();
      render('settings');
      return;
    }
    state.updatingApp = true;
    state.updateError = null;
    state.updateInstallError = null;
    state.updateMockDone = false;
    state.updateMockNote = '';
    state.updateProgress = { downloaded: 0, total: null };
    renderUpdateOverlay();
    render('settings');
    // Inside the program a successful install ends with the installer and a restart.
    api.call('install_update').then(function () {
      if (!api.isShell) state.updateMockDone = true;
    }, function (err) {
      var text = errorMessage(err, 'Không cập nhật được app. Hãy thử lại.');
      state.updateError = text;
      state.updateInstallError = text;
    }).then(function () {
      state.updatingApp = false;
      dropUpdateProgressUi();
      renderUpdateOverlay();
      render('settings');
    });
  }

  function handleExitApp() {
    api.call('exit_app').then(function () {
      if (api.isShell) return;
      state.updateMockNote = 'Chế độ xem thử giao diện: trên app thật cửa sổ sẽ thoát ngay.';
      renderUpdateOverlay();
    }, function () {});
  }

  function closeUpdatePreview() {
    state.updateMockDone = false;
    state.updateInfo = null;
    renderUpdateState();
  }

  // ---- progress: at most one repaint per PROGRESS_DOM_INTERVAL_MS ----

  function normalizeUpdateProgress(payload) {
    var p = payload && typeof payload === 'object' ? payload : {};
    var done = typeof p.downloaded === 'number' && isFinite(p.downloaded) && p.downloaded > 0 ? p.downloaded : 0;
    var total = typeof p.total === 'number' && isFinite(p.total) && p.total > 0 ? p.total : null;
    return { downloaded: done, total: total };
  }

  function onUpdateProgress(payload) {
    if (state.embed === 'ingame') return;
    var p = normalizeUpdateProgress(payload);
    state.updateProgress = p;
    if (!state.updatingApp || !state.updateProgressUi) return;
    var now = performance.now();
    var elapsed = now - state.lastUpdateProgressDomAt;
    if ((p.total !== null && p.downloaded >= p.total) || elapsed >= PROGRESS_DOM_INTERVAL_MS) {
      clearTimeout(state.updateProgressTimer);
      state.updateProgressTimer = null;
      state.lastUpdateProgressDomAt = now;
      paintUpdateProgress();
    } else if (!state.updateProgressTimer) {
      state.updateProgressTimer = setTimeout(flushUpdateProgressDom, Math.max(10, PROGRESS_DOM_INTERVAL_MS - elapsed));
    }
  }

  function flushUpdateProgressDom() {
    state.updateProgressTimer = null;
    state.lastUpdateProgressDomAt = performance.now();
    paintUpdateProgress();
  }

  function dropUpdateProgressUi() {
    clearTimeout(state.updateProgressTimer);
    state.updateProgressTimer = null;
    state.updateProgressUi = null;
  }

  function paintUpdateProgress() {
    var ui = state.updateProgressUi;
    if (!ui) return;
    var p = state.updateProgress;
    ui.track.classList.toggle('is-indeterminate', p.total === null);
    if (p.total === null) {
      ui.fill.style.width = '';
      ui.pct.textContent = 'Đang tải…';
      ui.bytes.textContent = formatMB1(p.downloaded);
      ui.track.removeAttribute('aria-valuenow');
      ui.status.textContent = 'Đang tải bản cập nhật…';
      return;
    }
    var ratio = Math.min(1, Math.max(0, p.downloaded / p.total));
    var percent = Math.round(ratio * 100);
    ui.pct.textContent = percent + '%';
    ui.bytes.textContent = formatMBNum1(p.downloaded) + ' / ' + formatMB1(p.total);
    ui.fill.style.width = (ratio * 100).toFixed(1) + '%';
    ui.track.setAttribute('aria-valuenow', String(percent));
    ui.status.textContent = p.downloaded >= p.total ? 'Đang xác minh chữ ký và mở trình cài đặt…' : 'Đang tải bản cập nhật…';
  }

  // ---- the lock ----

  function updateOverlayHost() {
    var overlay = $('update-required-overlay');
    if (!overlay) {
      overlay = el('div', { id: 'update-required-overlay', className: 'update-lock-backdrop', hidden: true });
      document.body.appendChild(overlay);
    }
    return overlay;
  }

  function setShellInert(on) {
    var shell = $('app-shell');
    if (!shell) return;
    shell.inert = on;
    if (on) shell.setAttribute('inert', '');
    else shell.removeAttribute('inert');
  }

  function renderUpdateOverlay() {
    var overlay = updateOverlayHost();
    clearNode(overlay);
    dropUpdateProgressUi();
    if (!isUpdateLocked()) {
      overlay.hidden = true;
      document.body.classList.remove('update-locked');
      setShellInert(false);
      return;
    }
    closeAddMenu(false);
    setDropOverlay(false);
    document.body.classList.add('update-locked');
    setShellInert(true);
    var card = buildUpdateLockCard();
    overlay.appendChild(card);
    overlay.hidden = false;
    var first = ['btn-force-update-now', 'btn-force-update-retry', 'btn-force-update-mock-close'].map($).filter(Boolean)[0];
    (first || card).focus({ preventScroll: true });
  }

  function buildUpdateLockCard() {
    var info = state.updateInfo;
    var current = String(info.current || state.appVersion || '0.1.0');
    var next = info.version ? String(info.version) : '';
    var body = el('div', { className: 'dialog-body update-lock-body' });
    var foot = el('div', { className: 'modal-foot' });
    var head;
    var note = state.updateMockNote ? el('p', { className: 'update-lock-note', textContent: state.updateMockNote }) : null;
    var exit = el('button', { type: 'button', id: 'btn-force-update-exit', className: 'btn', textContent: 'Thoát app', onClick: handleExitApp });
    if (state.updatingApp) {
      head = buildLockHead('download', '', ('Đang cập nhật Vantora ' + next).trim());
      appendChildren(body, buildUpdateProgressNodes());
      foot.appendChild(el('p', { className: 'update-lock-note', textContent: 'App sẽ tự cài đặt và khởi động lại khi tải xong.' }));
    } else if (state.updateInstallError) {
      head = buildLockHead('xCircle', 'is-error', 'Không thể cập nhật app');
      appendChildren(body, [buildVersionCompare(current, next), buildErrorAlert(null, state.updateInstallError), note]);
      appendChildren(foot, [exit, el('button', { type: 'button', id: 'btn-force-update-retry', className: 'btn btn-primary',
        textContent: 'Thử lại', onClick: startInstallUpdate })]);
    } else if (state.updateMockDone) {
      head = buildLockHead('checkCircle', '', ('Đã tải xong bản ' + next).trim());
      body.appendChild(el('p', { className: 'update-lock-text', textContent: 'Đã tải xong và xác minh chữ ký (chế độ xem thử giao diện). Trên app thật, bộ cài đặt sẽ chạy tự động và khởi động lại Vantora.' }));
      foot.appendChild(el('button', { type: 'button', id: 'btn-force-update-mock-close', className: 'btn btn-primary',
        textContent: 'Đóng xem thử', onClick: closeUpdatePreview }));
    } else {
      head = buildLockHead('download', '', 'Có bản Vantora mới, cần cập nhật để dùng tiếp');
      appendChildren(body, [buildVersionCompare(current, next), buildUpdateNotes(info.notes), note]);
      appendChildren(foot, [exit, el('button', { type: 'button', id: 'btn-force-update-now', className: 'btn btn-primary',
        textContent: 'Cập nhật ngay', onClick: startInstallUpdate })]);
    }
    return el('div', { id: 'update-required-card', className: 'modal-card update-lock-card', role: 'alertdialog', 'aria-modal': 'true',
      'aria-labelledby': 'update-lock-title', tabindex: '-1' }, [head, body, foot]);
  }

  function buildLockHead(iconName, tone, title) {
    return el('div', { className: 'dialog-head' }, [
      el('span', { className: 'update-lock-icon ' + tone, 'aria-hidden': 'true' }, icon(iconName)),
      el('h2', { id: 'update-lock-title', textContent: title })
    ]);
  }

  function buildVersionCompare(current, next) {
    return el('div', { className: 'update-versions' }, [
      el('span', { className: 'badge badge-neutral', textContent: 'Hiện tại ' + current }),
      el('span', { className: 'update-arrow', 'aria-hidden': 'true', textContent: '→' }),
      el('span', { className: 'badge badge-accent', textContent: 'Bản mới ' + next })
    ]);
  }

  function buildUpdateNotes(notes) {
    var text = typeof notes === 'string' ? notes.trim() : '';
    return el('div', { className: 'update-notes' }, [
      el('div', { id: 'update-notes-label', className: 'update-notes-label', textContent: 'Thay đổi trong bản mới' }),
      el('div', { className: 'update-notes-box', tabindex: '0', 'aria-labelledby': 'update-notes-label',
        textContent: text || 'Bản cập nhật mới đã sẵn sàng để cài đặt.' })
    ]);
  }

  // The installing state's five progress elements, painted with the stored progress at once.
  function buildUpdateProgressNodes() {
    var ui = {
      pct: el('strong', { className: 'update-pct' }),
      bytes: el('span', { className: 'update-bytes' }),
      fill: el('div', { className: 'progress-fill' }),
      status: el('p', { className: 'update-status' })
    };
    ui.track = el('div', { className: 'progress-track', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100',
      'aria-label': 'Tiến trình tải bản cập nhật app' }, ui.fill);
    state.updateProgressUi = ui;
    state.lastUpdateProgressDomAt = 0;
    paintUpdateProgress();
    return [el('div', { className: 'update-progress-head' }, [ui.pct, ui.bytes]), ui.track, ui.status];
  }

  // Keys while the lock is up: Escape is swallowed and Tab stays inside the card.
  function handleUpdateOverlayKeydown(e) {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      return;
    }
    if (e.key !== 'Tab') return;
    var card = $('update-required-card');
    if (!card) { e.preventDefault(); return; }
    var stops = Array.prototype.filter.call(card.querySelectorAll('button, a[href], input, [tabindex]'), function (n) {
      return !n.disabled && n.getAttribute('tabindex') !== '-1' && n.getClientRects().length > 0;
    });
    var active = document.activeElement;
    if (!stops.length) {
      e.preventDefault();
      card.focus();
    } else if (!card.contains(active)) {
      e.preventDefault();
      stops[0].focus();
    } else if (!e.shiftKey && active === stops[stops.length - 1]) {
      e.preventDefault();
      stops[0].focus();
    } else if (e.shiftKey && (active === stops[0] || active === card)) {
      e.preventDefault();
      stops[stops.length - 1].focus();
    }
  }

  // ---- the sidebar version and the settings card ----

  function renderSidebarVersion() {
    var label = document.querySelector('.app-version');
    if (!label) return;
    var badge = $('sidebar-update-badge');
    if (!badge) {
      var row = el('div', { className: 'app-version-row' });
      label.parentNode.insertBefore(row, label);
      row.appendChild(label);
      badge = el('span', { id: 'sidebar-update-badge', className: 'sidebar-update-badge', title: 'Có bản cập nhật mới', hidden: true },
        [el('span', { className: 'sidebar-update-dot', 'aria-hidden': 'true' }), 'Có bản mới']);
      row.appendChild(badge);
    }
    label.textContent = 'Phiên bản ' + state.appVersion;
    var on = isUpdateLocked();
    var next = on && state.updateInfo.version ? String(state.updateInfo.version) : '';
    badge.hidden = !on;
    if (next) {
      badge.setAttribute('aria-label', 'Có bản mới ' + next);
      badge.title = 'Có bản Vantora mới ' + next;
    } else {
      badge.removeAttribute('aria-label');
      badge.title = 'Có bản cập nhật mới';
    }
  }

  function buildSettingsUpdateSection() {
    var pending = isUpdateLocked();
    var next = pending && state.updateInfo.version ? String(state.updateInfo.version) : '';
    var status;
    if (state.updateChecking) {
      status = el('p', { className: 'settings-update-status', textContent: 'Đang kiểm tra bản mới…' });
    } else if (pending) {
      status = el('p', { className: 'settings-update-status' }, el('span', { className: 'badge badge-warn', textContent: 'Cần cập nhật lên ' + next }));
    } else if (state.updateChecked && !state.updateError) {
      status = el('p', { className: 'settings-update-status is-ok' }, [icon('checkCircle'), 'Đã là bản mới nhất']);
    } else {
      status = el('p', { className: 'settings-update-status',
        textContent: 'Nhấn "Kiểm tra bản mới" để tìm bản cập nhật từ ' + SITE_HOST + '.' });
    }
    var action = pending
      ? el('button', { type: 'button', id: 'btn-settings-update-now', className: 'btn btn-primary',
        disabled: state.updateChecking || state.updatingApp || state.importBusy, onClick: startInstallUpdate },
        [icon('download'), 'Cập nhật lên ' + next])
      : el('button', { type: 'button', id: 'btn-check-update', className: 'btn', disabled: state.updateChecking || state.updatingApp,
        'aria-busy': state.updateChecking ? 'true' : null, onClick: handleCheckUpdate },
        state.updateChecking ? [icon('loader', 'spin'), 'Đang kiểm tra…'] : [icon('refresh'), 'Kiểm tra bản mới']);
    return el('section', { id: 'settings-update-card', className: 'card settings-update-card', 'aria-labelledby': 'settings-update-heading' }, [
      el('h2', { id: 'settings-update-heading', className: 'card-title', textContent: 'Cập nhật app' }),
      el('div', { className: 'settings-update-row' }, [
        el('div', { className: 'settings-update-text' }, [
          el('strong', { className: 'settings-update-version', textContent: 'Phiên bản hiện tại ' + state.appVersion }),
          status
        ]),
        action
      ]),
      state.updateError ? buildErrorAlert('settings-update-error', state.updateError, 'mt-md') : null
    ]);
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
    play: { host: '#play-main', build: buildPlayView },
    playResult: { host: '#play-result', build: buildPlayResult },
    packModal: { host: '#pack-modal-card', build: buildPackModal, clear: false },
    settings: { host: '#settings-list', build: buildSettingsView, focusFallback: { 'btn-le-forget': 'btn-le-pick' } },
    career: { host: '#career-body', build: buildCareerView }
  };

  // Backend events (and the shell's window drag events) and their handlers.
  var EVENTS = {
    'launch-step': onLaunchStepEvent,
    'import-progress': onImportProgress,
    'update-available': applyUpdateCheckResult,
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
    renderRegion(document.querySelector(region.host), region.build, region);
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
    if (isUpdateLocked()) { handleUpdateOverlayKeydown(e); return; }
    if (state.modal) { handlePackModalKeydown(e); return; }
    handleAddMenuKeydown(e);
  }

  function wireHandlers() {
    listenAll();
    document.querySelectorAll('.nav-btn').forEach(function (btn) {
      btn.addEventListener('click', function () {
        closeAddMenu(false);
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
      $('pack-modal-close').addEventListener('click', requestClosePackModal);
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

  // Preview only: opens one state of the pack dialog, each on the preview's sample archive.
  function applyOpenParam() {
    var open;
    try {
      open = new URLSearchParams(window.location.search).get('open');
    } catch (err) {
      return;
    }
    var inspect = function (then) {
      api.call('pick_rar').then(function (path) {
        return api.call('inspect_rar', { path: path }).then(function (info) { then(path, info || {}); });
      }).catch(function () {});
    };
    if (open === 'import-confirm') {
      api.call('pick_rar').then(startInspectRar, function () {});
    } else if (open === 'import-progress') {
      inspect(function (path, info) {
        startImportRar(info.archive || path, info.dest_parent || 'D:\\Vantora', info.pack_name || 'Bản Mod mẫu', info.unpacked_size);
      });
    } else if (open === 'import-done') {
      inspect(function (path, info) {
        openPackModal({ mode: 'done', doneData: { packName: info.pack_name, archive: info.archive || path, older: info.older || null },
          archiveDeleted: false, olderDeleted: false, confirmAction: null, busyAction: false, actionError: null }, '#btn-done-close');
      });
    } else if (open === 'import-error') {
      openPackModal({ mode: 'error', title: 'Giải nén thất bại',
        message: 'File RAR bị hỏng ở Main\\mm\\mod_cua_bo\\x.fifamod. Hãy tải lại file rồi thử lại.' });
    } else if (open === 'confirm-remove') {
      requestRemovePack(currentPackEntry());
    } else if (open === 'add-menu') {
      toggleAddMenu(false);
    }
  }

  function start() {
    fillIcons();
    wireHandlers();
    renderSidebarVersion();
    try {
      applyQueryParams();
    } catch (err) {
      setActiveTab('play');
    }
    if (state.embed === 'ingame') {
      state.initialized = true;
      loadSettings().then(function () { document.documentElement.setAttribute('data-ready', 'true'); });
      return;
    }
    renderUpdateOverlay();
    render('play');
    render('settings');
    state.initialized = true;
    Promise.all([initAppVersion(), loadSettings(), loadPackInfo(), loadLiveEditors(false), syncRequiredUpdate()]).then(function () {
      if (state.themeOverride) applyTheme(state.themeOverride);
      if (!api.isShell) applyOpenParam();
      document.documentElement.setAttribute('data-ready', 'true');
    });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
