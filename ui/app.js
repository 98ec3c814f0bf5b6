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
    careerTabOrder: [],
    lastClubTab: null,
    lastCareerTab: null,
    simNoteOpen: false,
    highlightTeamId: null,
    highlightTimer: null,
    careerSearch: null,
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

  // ---- career: shared pieces ----
  var CLUB_TAB_IDS = ['overview', 'next', 'medical', 'finance', 'manager', 'players'];
  var CLUB_TAB_LABELS = { overview: 'Tổng quan', next: 'Trận tới', medical: 'Y tế & thể lực', finance: 'Tài chính',
    manager: 'HLV & danh hiệu', players: 'Cầu thủ' };
  var viCollator = new Intl.Collator('vi');
  var CAREER_LOADING_TEXT = 'Đang đọc và phân tích dữ liệu save Career…';

  function listOf(v) { return Array.isArray(v) ? v : []; }
  function objOf(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : null; }
  function careerOf(a) { return a ? objOf(a.career) : null; }
  function num0(v) { var n = Number(v); return v !== null && v !== undefined && v !== '' && isFinite(n) ? n : 0; }
  function isNum(v) { return typeof v === 'number' && isFinite(v); }
  function hasValue(v) { return v !== undefined && v !== null && v !== ''; }
  function sameId(a, b) { return a !== null && a !== undefined && b !== null && b !== undefined && String(a) === String(b); }
  function findBy(list, test) { for (var i = 0; i < list.length; i++) if (test(list[i], i)) return list[i]; return null; }
  function userTeamId(a) {
    var c = careerOf(a);
    if (c && c.user_teamid !== undefined && c.user_teamid !== null) return c.user_teamid;
    var ut = a ? objOf(a.user_team) : null;
    return ut && ut.teamid !== undefined ? ut.teamid : null;
  }
  function isUserRow(row, uid) {
    return (uid !== null && uid !== undefined && row.teamid === uid) || row.is_user === true || row.is_user_team === true;
  }
  function seasonLabelOf(label, start) {
    if (label) return String(label);
    var s = Number(start);
    if (start === null || start === undefined || start === '' || !isFinite(s)) return '';
    return s + '/' + String(s + 1).slice(-2);
  }
  function viInt(v) { return intFormat.format(num0(v)); }
  function commaDecimals(v, digits) {
    var n = numberOrNull(v);
    return n === null ? '—' : n.toFixed(digits).replace('.', ',');
  }
  function signed(v) { var n = num0(v); return n > 0 ? '+' + n : String(n); }
  function emptyText(text) { return el('p', { className: 'view-desc is-empty', textContent: text }); }
  function noteLine(iconName, text, id) {
    return el('div', { className: 'career-note', id: id || null }, [icon(iconName), el('span', { textContent: text })]);
  }
  function badge(text, kind, title) { return el('span', { className: 'badge' + (kind ? ' badge-' + kind : ''), textContent: text, title: title || null }); }
  function youBadge() { return badge('Bạn', 'accent'); }
  function col(label, title, className) { return { label: label, title: title || null, className: className || null }; }
  function td(content, className, attrs) { return el('td', Object.assign({ className: className || null }, attrs || {}), content); }
  function bar(children) { return el('div', { className: 'career-filter-bar' }, children); }
  function countText(text) { return el('span', { className: 'career-count', textContent: text }); }
  function posBadge(text) { return text ? badge(String(text), 'neutral') : '—'; }

  function hasClubScope(a) { return !!(a && objOf(a.club) && window.VNKClub); }

  // Name cells with a picture: the player's face, the club's crest.
  function faceName(id, name, options) {
    options = options || {};
    var label = el(options.plain ? 'span' : 'strong', { textContent: name || '—' });
    var n = Number(id);
    if (!window.VNKImg || !isFinite(n) || n <= 0) return label;
    return el('span', { className: 'name-face' }, [window.VNKImg.face(n, name || '', 'xs'), label]);
  }
  function crestName(id, name, options) {
    options = options || {};
    var text = name || '—';
    var label = el(options.strong ? 'strong' : 'span', { textContent: text });
    var n = Number(id);
    if (!window.VNKImg || id === null || id === undefined || id === '' || !isFinite(n) || n < 0 ||
        !name || name === '—' || name === 'Tự do') return label;
    return el('span', { className: 'name-face crest-name' }, [window.VNKImg.crest(n, name, 'sm', { hideOnFail: true }), label]);
  }
  function crestCell(row, uid, options) {
    return [crestName(row.teamid, row.team || (options && options.fallback) || '', options), isUserRow(row, uid) ? youBadge() : null];
  }

  // ---- career: loading, analysing, refreshing ----
  function findSave(path) { return path ? findBy(state.saves, function (s) { return s && s.path === path; }) : null; }

  function loadSaves(preferred) {
    state.savesLoading = true;
    state.savesError = null;
    renderCareerView();
    var listed = false;
    return api.call('list_saves').then(function (list) {
      state.saves = Array.isArray(list) ? list : [];
      listed = true;
      if (!state.saves.length) {
        state.selectedSavePath = '';
        state.analysis = null;
      } else if (findSave(preferred)) state.selectedSavePath = preferred;
      else if (!findSave(state.selectedSavePath)) state.selectedSavePath = state.saves[0].path;
    }, function (err) {
      state.savesError = errorMessage(err, 'Không tải được danh sách file save Career.');
    }).then(function () {
      state.savesLoading = false;
      renderCareerView();
      if (listed && state.selectedSavePath) return analyzeSave(state.selectedSavePath);
    });
  }

  function resetPerSaveSelections() {
    state.selectedStandingCompId = null;
    state.statsCompId = 'europe';
    state.myTeamCompId = 'all';
    state.selectedHistoryPlayerId = null;
    state.formulaOpen = false;
  }

  function analyzeSave(path, options) {
    if (!path) return Promise.resolve();
    options = options || {};
    var quiet = !!options.quiet && !!state.analysis;
    var seq = ++state.analyzeSeq;
    if (!quiet) {
      state.analysisLoading = true;
      state.analysisError = null;
      renderCareerView();
    }
    return api.call('analyze_save', { path: path }).then(function (answer) {
      if (seq !== state.analyzeSeq) return;
      if (quiet) state.autoRefreshedAt = formatHHMM(new Date());
      var different = !options.sameCareer && state.analyzedPath !== path;
      state.analyzedPath = path;
      state.analysis = objOf(answer) || {};
      if (different) resetPerSaveSelections();
      var override = state.leagueOverride;
      var forced = override ? findBy(listOf(state.analysis.leagues), function (l) { return sameId(l.leagueid, override); }) : null;
      state.selectedLeagueId = forced ? forced.leagueid : pickDefaultLeagueId(state.analysis);
      state.selectedStandingCompId = pickDefaultStandingCompId(state.analysis, different ? null : state.selectedStandingCompId);
    }, function (err) {
      if (seq !== state.analyzeSeq || quiet) return;
      state.analysisError = errorMessage(err, 'Không đọc được dữ liệu trong file save này.');
    }).then(function () {
      if (seq !== state.analyzeSeq) return;
      state.analysisLoading = false;
      renderCareerView();
      prebuildCareerSearchIndex(state.analysis);
    });
  }

  function pickDefaultStandingCompId(a, kept) {
    var list = listOf(careerOf(a) && careerOf(a).standings);
    if (!list.length) return null;
    var uid = userTeamId(a);
    var s = (state.leagueOverride && findBy(list, function (x) { return sameId(x.compobjid, state.leagueOverride); })) ||
      (kept !== null && kept !== undefined && findBy(list, function (x) { return sameId(x.compobjid, kept); })) ||
      findBy(list, function (x) { return listOf(x.rows).some(function (r) { return r.is_user === true || (uid !== null && r.teamid === uid); }); }) ||
      list[0];
    return s.compobjid;
  }

  function pickDefaultLeagueId(a) {
    var leagues = listOf(a && a.leagues);
    if (!leagues.length) return null;
    var uid = a.user_team ? a.user_team.teamid : null;
    if (uid !== null && uid !== undefined) {
      var mine = leagues.map(function (l, i) { return { l: l, i: i }; }).filter(function (x) {
        return listOf(x.l.rows).some(function (r) { return r.teamid === uid; });
      });
      if (mine.length) {
        mine.sort(function (x, y) {
          var lx = isNum(x.l.level) ? x.l.level : 999, ly = isNum(y.l.level) ? y.l.level : 999;
          return lx - ly || (x.l.is_international ? 1 : 0) - (y.l.is_international ? 1 : 0) ||
            (x.l.has_stats === false ? 1 : 0) - (y.l.has_stats === false ? 1 : 0) || x.i - y.i;
        });
        return mine[0].l.leagueid;
      }
    }
    var withStats = leagues.filter(function (l) { return l.has_stats !== false; });
    if (!withStats.length) withStats = leagues;
    return withStats.reduce(function (best, l) { return listOf(l.rows).length > listOf(best.rows).length ? l : best; }).leagueid;
  }

  function autoRefreshCareer(path) {
    if (!path) return Promise.resolve(false);
    var before = findSave(state.selectedSavePath);
    return api.call('list_saves').then(function (list) {
      if (Array.isArray(list)) state.saves = list;
    }, function () {}).then(function () {
      var fresh = findSave(path);
      var selected = state.selectedSavePath;
      var gone = !!selected && !findSave(selected);
      var same = !selected || path === selected || gone ||
        !!(before && fresh && before.title && before.title === fresh.title);
      if (!same) return false;
      if (state.analysisLoading) return true;
      state.selectedSavePath = path;
      return analyzeSave(path, { quiet: true, sameCareer: true }).then(function () { return true; });
    });
  }

  function onSaveChanged(payload) {
    var path = payload && typeof payload.path === 'string' ? payload.path : '';
    return autoRefreshCareer(path).then(function (done) {
      if (done) return;
      state.saveChangedInfo = { path: path, timeStr: formatHHMM(new Date()) };
      updateNavBadge();
      if (state.activeTab === 'career') renderCareerView();
    });
  }

  function onCareerLiveChanged() {
    var first = state.saves[0];
    if (state.selectedSavePath && first && first.path === state.selectedSavePath && state.analysis) {
      autoRefreshCareer(state.selectedSavePath);
    }
  }

  // ---- career: tabs ----
  function careerWholeTabs(a) {
    var tabs = careerOf(a)
      ? [['standings', 'Bảng xếp hạng'], ['scorers', 'Thống kê cầu thủ'], ['ballon_dor', 'Danh hiệu cá nhân'],
        ['discipline', 'Thẻ phạt'], ['top_players', 'Cầu thủ hay nhất'], ['prospects', 'Wonderkid'],
        ['coefficients', 'Hệ số'], ['history', 'Lịch sử']]
      : [['standings', 'Bảng xếp hạng'], ['scorers', 'Vua phá lưới'], ['discipline', 'Thẻ phạt'],
        ['top_players', 'Cầu thủ hay nhất'], ['prospects', 'Wonderkid'], ['coefficients', 'Hệ số'], ['history', 'Lịch sử']];
    if (!hasClubScope(a)) tabs.splice(tabs.length - 1, 0, ['my_team', 'Đội của tôi']);
    return tabs.map(function (t) { return { id: t[0], label: t[1] }; });
  }
  function careerClubTabs() {
    var list = window.VNKClub && Array.isArray(window.VNKClub.TABS) ? window.VNKClub.TABS : null;
    return list || CLUB_TAB_IDS.map(function (id) { return { id: id, label: CLUB_TAB_LABELS[id] }; });
  }

  function selectCareerTab(id) {
    state.careerSubtab = id;
    state.careerScope = CLUB_TAB_IDS.indexOf(id) >= 0 ? 'club' : 'career';
    if (state.careerScope === 'club') state.lastClubTab = id;
    else state.lastCareerTab = id;
  }

  function rerenderCareerKeepFocus(id) {
    renderCareerView();
    var node = id ? $(id) : null;
    if (!node) return;
    try {
      node.focus({ preventScroll: true });
    } catch (err) {
      node.focus();
    }
  }

  // Settles the scope and the tab for the answer on screen; answers the scope's tab list.
  function settleCareerTabs(a) {
    var club = hasClubScope(a);
    var clubTabs = club ? careerClubTabs() : [];
    var whole = careerWholeTabs(a);
    if (club && state.careerSubtab === 'my_team') state.careerSubtab = 'players';
    state.careerScope = club && CLUB_TAB_IDS.indexOf(state.careerSubtab) >= 0 ? 'club' : 'career';
    state.careerTabOrder = clubTabs.concat(whole).map(function (t) { return t.id; });
    var list = state.careerScope === 'club' ? clubTabs : whole;
    if (!findBy(list, function (t) { return t.id === state.careerSubtab; })) state.careerSubtab = list[0].id;
    return list;
  }

  function clubCtx() {
    return {
      openPlayer: function (id) {
        var idx = buildCareerSearchIndex(state.analysis);
        var p = findBy(idx.players, function (x) { return sameId(x.playerid, id); });
        if (p) openSearchPlayerDialog(p);
      },
      goTab: function (id) {
        selectCareerTab(['next', 'medical', 'finance', 'manager', 'players', 'overview'].indexOf(id) >= 0 ? id : 'overview');
        rerenderCareerKeepFocus('subtab-' + state.careerSubtab);
        var main = $('main-content');
        if (main) main.scrollTop = 0;
      },
      goCareer: function (id, compId) {
        selectCareerTab(id);
        if (compId !== undefined && compId !== null) state.selectedStandingCompId = compId;
        rerenderCareerKeepFocus('subtab-' + id);
      }
    };
  }

  // ---- career: rendering ----
  function renderCareerView() {
    var toolbar = $('career-toolbar'), notice = $('career-save-changed'), body = $('career-body');
    if (!toolbar || !notice || !body) return;
    render('career');
  }

  function buildCareerView() {
    var search = state.careerSearch;
    var hadFocus = !!(search && document.activeElement === search.input);
    var caret = hadFocus ? [search.input.selectionStart, search.input.selectionEnd, search.input.selectionDirection] : null;
    if (search) search.rebuilding = true;
    try {
      buildCareerToolbar($('career-toolbar'));
      buildCareerNotice($('career-save-changed'));
      var body = $('career-body');
      clearNode(body);
      buildCareerBody(body);
    } finally {
      if (search) search.rebuilding = false;
    }
    if (search && hadFocus && search.wrap.isConnected && document.activeElement !== search.input) {
      restoreSearchFocus(search, caret);
    }
  }

  function buildCareerToolbar(host) {
    var search = state.careerSearch;
    Array.from(host.childNodes).forEach(function (child) { if (!search || child !== search.wrap) host.removeChild(child); });
    var busy = state.savesLoading || state.analysisLoading;
    var select = el('select', { id: 'save-select', className: 'select', disabled: state.savesLoading || !state.saves.length });
    if (state.savesLoading && !state.saves.length) select.appendChild(el('option', { textContent: 'Đang tìm file save…' }));
    else if (!state.saves.length) select.appendChild(el('option', { textContent: 'Chưa có file save Career' }));
    else {
      state.saves.forEach(function (s) {
        var opt = el('option', { value: s.path, textContent: (s.title || s.file_name || '') + ' (' + (s.file_name || '') + ') — ' +
          formatRelativeTime(s.modified, s.modified_ms) });
        if (s.path === state.selectedSavePath) opt.selected = true;
        select.appendChild(opt);
      });
    }
    select.addEventListener('change', function () {
      state.selectedSavePath = select.value;
      analyzeSave(select.value);
    });
    var field = el('label', { className: 'career-save-field' }, [el('span', { className: 'sr-only', textContent: 'File save Career' }), select]);
    var refresh = el('button', { type: 'button', id: 'btn-career-refresh', className: 'btn', disabled: busy,
      onClick: function () { loadSaves(state.selectedSavePath); } }, [icon('refresh', busy ? 'spin' : null), el('span', { textContent: 'Làm mới' })]);
    var before = search && search.wrap.parentNode === host ? search.wrap : null;
    host.insertBefore(field, before);
    host.insertBefore(refresh, before);
    var a = state.analysis;
    if (careerOf(a)) mountCareerSearch(isIngame() && $('ingame-search-host') ? $('ingame-search-host') : host);
    else if (search && search.wrap.parentNode === host) host.removeChild(search.wrap);
    if (search || state.careerSearch) state.careerSearch.refresh();
    var line = buildCareerDateLine();
    if (line) host.appendChild(line);
  }

  function userTeamBadge(a) {
    var ut = objOf(a && a.user_team);
    return ut ? badge('Đội của bạn: ' + (ut.name || ''), 'accent') : badge('Chưa xác định CLB đang dẫn dắt', 'neutral');
  }

  function buildCareerDateLine() {
    var a = state.analysis;
    if (state.savesLoading || state.analysisLoading || state.savesError || state.analysisError || !state.saves.length || !a) return null;
    var c = careerOf(a);
    if (!c) {
      return el('div', { className: 'career-date-line is-muted' }, [icon('info'),
        el('span', { textContent: 'Save này chưa có thống kê trận (chưa đá trận nào)' })]);
    }
    var parts = [];
    if (c.date) parts.push('Ngày trong game: ' + formatDateVN(c.date));
    var label = seasonLabelOf(c.season_label, c.season_start);
    if (label) parts.push('Mùa ' + label);
    if (!parts.length) return null;
    var onScreen = state.analyzedPath === state.selectedSavePath;
    var comps = listOf(c.competitions).length;
    var tail = null;
    if (c.live === true && onScreen) {
      tail = el('span', { className: 'live-chip', title: 'Số liệu đang chơi, chưa cần lưu game' }, [el('span', { className: 'live-dot' }),
        el('span', { textContent: 'Trực tiếp từ game' + (state.autoRefreshedAt ? ' · ' + state.autoRefreshedAt : '') })]);
    } else if (state.autoRefreshedAt && onScreen) {
      tail = el('span', { className: 'career-auto', textContent: 'Tự cập nhật theo lần lưu game lúc ' + state.autoRefreshedAt });
    }
    return el('div', { className: 'career-date-line' }, [icon('calendar'), el('span', { textContent: parts.join(' · ') }),
      userTeamBadge(a), comps > 0 ? el('span', { textContent: comps + ' giải đấu' }) : null, tail]);
  }

  function buildCareerNotice(host) {
    clearNode(host);
    var info = state.saveChangedInfo;
    host.hidden = !info;
    if (!info) return;
    var clear = function () { state.saveChangedInfo = null; updateNavBadge(); };
    host.appendChild(el('div', { className: 'alert-banner is-warn' }, [
      el('div', { className: 'alert-body' }, [icon('clock'), el('span', { textContent: 'Có dữ liệu mới từ lần lưu game lúc ' + info.timeStr })]),
      el('div', { className: 'row-gap' }, [
        el('button', { type: 'button', id: 'btn-career-apply', className: 'btn btn-sm btn-primary', textContent: 'Cập nhật',
          onClick: function () { clear(); loadSaves(info.path); } }),
        el('button', { type: 'button', className: 'btn btn-sm btn-icon', 'aria-label': 'Ẩn thông báo save mới',
          onClick: function () { clear(); renderCareerView(); } }, icon('x'))
      ])
    ]));
  }

  function careerLoadingCard() {
    return el('div', { className: 'card', 'aria-live': 'polite', 'aria-busy': 'true' }, [
      el('span', { className: 'sr-only', textContent: CAREER_LOADING_TEXT }),
      el('div', { className: 'skeleton-line', style: 'width: 38%' }),
      el('div', { className: 'skeleton-line mt-sm', style: 'width: 72%' }),
      el('div', { className: 'skeleton-box mt-md' })
    ]);
  }

  function buildCareerBody(host) {
    if (state.savesLoading && !state.analysis) { host.appendChild(careerLoadingCard()); return; }
    if (state.savesError) {
      host.appendChild(el('div', { className: 'card' }, [buildStateBox('xCircle', state.savesError, true),
        smallButton('Thử lại', function () { loadSaves(); }, { id: 'btn-career-retry' })]));
      return;
    }
    if (!state.saves.length) {
      host.appendChild(el('div', { className: 'card' }, buildStateBox('barChart',
        'Chưa thấy save Career nào. Vào game, chơi Career và lưu lại, rồi quay lại đây.')));
      return;
    }
    if (state.analysisLoading) { host.appendChild(careerLoadingCard()); return; }
    if (state.analysisError) {
      host.appendChild(el('div', { className: 'card' }, [buildStateBox('xCircle', state.analysisError, true),
        smallButton('Thử lại', function () { analyzeSave(state.selectedSavePath); }, { id: 'btn-career-retry' })]));
      return;
    }
    if (!state.analysis) return;
    buildAnalysisBody(host, state.analysis);
  }

  function buildAnalysisBody(host, a) {
    if (!careerOf(a)) {
      host.appendChild(el('div', { className: 'career-strip' }, [el('strong', { textContent: (a.save && a.save.title) || 'Save Career' }),
        userTeamBadge(a), el('span', { textContent: listOf(a.leagues).length + ' giải đấu' })]));
    }
    var tabs = settleCareerTabs(a);
    if (hasClubScope(a)) {
      host.appendChild(buildSegmented('Phạm vi phân tích', [{ value: 'club', label: 'CLB của tôi' }, { value: 'career', label: 'Toàn Career' }],
        state.careerScope, function (scope) {
          if (scope === state.careerScope) return;
          selectCareerTab(scope === 'club' ? state.lastClubTab || 'overview' : state.lastCareerTab || 'standings');
          rerenderCareerKeepFocus('career-scope-' + scope);
        }, 'career-scope'));
    }
    var list = el('div', { className: 'career-tabs', role: 'tablist', 'aria-label': 'Mục phân tích Career' });
    tabs.forEach(function (t, i) {
      var btn = el('button', { type: 'button', id: 'subtab-' + t.id, role: 'tab', className: 'career-tab',
        'aria-selected': t.id === state.careerSubtab ? 'true' : 'false', tabindex: t.id === state.careerSubtab ? '0' : '-1',
        'aria-controls': 'career-tabpanel', textContent: t.label });
      btn.addEventListener('click', function () { selectCareerTab(t.id); rerenderCareerKeepFocus('subtab-' + t.id); });
      btn.addEventListener('keydown', function (e) {
        var n = tabs.length, j = null;
        if (e.key === 'ArrowRight') j = (i + 1) % n;
        else if (e.key === 'ArrowLeft') j = (i - 1 + n) % n;
        else if (e.key === 'Home') j = 0;
        else if (e.key === 'End') j = n - 1;
        if (j === null) return;
        e.preventDefault();
        selectCareerTab(tabs[j].id);
        rerenderCareerKeepFocus('subtab-' + tabs[j].id);
      });
      list.appendChild(btn);
    });
    host.appendChild(list);
    var id = state.careerSubtab;
    var panel;
    if (state.careerScope === 'club' && id !== 'players') {
      panel = el('div', { id: 'career-tabpanel', role: 'tabpanel', 'aria-labelledby': 'subtab-' + id });
      host.appendChild(panel);
      window.VNKClub.render(id, panel, a, clubCtx());
      return;
    }
    panel = el('div', { id: 'career-tabpanel', className: 'card career-panel', role: 'tabpanel', 'aria-labelledby': 'subtab-' + id });
    host.appendChild(panel);
    renderCareerSubpanel(panel, a);
  }

  function renderCareerSubpanel(panel, a) {
    var build = CAREER_TABS[state.careerSubtab === 'players' ? 'my_team' : state.careerSubtab] || CAREER_TABS.standings;
    build(panel, a);
  }

  // ---- career: standings, statistics, discipline, awards ----
  var DEEPER_SIM_NOTE = 'FC 27 chỉ mô phỏng từng trận cho giải của bạn và các giải bạn chọn ở mục “Mô phỏng sâu hơn” (Deeper Simulation) lúc tạo Career. Những giải khác game chỉ có bảng xếp hạng khi giải đó hết mùa. Muốn theo dõi nhiều giải, hãy bật mục này khi tạo Career mới (chọn tối đa 10 giải).';
  var REGION_FILTERS = {
    europe: { label: 'CLB · Châu Âu', regions: ['europe'] },
    clubs: { label: 'CLB · Toàn thế giới', regions: ['europe', 'world'] },
    international: { label: 'Đội tuyển quốc gia · Toàn thế giới', regions: ['international'] }
  };
  var REGION_ORDER = ['europe', 'clubs', 'international'];

  function isUnsimulated(s) { return !(num0(s.played) !== 0) && !(num0(s.total) !== 0); }
  function compName(s) { return s.name || 'Giải #' + s.compobjid; }
  function sumPlayed(s) { return listOf(s.rows).reduce(function (acc, r) { return acc + num0(r.p); }, 0); }

  function onSelect(select, handler) {
    select.addEventListener('change', function () { handler(select.value); rerenderCareerKeepFocus(select.id); });
    return select;
  }

  function renderCareerStandingsSubpanel(panel, a) {
    var c = careerOf(a), uid = userTeamId(a);
    var list = listOf(c.standings);
    var shown = findBy(list, function (s) { return sameId(s.compobjid, state.selectedStandingCompId); }) ||
      findBy(list, function (s) { return listOf(s.rows).some(function (r) { return isUserRow(r, uid); }); }) ||
      list.reduce(function (best, s) { return sumPlayed(s) > sumPlayed(best) ? s : best; });
    state.selectedStandingCompId = shown.compobjid;
    var unsim = list.filter(isUnsimulated);
    var shownUnsim = isUnsimulated(shown);
    var notStarted = num0(shown.played) === 0;
    var select = el('select', { id: 'career-standings-select', className: 'select', 'aria-label': 'Chọn giải đấu' });
    list.forEach(function (s) {
      var u = isUnsimulated(s);
      if (u && s !== shown) return;
      var opt = el('option', { value: String(s.compobjid), className: num0(s.played) === 0 ? 'opt-not-started' : null,
        textContent: compName(s) + (u ? ' · chưa có kết quả' : num0(s.played) === 0 ? ' · chưa đá' : '') });
      if (s === shown) opt.selected = true;
      select.appendChild(opt);
    });
    onSelect(select, function (v) {
      var s = findBy(list, function (x) { return String(x.compobjid) === v; });
      state.selectedStandingCompId = s ? s.compobjid : v;
    });
    var items = [select];
    if (notStarted) items.push(badge(shownUnsim ? 'Chưa có kết quả' : 'Chưa đá', 'neutral'));
    var noteOpen = !!state.simNoteOpen;
    if (unsim.length && !shownUnsim) {
      items.push(el('button', { type: 'button', id: 'btn-sim-note', className: 'btn btn-sm btn-link', 'aria-expanded': noteOpen ? 'true' : 'false',
        'aria-controls': 'sim-note', onClick: function () { state.simNoteOpen = !noteOpen; rerenderCareerKeepFocus('btn-sim-note'); } },
        [icon('info'), el('span', { textContent: unsim.length + ' giải chưa có kết quả' }), icon('chevronDown', noteOpen ? 'is-open' : null)]));
    }
    var rows = listOf(shown.rows);
    items.push(countText(rows.length + ' đội'));
    panel.appendChild(bar(items));
    if (unsim.length && !shownUnsim && noteOpen) panel.appendChild(noteLine('info', DEEPER_SIM_NOTE, 'sim-note'));
    if (shownUnsim) {
      panel.appendChild(el('p', { id: 'sim-note', className: 'view-desc is-empty', textContent: 'Game chưa có kết quả của ' + (shown.name || 'giải này') + '. ' + DEEPER_SIM_NOTE }));
      return;
    }
    if (!rows.length) { panel.appendChild(emptyText('Giải đấu này chưa có kết quả trận nào.')); return; }
    if (notStarted) panel.appendChild(noteLine('info', 'Mùa giải chưa bắt đầu (0/' + num0(shown.total) + ' trận). Bảng sẽ có số liệu sau trận đầu tiên.'));
    else if (num0(shown.total) && num0(shown.played) < num0(shown.total)) panel.appendChild(noteLine('info', 'Đã đá ' + num0(shown.played) + '/' + num0(shown.total) + ' trận.'));
    panel.appendChild(buildDataTable([col('#', 'Thứ hạng'), col('Đội'), col('Tr', 'Số trận đã đấu', 'num'), col('T', 'Thắng', 'num'),
      col('H', 'Hòa', 'num'), col('B', 'Thua', 'num'), col('BT', 'Bàn thắng', 'num'), col('BB', 'Bàn thua', 'num'),
      col('HS', 'Hiệu số', 'num'), col('Đ', 'Tổng điểm', 'num')], rows, function (r, i) {
      var cls = [isUserRow(r, uid) ? 'is-user-team' : '', state.highlightTeamId !== null && state.highlightTeamId !== undefined &&
        sameId(r.teamid, state.highlightTeamId) ? 'is-search-hit' : ''].join(' ').trim();
      return { className: cls || null, cells: [td(notStarted ? '–' : String(r.pos !== undefined && r.pos !== null ? r.pos : i + 1)),
        td([crestName(r.teamid, r.team || 'Đội #' + r.teamid), isUserRow(r, uid) ? youBadge() : null]),
        td(String(num0(r.p)), 'num'), td(String(num0(r.w)), 'num'), td(String(num0(r.d)), 'num'), td(String(num0(r.l)), 'num'),
        td(String(num0(r.gf)), 'num'), td(String(num0(r.ga)), 'num'), td(signed(r.gd), 'num'), td(el('strong', { textContent: String(num0(r.pts)) }), 'num')] };
    }));
  }

  function buildLeagueSelect(a) {
    var leagues = listOf(a.leagues);
    var select = el('select', { id: 'career-league-select', className: 'select', 'aria-label': 'Chọn giải đấu' });
    var groups = {};
    leagues.forEach(function (l) {
      var g = l.is_international ? '\u0000intl' : l.country || 'Khác';
      (groups[g] = groups[g] || []).push(l);
    });
    var names = Object.keys(groups).filter(function (g) { return g !== '\u0000intl'; }).sort(viCollator.compare);
    if (groups['\u0000intl']) names.push('\u0000intl');
    names.forEach(function (g) {
      var og = el('optgroup', { label: g === '\u0000intl' ? 'Quốc tế' : g });
      groups[g].slice().sort(function (x, y) { return num0(x.level) - num0(y.level) || viCollator.compare(x.name || '', y.name || ''); })
        .forEach(function (l) {
          var opt = el('option', { value: String(l.leagueid), textContent: l.name || 'Giải #' + l.leagueid });
          if (sameId(l.leagueid, state.selectedLeagueId)) opt.selected = true;
          og.appendChild(opt);
        });
      select.appendChild(og);
    });
    return onSelect(select, function (v) {
      var l = findBy(leagues, function (x) { return String(x.leagueid) === v; });
      state.selectedLeagueId = l ? l.leagueid : v;
    });
  }

  function renderLeagueTables(panel, a) {
    var leagues = listOf(a.leagues);
    if (!leagues.length) { panel.appendChild(emptyText('Chưa có dữ liệu giải đấu trong file save này.')); return; }
    var league = findBy(leagues, function (l) { return sameId(l.leagueid, state.selectedLeagueId); }) || leagues[0];
    state.selectedLeagueId = league.leagueid;
    var rows = listOf(league.rows);
    panel.appendChild(bar([buildLeagueSelect(a), countText(rows.length + ' đội')]));
    if (!rows.length) { panel.appendChild(emptyText('Giải đấu này chưa có đội nào thi đấu.')); return; }
    var details = league.has_stats !== false;
    var groups = isNum(league.groups) ? league.groups : 1;
    if (!details) panel.appendChild(noteLine('info', 'Game không lưu điểm số chi tiết của giải này, chỉ có thứ hạng.'));
    if (groups > 1) panel.appendChild(noteLine('info', 'Giải chia ' + groups + ' bảng; game không lưu đội nào thuộc bảng nào nên các đội cùng hạng được xếp cạnh nhau.'));
    var uid = a.user_team ? a.user_team.teamid : null;
    var cols = details
      ? [col('#', 'Thứ hạng hiện tại'), col('Đội'), col('Tr', 'Số trận đã đấu', 'num'), col('T', 'Số trận thắng', 'num'), col('H', 'Số trận hòa', 'num'),
        col('B', 'Số trận thua (bại)', 'num'), col('BT', 'Bàn thắng', 'num'), col('BB', 'Bàn thua', 'num'), col('HS', 'Hiệu số bàn thắng bại', 'num'),
        col('Đ', 'Tổng điểm', 'num'), col('Mùa trước', 'Thứ hạng mùa trước', 'num')]
      : [col('#', 'Thứ hạng hiện tại'), col('Đội'), col('Tr', 'Số trận đã đấu', 'num'), col('Mùa trước', 'Thứ hạng mùa trước', 'num')];
    panel.appendChild(buildDataTable(cols, rows, function (r, i) {
      var moved = num0(r.prev_league_id) > 0 && !sameId(r.prev_league_id, league.leagueid);
      var prev = moved ? 'Đổi hạng' : num0(r.prev_pos) > 0 ? String(r.prev_pos) : '—';
      var mine = uid !== null && uid !== undefined && r.teamid === uid;
      var club = td([crestName(r.teamid, r.team || 'Đội #' + r.teamid), mine ? youBadge() : null,
        r.champion === true && num0(r.prev_pos) === 1 && !moved ? badge('ĐKVĐ', 'warn', 'Đương kim vô địch (mùa trước)') : null,
        r.unbeaten_league === true && num0(r.played) > 0 ? badge('Bất bại', 'neutral') : null]);
      var pos = td(String(r.pos !== undefined && r.pos !== null ? r.pos : i + 1));
      var cells = details
        ? [pos, club, td(String(num0(r.played)), 'num'), td(String(num0(r.won)), 'num'), td(String(num0(r.drawn)), 'num'),
          td(String(num0(r.lost)), 'num'), td(String(num0(r.gf)), 'num'), td(String(num0(r.ga)), 'num'), td(signed(r.gd), 'num'),
          td(el('strong', { textContent: String(num0(r.pts)) }), 'num'), td(prev, 'num')]
        : [pos, club, td(String(num0(r.played)), 'num'), td(prev, 'num')];
      return { className: mine ? 'is-user-team' : null, cells: cells };
    }));
  }

  function aggregateCareerStats(rows, uid) {
    var byKey = new Map(), out = [];
    var COUNTS = ['app', 'rated_app', 'mins', 'goals', 'assists', 'motm', 'yellow', 'red', 'clean_sheets', 'saves', 'goals_conceded'];
    rows.forEach(function (r) {
      var key = r.playerid !== undefined && r.playerid !== null ? 'i' + String(r.playerid) : 'n' + r.name + '\u0000' + r.teamid;
      var mine = isUserRow(r, uid);
      var rec = byKey.get(key);
      if (!rec) {
        rec = { playerid: r.playerid, name: r.name || '—', team: r.team || '—', teamid: r.teamid, position: hasValue(r.position) ? r.position : '',
          age: r.age, overall: r.overall, is_user_team: mine, rsum: 0, most: -1 };
        COUNTS.forEach(function (k) { rec[k] = 0; });
        byKey.set(key, rec);
        out.push(rec);
      }
      var app = num0(r.app);
      // A player who joined the user's club stays with it, whatever he played elsewhere.
      var keepUser = rec.userClub && !mine;
      if ((app > rec.most && !keepUser) || (mine && r.teamid !== rec.teamid)) {
        if (r.team) rec.team = r.team;
        if (r.teamid !== undefined) rec.teamid = r.teamid;
        if (hasValue(r.position)) rec.position = r.position;
        if (r.age !== undefined) rec.age = r.age;
        if (r.overall !== undefined) rec.overall = r.overall;
        rec.most = Math.max(rec.most, app);
        if (mine) rec.userClub = true;
      }
      if (mine) { rec.is_user_team = true; rec.userClub = true; }
      COUNTS.forEach(function (k) { rec[k] += num0(r[k]); });
      if (isNum(r.avg_rating) && num0(r.rated_app) > 0) rec.rsum += r.avg_rating * num0(r.rated_app);
    });
    out.forEach(function (rec) { rec.avg_rating = rec.rated_app > 0 ? rec.rsum / rec.rated_app : null; });
    return out;
  }

  function compIndex(c) {
    var m = {};
    listOf(c && c.competitions).forEach(function (x) { m[String(x.compobjid)] = x; });
    return m;
  }

  function careerStatRows(c, compId) {
    var comps = compIndex(c);
    var region = REGION_FILTERS[compId];
    return listOf(c && c.player_stats).filter(function (r) {
      var comp = comps[String(r.compobjid)];
      var friendly = !!comp && comp.kind === 'friendly';
      if (compId === 'all') return !friendly;
      if (region) return !friendly && !!comp && region.regions.indexOf(comp.region) >= 0;
      return String(r.compobjid) === String(compId);
    });
  }

  function buildStatsCompSelect(c) {
    var comps = listOf(c.competitions);
    var regions = comps.some(function (x) { return !!x.region; });
    var v = state.statsCompId;
    var known = v === 'all' || (regions && REGION_FILTERS[v]) || comps.some(function (x) { return sameId(x.compobjid, v); });
    if (!known) state.statsCompId = regions ? 'europe' : 'all';
    var select = el('select', { id: 'career-stats-comp-select', className: 'select', 'aria-label': 'Lọc theo giải đấu' });
    var add = function (value, text) {
      var opt = el('option', { value: value, textContent: text });
      if (String(state.statsCompId) === value) opt.selected = true;
      select.appendChild(opt);
    };
    if (regions) REGION_ORDER.forEach(function (k) { add(k, REGION_FILTERS[k].label); });
    add('all', 'Tất cả giải chính thức');
    comps.slice().sort(function (x, y) { return viCollator.compare(x.name || '', y.name || ''); }).forEach(function (x) {
      add(String(x.compobjid), compName(x) + (x.kind === 'friendly' ? ' (Giao hữu)' : ''));
    });
    return onSelect(select, function (val) { state.statsCompId = val; });
  }

  var STATS_BOARDS = [{ value: 'goals', label: 'Bàn thắng' }, { value: 'assists', label: 'Kiến tạo' }, { value: 'avg_rating', label: 'Điểm TB' },
    { value: 'motm', label: 'Cầu thủ hay nhất trận' }, { value: 'clean_sheets', label: 'Giữ sạch lưới' }];

  function byName(a, b) { return viCollator.compare(a.name || '', b.name || ''); }
  function ratingOr(v) { return v === null || v === undefined ? -1 : v; }
  function isKeeper(pos) { return pos === 0 || String(pos).toUpperCase() === 'GK'; }

  function ratingMinimum(list) {
    var m = list.reduce(function (acc, p) { return Math.max(acc, p.app); }, 0);
    return { most: m, min: m >= 5 ? Math.max(5, Math.ceil(0.3 * m)) : Math.max(1, Math.ceil(0.3 * m)) };
  }

  function filterAndSortStatsBoard(list, board) {
    var keep, order;
    if (board === 'goals') {
      keep = function (p) { return p.goals > 0; };
      order = function (x, y) { return y.goals - x.goals || y.assists - x.assists || x.app - y.app || byName(x, y); };
    } else if (board === 'assists') {
      keep = function (p) { return p.assists > 0; };
      order = function (x, y) { return y.assists - x.assists || y.goals - x.goals || x.app - y.app || byName(x, y); };
    } else if (board === 'motm') {
      keep = function (p) { return p.motm > 0; };
      order = function (x, y) { return y.motm - x.motm || ratingOr(y.avg_rating) - ratingOr(x.avg_rating) || y.goals - x.goals || byName(x, y); };
    } else if (board === 'clean_sheets') {
      keep = function (p) { return isKeeper(p.position) && p.clean_sheets > 0; };
      order = function (x, y) { return y.clean_sheets - x.clean_sheets || x.goals_conceded - y.goals_conceded ||
        ratingOr(y.avg_rating) - ratingOr(x.avg_rating) || byName(x, y); };
    } else {
      var min = ratingMinimum(list).min;
      keep = function (p) { return p.rated_app > 0 && p.avg_rating !== null && p.app >= min; };
      order = function (x, y) { return y.avg_rating - x.avg_rating || y.app - x.app || y.goals - x.goals || byName(x, y); };
    }
    return list.filter(keep).sort(order).slice(0, 50);
  }

  function computeCareerLeaderboard(a, board, compId) {
    var c = careerOf(a), uid = userTeamId(a);
    var leaders = objOf(c.leaders);
    var notes = [];
    if (compId === 'all' && leaders && Array.isArray(leaders[board])) {
      var recs = {};
      aggregateCareerStats(careerStatRows(c, 'all'), uid).forEach(function (r) { recs[String(r.playerid)] = r; });
      var rows = leaders[board].map(function (item) {
        var rec = recs[String(item.playerid)] || null;
        var pick = function (k, dflt) { return item[k] !== undefined && item[k] !== null && item[k] !== '' ? item[k] : rec && rec[k] !== undefined ? rec[k] : dflt; };
        var row = { playerid: item.playerid, name: pick('name', '—'), team: pick('team', '—'), teamid: pick('teamid', null),
          position: rec ? rec.position : '', app: pick('app', 0) };
        ['goals', 'assists', 'motm', 'clean_sheets'].forEach(function (k) { row[k] = rec ? rec[k] : 0; });
        row.avg_rating = rec ? rec.avg_rating : null;
        row[board] = item.value !== undefined && item.value !== null ? item.value : rec ? rec[board] : row[board];
        var tid = item.teamid !== undefined && item.teamid !== null ? item.teamid : rec ? rec.teamid : null;
        row.is_user_team = !!(rec && rec.is_user_team) || (uid !== null && tid === uid);
        return row;
      });
      if (board === 'avg_rating') notes.push('Chỉ tính cầu thủ đủ số trận tối thiểu.');
      return { rows: rows, notes: notes };
    }
    var agg = aggregateCareerStats(careerStatRows(c, compId), uid);
    if (board === 'avg_rating') {
      var rm = ratingMinimum(agg);
      if (rm.most > 0) notes.push('Chỉ tính cầu thủ đá từ ' + rm.min + ' trận có chấm điểm trở lên.');
    }
    return { rows: filterAndSortStatsBoard(agg, board), notes: notes };
  }

  function renderPlayerStatsSubpanel(panel, a) {
    var c = careerOf(a);
    var board = findBy(STATS_BOARDS, function (b) { return b.value === state.statsBoard; }) ? state.statsBoard : 'goals';
    var compSelect = buildStatsCompSelect(c);
    panel.appendChild(bar([buildSegmented('Bảng thống kê cầu thủ', STATS_BOARDS, board, function (v) {
      state.statsBoard = v; rerenderCareerKeepFocus('seg-stats-' + v);
    }, 'seg-stats'), compSelect]));
    var result = computeCareerLeaderboard(a, board, state.statsCompId);
    var notes = result.notes.slice();
    if (board === 'clean_sheets') notes.push('Chỉ tính thủ môn (GK).');
    if (notes.length || result.rows.length) {
      panel.appendChild(el('div', { className: 'career-meta' }, [el('span', { textContent: notes.join(' · ') }), countText(result.rows.length + ' cầu thủ')]));
    }
    if (!result.rows.length) { panel.appendChild(emptyText('Chưa có thống kê cầu thủ cho lựa chọn này.')); return; }
    var cs = board === 'clean_sheets';
    var cols = [col('#', 'Thứ hạng'), col('Cầu thủ'), col('Đội'), col('Tr', 'Số trận ra sân', 'num'),
      cs ? col('Sạch lưới', 'Số trận giữ sạch lưới', 'num') : null, col('Bàn', 'Số bàn thắng', 'num'), col('Kiến tạo', 'Số kiến tạo', 'num'),
      col('MOTM', 'Cầu thủ hay nhất trận', 'num'), col('Điểm TB', 'Điểm trung bình trận', 'num')];
    var strong = function (key, text) { return key === board ? el('strong', { textContent: text }) : text; };
    panel.appendChild(buildDataTable(cols, result.rows, function (r, i) {
      return { className: r.is_user_team ? 'is-user-team' : null, cells: [td(String(i + 1)), td(faceName(r.playerid, r.name)),
        td([crestName(r.teamid, r.team), r.is_user_team ? youBadge() : null]), td(String(num0(r.app)), 'num'),
        cs ? td(strong('clean_sheets', String(num0(r.clean_sheets))), 'num') : null, td(strong('goals', String(num0(r.goals))), 'num'),
        td(strong('assists', String(num0(r.assists))), 'num'), td(strong('motm', String(num0(r.motm))), 'num'),
        td(strong('avg_rating', formatRating(r.avg_rating)), 'num')] };
    }));
  }

  function renderLegacyScorers(panel, a) {
    var scope = state.scorerScope === 'league' ? 'league' : 'world';
    var items = [buildSegmented('Phạm vi vua phá lưới', [{ value: 'world', label: 'Toàn thế giới' }, { value: 'league', label: 'Theo giải đang chọn' }],
      scope, function (v) { state.scorerScope = v; rerenderCareerKeepFocus('seg-old-scorer-' + v); }, 'seg-old-scorer')];
    if (scope === 'league' && listOf(a.leagues).length) items.push(buildLeagueSelect(a));
    panel.appendChild(bar(items));
    var byLeague = objOf(a.scorers_by_league) || {};
    var list = scope === 'world' ? listOf(a.scorers_world) : listOf(byLeague[String(state.selectedLeagueId)]);
    if (!list.length) { panel.appendChild(emptyText('Chưa có thống kê ghi bàn cho phạm vi này.')); return; }
    var uid = a.user_team ? a.user_team.teamid : null;
    panel.appendChild(buildDataTable([col('#'), col('Cầu thủ'), col('Đội'), scope === 'world' ? col('Giải') : null, col('Tr', 'Số trận ra sân', 'num'),
      col('Bàn', 'Số bàn thắng', 'num'), col('Vàng', 'Thẻ vàng', 'num'), col('Đỏ', 'Thẻ đỏ', 'num'), col('Phong độ', 'Chỉ số phong độ', 'num')], list, function (r, i) {
      var mine = uid !== null && uid !== undefined && r.teamid === uid;
      return { className: mine ? 'is-user-team' : null, cells: [td(String(i + 1)), td(faceName(r.playerid, r.name)),
        td([crestName(r.teamid, r.team || '—'), mine ? youBadge() : null]), scope === 'world' ? td(r.league || '—') : null,
        td(String(num0(r.apps)), 'num'), td(el('strong', { textContent: String(num0(r.goals)) }), 'num'), td(String(num0(r.yellows)), 'num'),
        td(String(num0(r.reds)), 'num'), td(String(num0(r.form)), 'num')] };
    }));
  }

  function renderLegacyDiscipline(panel, a) {
    var uid = a.user_team ? a.user_team.teamid : null;
    var known = uid !== null && uid !== undefined;
    var filter = known && state.disciplineFilter === 'user' ? 'user' : 'all';
    if (known) {
      panel.appendChild(bar([buildSegmented('Lọc thẻ phạt', [{ value: 'all', label: 'Tất cả giải' }, { value: 'user', label: 'Chỉ đội của bạn' }], filter,
        function (v) { state.disciplineFilter = v; rerenderCareerKeepFocus('seg-disc-' + v); }, 'seg-disc')]));
    }
    var list = listOf(a.discipline).filter(function (r) { return filter === 'all' || r.teamid === uid; });
    if (!list.length) { panel.appendChild(emptyText('Chưa có cầu thủ nào nhận thẻ.')); return; }
    panel.appendChild(buildDataTable([col('#'), col('Cầu thủ'), col('Đội'), col('Giải'), col('Tr', 'Số trận ra sân', 'num'),
      col('Thẻ vàng', 'Số thẻ vàng', 'num'), col('Thẻ đỏ', 'Số thẻ đỏ', 'num'), col('Điểm phạt', 'Điểm phạt (Thẻ vàng = 1, Thẻ đỏ = 3)', 'num')], list, function (r, i) {
      var mine = known && r.teamid === uid;
      var pts = isNum(r.points) ? r.points : num0(r.yellows) + 3 * num0(r.reds);
      return { className: mine ? 'is-user-team' : null, cells: [td(String(i + 1)), td(faceName(r.playerid, r.name)),
        td([crestName(r.teamid, r.team || '—'), mine ? youBadge() : null]), td(r.league || '—'), td(String(num0(r.apps)), 'num'),
        td(String(num0(r.yellows)), 'num'), td(String(num0(r.reds)), 'num'), td(el('strong', { textContent: String(pts) }), 'num')] };
    }));
  }

  function renderDisciplineSubpanel(panel, a) {
    var c = careerOf(a), uid = userTeamId(a);
    var known = uid !== null && uid !== undefined;
    var filter = known && state.disciplineFilter === 'user' ? 'user' : 'all';
    var items = [];
    if (known) {
      items.push(buildSegmented('Lọc thẻ phạt', [{ value: 'all', label: 'Mọi đội' }, { value: 'user', label: 'Chỉ đội của bạn' }], filter,
        function (v) { state.disciplineFilter = v; rerenderCareerKeepFocus('seg-disc-' + v); }, 'seg-disc'));
    }
    items.push(buildStatsCompSelect(c));
    panel.appendChild(bar(items));
    var rows = aggregateCareerStats(careerStatRows(c, state.statsCompId), uid).map(function (p) {
      p.points = p.yellow + 3 * p.red;
      return p;
    }).filter(function (p) { return p.points > 0 && (filter === 'all' || p.is_user_team); })
      .sort(function (x, y) { return y.points - x.points || y.red - x.red || x.app - y.app || byName(x, y); }).slice(0, 50);
    if (!rows.length) { panel.appendChild(emptyText('Chưa có cầu thủ nào nhận thẻ cho lựa chọn này.')); return; }
    panel.appendChild(el('div', { className: 'career-meta' }, [el('span', { textContent: 'Điểm phạt: thẻ vàng 1 điểm, thẻ đỏ 3 điểm.' }),
      countText(rows.length + ' cầu thủ')]));
    panel.appendChild(buildDataTable([col('#', 'Thứ hạng'), col('Cầu thủ'), col('Đội'), col('Tr', 'Số trận ra sân', 'num'),
      col('Thẻ vàng', 'Số thẻ vàng', 'num'), col('Thẻ đỏ', 'Số thẻ đỏ', 'num'), col('Điểm phạt', 'Thẻ vàng 1 điểm, thẻ đỏ 3 điểm', 'num')], rows, function (r, i) {
      return { className: r.is_user_team ? 'is-user-team' : null, cells: [td(String(i + 1)), td(faceName(r.playerid, r.name)),
        td([crestName(r.teamid, r.team), r.is_user_team ? youBadge() : null]), td(String(r.app), 'num'), td(String(r.yellow), 'num'),
        td(String(r.red), 'num'), td(el('strong', { textContent: String(r.points) }), 'num')] };
    }));
  }

  var AWARD_FOOTNOTE = 'Bảng do app tự tính từ thống kê thật trong save, cập nhật mỗi lần bạn lưu game.';

  function renderBallonDorSubpanel(panel, a) {
    var c = careerOf(a) || {}, uid = userTeamId(a);
    var shoe = Array.isArray(c.golden_shoe);
    if (state.awardScope === 'golden_shoe' && !shoe) state.awardScope = 'ballon_dor';
    var scope = ['ballon_dor', 'kopa', 'golden_shoe'].indexOf(state.awardScope) >= 0 ? state.awardScope : 'ballon_dor';
    var opts = [{ value: 'ballon_dor', label: 'Quả bóng vàng' }, { value: 'kopa', label: 'Golden Boy (U21)' }];
    if (shoe) opts.push({ value: 'golden_shoe', label: 'Giày vàng châu Âu' });
    var open = !!state.formulaOpen;
    panel.appendChild(bar([buildSegmented('Bảng xếp hạng giải thưởng', opts, scope, function (v) {
      state.awardScope = v; rerenderCareerKeepFocus('seg-award-' + v);
    }, 'seg-award'), el('button', { type: 'button', id: 'btn-formula-toggle', className: 'btn btn-sm btn-link', 'aria-expanded': open ? 'true' : 'false',
      'aria-controls': 'career-formula-box', onClick: function () { state.formulaOpen = !open; rerenderCareerKeepFocus('btn-formula-toggle'); } },
    [icon('info'), el('span', { textContent: 'Cách tính' }), icon('chevronDown', open ? 'is-open' : null)])]));
    if (scope === 'golden_shoe') { renderGoldenShoe(panel, c, uid, open); return; }
    if (open) panel.appendChild(noteLine('award', c.formula || 'Điểm được tính từ bàn thắng, kiến tạo, MOTM, điểm trung bình trận, OVR và cấp độ giải đấu.', 'career-formula-box'));
    var list = listOf(scope === 'kopa' ? c.kopa : c.ballon_dor);
    if (!list.length) {
      panel.appendChild(emptyText(scope === 'kopa' ? 'Chưa có cầu thủ U21 đủ điều kiện trong bảng Golden Boy.' : 'Chưa có dữ liệu Quả bóng vàng (chưa đủ trận).'));
      panel.appendChild(el('p', { className: 'career-footnote', textContent: AWARD_FOOTNOTE }));
      return;
    }
    panel.appendChild(el('div', { className: 'podium' }, list.slice(0, 3).map(function (p, i) { return podiumCard(p, i, uid); })));
    if (list.length > 3) {
      panel.appendChild(buildDataTable([col('#', 'Hạng'), col('Cầu thủ'), col('Đội'), col('Tuổi', null, 'num'), col('VT', 'Vị trí', 'ctr'),
        col('Bàn', null, 'num'), col('Kiến tạo', null, 'num'), col('MOTM', null, 'num'), col('Điểm TB', null, 'num'), col('Điểm', 'Điểm tổng hợp', 'num')],
      list.slice(3), function (p, i) {
        var mine = isUserRow(p, uid);
        return { className: mine ? 'is-user-team' : null, cells: [td(String(p.rank !== undefined && p.rank !== null ? p.rank : i + 4)),
          td(faceName(p.playerid, p.name)), td(crestCell(p, uid)), td(isNum(p.age) ? String(p.age) : '—', 'num'), td(posBadge(p.position), 'ctr'),
          td(String(num0(p.goals)), 'num'), td(String(num0(p.assists)), 'num'), td(String(num0(p.motm)), 'num'), td(formatRating(p.avg_rating), 'num'),
          td(el('strong', { textContent: formatPoints(p.points) }), 'num')] };
      }));
    }
    panel.appendChild(el('p', { className: 'career-footnote', textContent: AWARD_FOOTNOTE }));
  }

  function podiumCard(p, i, uid) {
    var rank = p.rank !== undefined && p.rank !== null ? p.rank : i + 1;
    var mine = isUserRow(p, uid);
    var keeper = String(p.position || '').toUpperCase() === 'GK';
    var stat = function (label, value) { return el('div', { className: 'podium-stat' }, [el('strong', { textContent: value }), el('span', { textContent: label })]); };
    return el('div', { className: 'podium-card rank-' + rank + (mine ? ' is-user-team' : '') }, [
      el('div', { className: 'podium-head' }, [el('span', { className: 'podium-rank' }, [rank === 1 ? icon('trophy') : null, '#' + rank]),
        el('span', { className: 'podium-points', textContent: formatPoints(p.points) + ' điểm' })]),
      el('div', { className: 'podium-name' }, faceName(p.playerid, p.name)),
      el('div', { className: 'row-gap' }, [p.position ? badge(String(p.position), 'neutral') : null, isNum(p.overall) ? badge('OVR ' + p.overall, 'neutral') : null]),
      el('div', { className: 'podium-team' }, [crestName(p.teamid, p.team), mine ? youBadge() : null,
        el('span', { textContent: '· ' + (p.nation || '—') + ' · ' + (isNum(p.age) ? p.age : '—') + ' tuổi' })]),
      el('div', { className: 'podium-stats' }, [stat('Trận', String(num0(p.app))),
        keeper ? stat('Sạch lưới', String(num0(p.clean_sheets))) : stat('Bàn', String(num0(p.goals))),
        stat('Kiến tạo', String(num0(p.assists))), stat('MOTM', String(num0(p.motm))), stat('Điểm TB', formatRating(p.avg_rating))])
    ]);
  }

  function renderGoldenShoe(panel, c, uid, open) {
    if (open) {
      panel.appendChild(noteLine('award', 'Như luật thật: chỉ tính bàn thắng ở giải VĐQG hạng cao nhất của các nước châu Âu, nhân hệ số theo bảng xếp hạng hệ số quốc gia UEFA trong Career của bạn: hạng 1–5 ×2; hạng 6–21 ×1,5; còn lại ×1.', 'career-formula-box'));
    }
    var list = listOf(c.golden_shoe);
    if (!list.length) { panel.appendChild(emptyText('Chưa có bàn thắng nào ở các giải VĐQG châu Âu.')); return; }
    panel.appendChild(buildDataTable([col('#', 'Hạng'), col('Cầu thủ'), col('Đội · Giải'), col('Bàn', null, 'num'),
      col('Hệ số', 'Theo hạng UEFA của giải', 'num'), col('Điểm', null, 'num')], list, function (p, i) {
      var mine = uid !== null && uid !== undefined && p.teamid === uid;
      var factor = isNum(p.factor) ? String(p.factor).replace('.', ',') : '1';
      return { className: mine ? 'is-user-team' : null, cells: [td(String(p.rank !== undefined && p.rank !== null ? p.rank : i + 1)),
        td(faceName(p.playerid, p.name)), td([el('div', null, [crestName(p.teamid, p.team), mine ? youBadge() : null]),
          el('div', { className: 'muted-small', textContent: p.league || '' })]), td(String(num0(p.goals)), 'num'), td('×' + factor, 'num'),
        td(el('strong', { textContent: formatPoints(p.points) }), 'num')] };
    }));
  }

  // ---- career: players, young talents, coefficients, the user's players, history ----
  var WONDERKID_POT = 80;
  var POS_FILTERS = [{ value: 'all', label: 'Tất cả' }, { value: 'gk', label: 'GK' }, { value: 'def', label: 'Hậu vệ' },
    { value: 'mid', label: 'Tiền vệ' }, { value: 'att', label: 'Tiền đạo' }];

  function posFilterBar(count) {
    return bar([buildSegmented('Lọc theo vị trí', POS_FILTERS, state.posFilter, function (v) {
      state.posFilter = v; rerenderCareerKeepFocus('seg-pos-' + v);
    }, 'seg-pos'), countText(count)]);
  }
  function byPos(p) { return state.posFilter === 'all' || posGroup(p.position) === state.posFilter; }
  function ageCell(p) {
    var age = calcAge(p.birth_date);
    return td(age === null ? '—' : String(age), 'num', { title: p.birth_date ? 'Sinh ngày ' + formatDateVN(p.birth_date) : null });
  }
  function ovrPotCell(p) {
    var diff = num0(p.potential) - num0(p.overall);
    return td([String(isNum(p.overall) ? p.overall : '—') + ' → ', el('strong', { textContent: isNum(p.potential) ? String(p.potential) : '—' }),
      diff > 0 && isNum(p.potential) && isNum(p.overall) ? el('span', { className: 'accent-text', textContent: ' (+' + diff + ')' }) : null], 'num');
  }

  function renderPlayerList(panel, a, list, young) {
    var uid = userTeamId(a);
    var kept = list.filter(byPos);
    panel.appendChild(posFilterBar(kept.length + ' cầu thủ'));
    if (!kept.length) { panel.appendChild(emptyText('Không có cầu thủ nào ở nhóm vị trí này.')); return; }
    var cols = [col('#'), col('Cầu thủ'), col('Vị trí', null, 'ctr'), col('Đội'), col('Quốc tịch'), col('Tuổi', null, 'num')];
    cols = cols.concat(young ? [col('OVR → POT', 'Chỉ số hiện tại → Tiềm năng tối đa', 'num')]
      : [col('OVR', 'Chỉ số tổng quát hiện tại', 'num'), col('POT', 'Tiềm năng tối đa', 'num')]);
    panel.appendChild(buildDataTable(cols, kept, function (p, i) {
      var mine = uid !== null && uid !== undefined && p.teamid === uid;
      var cells = [td(String(i + 1)), td(faceName(p.playerid, p.name)), td(posBadge(posName(p.position)), 'ctr'),
        td([crestName(p.teamid, p.team || 'Tự do'), mine ? youBadge() : null]), td(p.nation || '—'), ageCell(p)];
      cells = cells.concat(young ? [ovrPotCell(p)] : [td(el('strong', { textContent: isNum(p.overall) ? String(p.overall) : '—' }), 'num'),
        td(isNum(p.potential) ? String(p.potential) : '—', 'num')]);
      return { className: 'is-clickable' + (mine ? ' is-user-team' : ''), cells: cells, onClick: function () { openSummaryPlayerDialog(p); } };
    }));
  }

  function renderTopPlayers(panel, a) { renderPlayerList(panel, a, listOf(a.top_players), false); }

  function renderProspects(panel, a) {
    var scope = state.prospectScope === 'all' ? 'all' : 'generated';
    var items = [buildSegmented('Nhóm cầu thủ trẻ', [{ value: 'generated', label: 'Do game sinh ra' }, { value: 'all', label: 'Mọi cầu thủ trẻ' }],
      scope, function (v) { state.prospectScope = v; rerenderCareerKeepFocus('seg-wk-' + v); }, 'seg-wk')];
    if (scope === 'generated') {
      items.push(buildSegmented('Đang ở đâu', [{ value: 'all', label: 'Tất cả' }, { value: 'mine', label: 'Đội của tôi' }, { value: 'other', label: 'Nơi khác' }],
        state.prospectSource, function (v) { state.prospectSource = v; rerenderCareerKeepFocus('seg-wksrc-' + v); }, 'seg-wksrc'));
    }
    panel.appendChild(bar(items));
    if (scope === 'all') renderPlayerList(panel, a, listOf(a.prospects), true);
    else renderGeneratedPlayers(panel, a);
  }

  function renderGeneratedPlayers(panel, a) {
    var list = listOf(a.generated);
    if (!list.length) { panel.appendChild(emptyText('Save này chưa có cầu thủ nào do game sinh ra.')); return; }
    var src = state.prospectSource;
    var kept = list.filter(function (p) {
      return (src === 'all' || (src === 'other' ? p.source === 'other' : p.source !== 'other')) && byPos(p);
    });
    var wonder = function (p) { return num0(p.potential) >= WONDERKID_POT; };
    panel.appendChild(posFilterBar(kept.length + ' cầu thủ · ' + kept.filter(wonder).length + ' wonderkid (tiềm năng từ 80)'));
    if (!kept.length) { panel.appendChild(emptyText('Không có cầu thủ nào ở nhóm này.')); return; }
    panel.appendChild(buildDataTable([col('#'), col('Cầu thủ'), col('Vị trí', null, 'ctr'), col('Đội'), col('Quốc tịch'), col('Tuổi', null, 'num'),
      col('OVR → POT', 'Chỉ số hiện tại → Tiềm năng thật lưu trong save', 'num'), col('Về đội', 'Ngày gia nhập đội hiện tại')], kept, function (p, i) {
      return { className: 'is-clickable' + (wonder(p) ? ' is-wonderkid' : ''), onClick: function () { openSummaryPlayerDialog(p); },
        cells: [td(String(i + 1)), td([faceName(p.playerid, p.name), wonder(p) ? badge('Wonderkid', 'accent') : null,
          p.is_new === true ? badge('Mới', 'warn', 'Xuất hiện trong 45 ngày gần đây của Career') : null]),
        td(posBadge(posName(p.position)), 'ctr'), td(crestName(p.teamid, p.team || 'Tự do')), td(p.nation || '—'), ageCell(p), ovrPotCell(p),
        td(p.joined ? formatDateVN(p.joined) : '—')] };
    }));
    panel.appendChild(el('p', { className: 'career-footnote', textContent: 'Tiềm năng lấy thẳng từ save, game chỉ cho xem khoảng ước đoán. Danh sách cập nhật sau mỗi lần game lưu.' }));
  }

  function renderCoefficients(panel, a) {
    var scope = state.coeffScope === 'nation' ? 'nation' : 'club';
    panel.appendChild(bar([buildSegmented('Loại hệ số', [{ value: 'club', label: 'Câu lạc bộ' }, { value: 'nation', label: 'Quốc gia' }], scope,
      function (v) { state.coeffScope = v; rerenderCareerKeepFocus('seg-coeff-' + v); }, 'seg-coeff')]));
    var list = listOf(scope === 'club' ? a.club_coefficients : a.nation_coefficients);
    if (!list.length) { panel.appendChild(emptyText('Chưa có dữ liệu bảng hệ số.')); return; }
    var uid = userTeamId(a);
    panel.appendChild(buildDataTable([col('#'), col(scope === 'club' ? 'Câu lạc bộ' : 'Quốc gia'), col('Mùa -4', 'Hệ số cách đây 4 mùa', 'num'),
      col('Mùa -3', 'Hệ số cách đây 3 mùa', 'num'), col('Mùa -2', 'Hệ số cách đây 2 mùa', 'num'), col('Mùa trước', 'Hệ số mùa trước', 'num'),
      col('Mùa này', 'Hệ số mùa này', 'num'), col('Tổng điểm', 'Tổng điểm hệ số tích lũy', 'num')], list, function (r, i) {
      var years = Array.isArray(r.years) ? r.years : [];
      var mine = scope === 'club' && uid !== null && uid !== undefined && r.teamid === uid;
      var cells = [td(String(i + 1)), td(scope === 'club' ? crestName(r.teamid, r.team, { strong: true }) : el('strong', { textContent: r.nation || '—' }))];
      for (var k = 0; k < 5; k++) cells.push(td(formatCoeffValue(years[k]), 'num'));
      cells.push(td(el('strong', { textContent: formatCoeffValue(r.points) }), 'num'));
      return { className: mine ? 'is-user-team' : null, cells: cells };
    }));
  }

  function renderMyTeamSeasonStats(panel, a) {
    var c = careerOf(a), uid = userTeamId(a);
    var mine = listOf(c.player_stats).filter(function (r) { return isUserRow(r, uid); });
    var comps = listOf(c.competitions).filter(function (x) { return mine.some(function (r) { return sameId(r.compobjid, x.compobjid); }); });
    if (state.myTeamCompId !== 'all' && !findBy(comps, function (x) { return sameId(x.compobjid, state.myTeamCompId); })) state.myTeamCompId = 'all';
    var index = compIndex(c);
    var rows = mine.filter(function (r) {
      if (state.myTeamCompId === 'all') { var comp = index[String(r.compobjid)]; return !(comp && comp.kind === 'friendly'); }
      return sameId(r.compobjid, state.myTeamCompId);
    });
    var agg = aggregateCareerStats(rows, uid).sort(function (x, y) {
      return y.goals - x.goals || y.assists - x.assists || y.app - x.app || num0(y.overall) - num0(x.overall);
    });
    var head = [el('h3', { className: 'career-section-title', textContent: 'Thống kê thi đấu mùa này' })];
    if (comps.length) {
      var select = el('select', { id: 'career-myteam-comp-select', className: 'select', 'aria-label': 'Chọn giải đấu của đội' });
      [{ v: 'all', t: 'Tất cả giải chính thức' }].concat(comps.map(function (x) {
        return { v: String(x.compobjid), t: compName(x) + (x.kind === 'friendly' ? ' (Giao hữu)' : '') };
      })).forEach(function (o) {
        var opt = el('option', { value: o.v, textContent: o.t });
        if (String(state.myTeamCompId) === o.v) opt.selected = true;
        select.appendChild(opt);
      });
      head.push(onSelect(select, function (v) { state.myTeamCompId = v; }));
    } else head.push(countText(agg.length + ' cầu thủ'));
    panel.appendChild(bar(head));
    if (!agg.length) { panel.appendChild(emptyText('Chưa có cầu thủ nào của đội bạn ra sân ở phạm vi này.')); return; }
    panel.appendChild(buildDataTable([col('#'), col('Cầu thủ'), col('VT', 'Vị trí', 'ctr'), col('Tuổi', null, 'num'), col('OVR', null, 'num'),
      col('Tr', 'Số trận ra sân', 'num'), col('Phút', 'Số phút thi đấu', 'num'), col('Bàn', null, 'num'), col('Kiến tạo', null, 'num'),
      col('MOTM', 'Cầu thủ hay nhất trận', 'num'), col('Vàng', 'Thẻ vàng', 'num'), col('Đỏ', 'Thẻ đỏ', 'num'), col('Điểm TB', null, 'num')], agg, function (p, i) {
      return { cells: [td(String(i + 1)), td(faceName(p.playerid, p.name)), td(posBadge(p.position), 'ctr'), td(isNum(p.age) ? String(p.age) : '—', 'num'),
        td(isNum(p.overall) ? String(p.overall) : '—', 'num'), td(String(p.app), 'num'), td(viInt(p.mins), 'num'),
        td(el('strong', { textContent: String(p.goals) }), 'num'), td(String(p.assists), 'num'), td(String(p.motm), 'num'), td(String(p.yellow), 'num'),
        td(String(p.red), 'num'), td(el('strong', { textContent: formatRating(p.avg_rating) }), 'num')] };
    }));
  }

  function renderMyTeam(panel, a) {
    var hasCareer = !!careerOf(a);
    var sections = [];
    if (hasCareer) {
      var s1 = el('div', { className: 'career-section' });
      renderMyTeamSeasonStats(s1, a);
      sections.push(s1);
    }
    var growth = listOf(a.user_growth);
    var s2 = el('div', { className: 'career-section' });
    if (!growth.length) s2.appendChild(emptyText('Chưa có dữ liệu phát triển cầu thủ của đội bạn trong mùa này.'));
    else {
      if (hasCareer) s2.appendChild(el('h3', { className: 'career-section-title', textContent: 'Chỉ số cầu thủ hiện tại' }));
      s2.appendChild(el('div', { className: 'career-meta' }, [el('span', { textContent: 'Bấm vào một cầu thủ để xem đầy đủ mọi chỉ số phát triển.' }),
        countText(growth.length + ' cầu thủ')]));
      var val = function (p, k) { return isNum(p[k]) ? String(p[k]) : '—'; };
      s2.appendChild(buildDataTable([col('#'), col('Cầu thủ'), col('OVR', 'Tổng quát', 'num'), col('Tốc độ', 'Tốc độ chạy', 'num'),
        col('Dứt điểm', null, 'num'), col('Chuyền', 'Chuyền ngắn', 'num'), col('Rê bóng', null, 'num'), col('Phòng ngự', 'Xoạc đứng', 'num'),
        col('Thể lực', null, 'num'), col('Chi tiết', null, 'ctr')], growth, function (p, i) {
        var open = function () { openPlayerDialog(p); };
        var btn = smallButton('Xem tất cả', function (e) { e.stopPropagation(); open(); });
        return { className: 'is-clickable', onClick: open, cells: [td(String(i + 1)), td(faceName(p.playerid, p.name)),
          td(el('strong', { textContent: val(p, 'overall') }), 'num'), td(val(p, 'sprintspeed'), 'num'), td(val(p, 'finishing'), 'num'),
          td(val(p, 'shortpassing'), 'num'), td(val(p, 'dribbling'), 'num'), td(val(p, 'standingtackle'), 'num'), td(val(p, 'stamina'), 'num'),
          td(btn, 'ctr')] };
      }));
    }
    sections.push(s2);
    var tow = listOf(a.team_of_week), awards = listOf(a.awards);
    if (tow.length || awards.length) {
      sections.push(el('div', { className: 'career-section' }, [el('h3', { className: 'career-section-title', textContent: 'Danh hiệu & Đội hình tiêu biểu' }),
        el('div', { className: 'row-gap wrap' }, tow.slice(0, 8).map(function (t) {
          return badge((t.name || '') + ' • ĐHTB tháng ' + (t.month !== undefined ? t.month : '') + ' (' + num0(t.weekswon) + ' tuần)', 'neutral');
        }).concat(awards.slice(0, 8).map(function (w) {
          return badge((w.name || '') + ' (' + (w.team || '') + ') • Giải thưởng mùa ' + (w.season !== undefined ? w.season : ''), 'warn');
        })))]));
    }
    sections.forEach(function (s) { panel.appendChild(s); });
  }

  function isCareerEmptyHistory(h) {
    if (!objOf(h)) return true;
    var rec = objOf(h.club_records) || {};
    return !listOf(h.seasons).length && !listOf(h.growth).length && !listOf(rec.apps).length && !listOf(rec.goals).length;
  }

  function historyHeading(iconName, text, extra) {
    return el('div', { className: 'career-history-head' }, [icon(iconName), el('h3', { className: 'career-section-title', textContent: text }),
      extra ? countText(extra) : null]);
  }

  function renderHistorySubpanel(panel, a) {
    var h = objOf(a.history);
    if (isCareerEmptyHistory(h)) {
      panel.appendChild(buildStateBox('history', 'Lịch sử sẽ có dần: mỗi lần bạn mở phân tích một save, app tự lưu lại mùa đó.'));
      return;
    }
    var seasons = listOf(h.seasons).slice().sort(function (x, y) { return num0(y.season_start) - num0(x.season_start); });
    panel.appendChild(historyHeading('calendar', 'Các mùa giải đã lưu', seasons.length + ' mùa'));
    if (!seasons.length) panel.appendChild(emptyText('Chưa có ảnh chụp mùa giải nào.'));
    seasons.forEach(function (s) { panel.appendChild(buildHistorySeasonCard(s)); });
    panel.appendChild(historyHeading('trophy', 'Kỷ lục CLB'));
    var rec = objOf(h.club_records);
    if (!rec || (!Array.isArray(rec.apps) && !Array.isArray(rec.goals))) panel.appendChild(emptyText('Chưa có dữ liệu kỷ lục CLB.'));
    else {
      var table = function (title, list, unit) {
        var box = el('div', { className: 'career-record' }, el('h4', { textContent: title }));
        if (!listOf(list).length) box.appendChild(emptyText('Chưa có số liệu.'));
        else box.appendChild(buildDataTable([col('#'), col('Cầu thủ'), col(unit, null, 'num')], list, function (r, i) {
          return { cells: [td(String(i + 1)), td(faceName(r.playerid, r.name)), td(el('strong', { textContent: viInt(r.value) }), 'num')] };
        }));
        return box;
      };
      panel.appendChild(el('div', { className: 'career-two' }, [table('Ra sân nhiều nhất', rec.apps, 'Trận'), table('Ghi bàn nhiều nhất', rec.goals, 'Bàn')]));
    }
    panel.appendChild(historyHeading('trendingUp', 'Phát triển cầu thủ'));
    var growth = listOf(h.growth);
    if (!growth.length) { panel.appendChild(emptyText('Chưa có dữ liệu phát triển cầu thủ cho CLB này.')); return; }
    var shown = findBy(growth, function (g) { return sameId(g.playerid, state.selectedHistoryPlayerId); }) || growth[0];
    state.selectedHistoryPlayerId = shown.playerid;
    var select = el('select', { id: 'history-player-select', className: 'select', 'aria-label': 'Chọn cầu thủ xem biểu đồ phát triển' });
    growth.forEach(function (g) {
      var pts = listOf(g.points), last = pts[pts.length - 1];
      var text = (g.name || 'Cầu thủ #' + g.playerid) + (last ? ' (' + (g.position || '—') + ' · OVR ' + last.overall + ' / POT ' + last.potential + ')' : '');
      var opt = el('option', { value: String(g.playerid), textContent: text });
      if (g === shown) opt.selected = true;
      select.appendChild(opt);
    });
    panel.appendChild(bar([onSelect(select, function (v) {
      var g = findBy(growth, function (x) { return String(x.playerid) === v; });
      state.selectedHistoryPlayerId = g ? g.playerid : v;
    })]));
    var points = listOf(shown.points).slice().sort(function (x, y) { var p = String(x.date || ''), q = String(y.date || ''); return p < q ? -1 : p > q ? 1 : 0; });
    if (!points.length) { panel.appendChild(emptyText('Chưa có mốc chỉ số nào được ghi cho cầu thủ này.')); return; }
    if (points.length === 1) {
      var p = points[0];
      var tile = function (label, value) { return el('div', { className: 'career-tile' }, [el('span', { textContent: label }), el('strong', { textContent: value })]); };
      panel.appendChild(el('div', { className: 'career-growth-one' }, [el('div', { className: 'career-tiles' }, [
        tile('Ngày ghi nhận', p.date ? formatDateVN(p.date) : '—'), tile('OVR hiện tại', isNum(p.overall) ? String(p.overall) : '—'),
        tile('Tiềm năng (POT)', isNum(p.potential) ? String(p.potential) : '—')]),
      el('p', { className: 'career-footnote', textContent: 'Mới có 1 mốc dữ liệu. Mở phân tích save sau khi chơi tiếp để vẽ biểu đồ đường phát triển.' })]));
      return;
    }
    panel.appendChild(buildGrowthSvgChart(shown, points));
  }

  function buildHistorySeasonCard(s) {
    var label = seasonLabelOf(s.season_label, s.season_start);
    var tile = function (title, value) {
      return el('div', { className: 'career-tile' }, [el('span', { textContent: title }), el('strong', { textContent: value, title: value })]);
    };
    var up = objOf(s.user_position), sc = objOf(s.user_top_scorer), as = objOf(s.user_top_assist), tot = objOf(s.user_totals);
    var top3 = function (title, list) {
      var items = listOf(list).slice(0, 3);
      return el('div', { className: 'career-box' }, [el('h4', { textContent: title }), items.length ? el('ol', { className: 'career-top3' }, items.map(function (x, i) {
        return el('li', null, [el('span', { textContent: '#' + (i + 1) }), el('span', { textContent: (x.name || '') + ' (' + (x.team || '') + ')' }),
          el('strong', { textContent: formatPoints(x.points) + ' đ' })]);
      })) : emptyText('Chưa đủ dữ liệu.')]);
    };
    var champs = listOf(s.champions);
    return el('div', { className: 'career-season-card' }, [
      el('div', { className: 'career-season-head' }, [el('strong', { textContent: label ? 'Mùa ' + label : 'Mùa giải' }),
        s.final === true ? badge('Kết thúc mùa', 'accent') : badge('Đang diễn ra', 'warn'),
        s.user_team && s.user_team.name ? badge(s.user_team.name, 'neutral') : null,
        s.last_date ? el('span', { className: 'career-count', textContent: 'Mốc ' + formatDateVN(s.last_date) }) : null]),
      el('div', { className: 'career-tiles' }, [
        tile('Thứ hạng đội', up ? 'Hạng ' + up.pos + ' · ' + (up.name || '') : 'Chưa có thứ hạng BXH'),
        tile('Vua phá lưới CLB', sc ? (sc.name || '') + ' (' + num0(sc.goals) + ' bàn)' : 'Chưa có'),
        tile('Vua kiến tạo CLB', as ? (as.name || '') + ' (' + num0(as.assists) + ' KT)' : 'Chưa có'),
        tile('Tổng cả đội', tot ? viInt(tot.goals) + ' bàn · ' + viInt(tot.assists) + ' KT (' + viInt(tot.app) + ' trận)' : '—')]),
      el('div', { className: 'career-boxes' }, [
        el('div', { className: 'career-box' }, [el('h4', { textContent: s.final === true ? 'Vô địch các giải' : 'Đứng đầu các giải' }),
          champs.length ? el('ul', { className: 'career-top3' }, champs.map(function (x) {
            return el('li', null, [el('span', { textContent: x.name || 'Giải đấu' }), el('strong', { textContent: x.team || '—' })]);
          })) : emptyText('Chưa có BXH giải đấu.')]),
        top3('Top 3 Quả bóng vàng', s.ballon_dor_top3), top3('Top 3 Golden Boy (U21)', s.kopa_top3),
        listOf(s.golden_shoe_top3).length ? top3('Top 3 Giày vàng châu Âu', s.golden_shoe_top3) : null])
    ]);
  }

  // ---- career: search, player cards, growth chart ----
  var FOLD_MAP = { 'đ': 'd', 'Đ': 'd', 'ø': 'o', 'Ø': 'o', 'æ': 'ae', 'Æ': 'ae', 'ß': 'ss', 'ł': 'l', 'Ł': 'l' };
  function foldVN(text) {
    var t = String(text === undefined || text === null ? '' : text);
    if (/^[\x20-\x7e]*$/.test(t)) return t.toLowerCase().trim(); // plain ASCII folds to its lower case
    return t.replace(/[đĐøØæÆßłŁ]/g, function (ch) { return FOLD_MAP[ch]; })
      .normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
  }

  // Index builds, by analysis object: a build runs in steps, between frames after the answer
  // arrives (prebuildCareerSearchIndex), and whatever is left runs at once when a query needs it.
  var searchIndexCache = new WeakMap();
  var INDEX_SLICE_MS = 8;

  function newSearchPlayer(id, name, team, teamid, position) {
    return { playerid: id, name: name || '—', team: team, teamid: teamid, position: position || '', app: 0, goals: 0, assists: 0, motm: 0,
      cs: 0, rsum: 0, rapp: 0, mainApp: -1, rows: [], is_user: false };
  }

  function addStatRow(b, r) {
    var key = String(r.playerid);
    var p = b.byId.get(key);
    if (!p) { p = newSearchPlayer(r.playerid, r.name, r.team || '', r.teamid, r.position); b.byId.set(key, p); b.players.push(p); }
    var comp = b.comps[String(r.compobjid)];
    p.rows.push(r);
    if (r.is_user_team === true) p.is_user = true;
    if (!(comp && comp.kind === 'friendly')) {
      p.app += num0(r.app); p.goals += num0(r.goals); p.assists += num0(r.assists); p.motm += num0(r.motm); p.cs += num0(r.clean_sheets);
      if (isNum(r.avg_rating) && num0(r.rated_app) > 0) { p.rsum += r.avg_rating * num0(r.rated_app); p.rapp += num0(r.rated_app); }
    }
    if (!(comp && comp.region === 'international') && num0(r.app) > p.mainApp) {
      p.mainApp = num0(r.app);
      if (r.team) p.team = r.team;
      p.teamid = r.teamid;
    }
  }

  function addSummaryPlayer(b, x) {
    var key = String(x.playerid);
    if (b.byId.has(key)) return;
    var p = newSearchPlayer(x.playerid, x.name, x.team || 'Tự do', x.teamid, posName(x.position));
    b.byId.set(key, p);
    b.players.push(p);
  }

  function addDirectoryEntry(b, d) {
    if (!Array.isArray(d) || typeof d[1] !== 'string' || d[1].charAt(0) === '#') return;
    var info = { playerid: d[0], name: d[1], teamid: d[2], overall: d[3], potential: d[4], birth_date: d[5], position: d[6], nation: d[7],
      team: b.teamNames[String(d[2])] || 'Tự do' };
    var key = String(d[0]);
    var p = b.byId.get(key);
    if (!p) { p = newSearchPlayer(d[0], d[1], info.team, d[2], posName(d[6])); b.byId.set(key, p); b.players.push(p); }
    p.info = info;
  }

  function foldPlayerKeys(b, p) {
    var team = b.foldedTeams.get(p.team);
    if (team === undefined) { team = foldVN(p.team); b.foldedTeams.set(p.team, team); }
    p.nameKey = foldVN(p.name);
    p.key = p.nameKey + ' ' + team;
    p.sortOverall = num0(p.info && p.info.overall);
  }

  // Rank order: the best overall first, then the most appearances and goals (a stable sort).
  function rankPlayers(b) {
    b.players.sort(function (x, y) { return y.sortOverall - x.sortOverall || y.app - x.app || y.goals - x.goals; });
  }

  // Every player's key in one text, one line each in rank order, so that a query is found by
  // scanning it; where each line starts and where its name ends. Lines are joined in pieces.
  function openPlayerLines(b) {
    b.lines = { starts: new Int32Array(b.players.length + 1), nameEnds: new Int32Array(b.players.length), at: 0, pieces: [], piece: [] };
    return b.players;
  }

  function addPlayerLine(b, p) {
    var l = b.lines, i = l.piece.length + l.pieces.length * 512;
    l.starts[i] = l.at;
    l.nameEnds[i] = l.at + p.nameKey.length;
    l.at += p.key.length + 1;
    l.piece.push(p.key);
    if (l.piece.length === 512) { l.pieces.push(l.piece.join('\n') + '\n'); l.piece = []; }
  }

  function closePlayerLines(b) {
    var l = b.lines;
    if (l.piece.length) l.pieces.push(l.piece.join('\n') + '\n');
    l.starts[b.players.length] = l.at;
    b.index.playerText = l.pieces.join('');
    b.index.playerStarts = l.starts;
    b.index.nameEnds = l.nameEnds;
    b.lines = null;
  }

  function addStandingTeams(b, s) {
    listOf(s.rows).forEach(function (r) {
      var key = String(r.teamid);
      var t = b.teamById.get(key);
      if (t && num0(s.played) <= num0(t.played)) return;
      var entry = { teamid: r.teamid, team: r.team || 'Đội #' + r.teamid, compobjid: s.compobjid, compName: compName(s), pos: r.pos, pts: r.pts,
        p: r.p, played: num0(s.played), total: num0(s.total), is_user: r.is_user === true };
      entry.key = foldVN(entry.team);
      if (t) b.teams[b.teams.indexOf(t)] = entry;
      else b.teams.push(entry);
      b.teamById.set(key, entry);
    });
  }

  // The steps of one build, in order: each is a list (or a function giving it once the steps
  // before have run) and what to do with each item.
  function startSearchIndexBuild(a) {
    var c = careerOf(a) || {};
    var b = { comps: compIndex(c), players: [], byId: new Map(), teams: [], teamById: new Map(), teamNames: objOf(a.directory_teams) || {},
      foldedTeams: new Map(), step: 0, at: 0, done: false };
    b.steps = [[listOf(c.player_stats), addStatRow], [listOf(a.generated), addSummaryPlayer], [listOf(a.prospects), addSummaryPlayer],
      [listOf(a.top_players), addSummaryPlayer], [listOf(a.directory), addDirectoryEntry], [function () { return b.players; }, foldPlayerKeys],
      [[b], rankPlayers], [function () { return openPlayerLines(b); }, addPlayerLine], [[b], closePlayerLines], [listOf(c.standings), addStandingTeams]];
    b.index = { players: b.players, teams: b.teams, playerText: '', playerStarts: new Int32Array(1), nameEnds: new Int32Array(0) };
    return b;
  }

  // Runs the build until it is done or until the clock passes the deadline; true when done.
  function runSearchIndexBuild(b, deadline) {
    while (b.step < b.steps.length) {
      var s = b.steps[b.step];
      if (typeof s[0] === 'function') s[0] = s[0]();
      var list = s[0], add = s[1];
      while (b.at < list.length) {
        add(b, list[b.at++]);
        if ((b.at & 255) === 0 && performance.now() > deadline) return false;
      }
      b.step++;
      b.at = 0;
      if (b.step < b.steps.length && performance.now() > deadline) return false;
    }
    b.done = true;
    return true;
  }

  function searchIndexBuild(a) {
    var b = searchIndexCache.get(a);
    if (!b) { b = startSearchIndexBuild(a); searchIndexCache.set(a, b); }
    return b;
  }

  function buildCareerSearchIndex(a) {
    if (!objOf(a)) return { players: [], teams: [] };
    var b = searchIndexBuild(a);
    if (!b.done) runSearchIndexBuild(b, Infinity);
    return b.index;
  }

  // Builds the index of an analysis in short slices while the page is idle, so that the first
  // query finds it ready; stops when another analysis replaces it.
  function prebuildCareerSearchIndex(a) {
    if (!objOf(a) || !careerOf(a)) return;
    var b = searchIndexBuild(a);
    var idle = window.requestIdleCallback ? function (f) { window.requestIdleCallback(f, { timeout: 250 }); } : function (f) { setTimeout(f, 0); };
    var slice = function (deadline) {
      if (b.done || state.analysis !== a) return;
      var budget = deadline && deadline.timeRemaining ? Math.min(INDEX_SLICE_MS, Math.max(1, deadline.timeRemaining())) : INDEX_SLICE_MS;
      if (!runSearchIndexBuild(b, performance.now() + budget)) idle(slice);
    };
    idle(slice);
  }

  function isBlankAt(text, i) {
    var c = text.charCodeAt(i);
    return c === 32 || (c >= 9 && c <= 13) || (c > 127 && /\s/.test(text.charAt(i)));
  }

  // Scores a folded name against the folded query q: 4 when a word of the name is q, 3 when the
  // name begins with q, 2 when a word begins with q, 1 when only the whole key holds q, 0 when
  // nothing does. Words are separated by white space: a query holding a blank (word false) is
  // never a word and begins none.
  function scoreEntry(name, key, q, word) {
    var at = name.indexOf(q);
    if (at < 0) return key.indexOf(q) >= 0 ? 1 : 0;
    var score = at === 0 ? 3 : 1;
    if (!word) return score;
    for (; at >= 0; at = name.indexOf(q, at + 1)) {
      if (at > 0 && !isBlankAt(name, at - 1)) continue;
      if (at + q.length === name.length || isBlankAt(name, at + q.length)) return 4;
      if (score < 2) score = 2;
    }
    return score;
  }

  // The players to show for q, by score: a scan of the index's joined text finds each player
  // whose key holds q, in rank order, so the first ten of a score are the ten to show of it.
  // A player whose first hit lies past the name is a club hit (1) without reading the entry.
  function rankedPlayerHits(idx, q, word) {
    var text = idx.playerText, starts = idx.playerStarts, nameEnds = idx.nameEnds, byScore = [[], [], [], [], []], i = 0;
    for (var at = text.indexOf(q); at >= 0 && byScore[4].length < 10; at = text.indexOf(q, starts[i + 1])) {
      while (starts[i + 1] <= at) i++;
      var p = idx.players[i];
      var list = byScore[at + q.length <= nameEnds[i] ? scoreEntry(p.nameKey, p.key, q, word) : 1];
      if (list.length < 10) list.push(p);
    }
    return byScore;
  }

  function searchCareer(query) {
    var q = foldVN(query);
    if (q.length < 2) return [];
    var idx = buildCareerSearchIndex(state.analysis);
    var word = !/\s/.test(q);
    var byScore = rankedPlayerHits(idx, q, word);
    var clubs = [];
    idx.teams.forEach(function (t) { var s = scoreEntry(t.key, t.key, q, word); if (s) clubs.push({ s: s, t: t }); });
    clubs.sort(function (x, y) { return y.s - x.s || y.t.played - x.t.played; });
    var cr = clubs.slice(0, 4).map(function (x) { return { type: 'team', item: x.t }; });
    var pr = byScore[4].concat(byScore[3], byScore[2], byScore[1]).slice(0, 10).map(function (p) { return { type: 'player', item: p }; });
    return cr.length && cr[0].item.key.indexOf(q) === 0 ? cr.concat(pr) : pr.concat(cr);
  }

  function getCareerSearch() {
    if (state.careerSearch) return state.careerSearch;
    var input = el('input', { type: 'search', id: 'career-search', className: 'career-search-input', placeholder: 'Tìm cầu thủ, đội…', autocomplete: 'off',
      spellcheck: 'false', role: 'combobox', 'aria-autocomplete': 'list', 'aria-controls': 'career-search-list', 'aria-expanded': 'false',
      'aria-label': 'Tìm cầu thủ hoặc đội (Ctrl+F)' });
    var list = el('div', { id: 'career-search-list', className: 'career-search-list', role: 'listbox', hidden: true });
    var wrap = el('div', { className: 'career-search' }, [icon('search'), input, el('kbd', { className: 'career-search-hint', textContent: 'Ctrl F' }), list]);
    var box = { wrap: wrap, input: input, list: list, results: [], active: -1, rebuilding: false, closeTimer: null };
    var open = function () { return !list.hidden; };
    var close = function () { list.hidden = true; input.setAttribute('aria-expanded', 'false'); input.removeAttribute('aria-activedescendant'); };
    var compute = function () {
      if (foldVN(input.value).length < 2) { box.results = []; box.active = -1; clearNode(list); close(); return; }
      box.results = searchCareer(input.value);
      box.active = box.results.length ? 0 : -1;
      draw();
    };
    var pick = function (i) {
      var r = box.results[i];
      if (!r) return;
      close();
      if (r.type === 'player') openSearchPlayerDialog(r.item);
      else showTeamInStandings(r.item);
    };
    var draw = function () {
      clearNode(list);
      if (!box.results.length) {
        list.appendChild(el('div', { className: 'cs-empty', textContent: careerOf(state.analysis) ? 'Không tìm thấy cầu thủ hay đội nào.' : 'Chưa có dữ liệu Career để tìm.' }));
      }
      box.results.forEach(function (r, i) {
        var opt = el('div', { id: 'cs-opt-' + i, role: 'option', className: 'cs-opt' + (i === box.active ? ' is-active' : ''),
          'aria-selected': i === box.active ? 'true' : 'false' }, searchOptionContent(r));
        opt.addEventListener('mousedown', function (e) { e.preventDefault(); pick(i); });
        opt.addEventListener('mousemove', function () { if (box.active !== i) { box.active = i; draw(); } });
        list.appendChild(opt);
      });
      list.hidden = false;
      input.setAttribute('aria-expanded', 'true');
      if (box.active >= 0) {
        input.setAttribute('aria-activedescendant', 'cs-opt-' + box.active);
        var act = $('cs-opt-' + box.active);
        if (act && act.scrollIntoView) act.scrollIntoView({ block: 'nearest' });
      } else input.removeAttribute('aria-activedescendant');
    };
    input.addEventListener('input', compute);
    input.addEventListener('focus', function () {
      if (box.closeTimer) { clearTimeout(box.closeTimer); box.closeTimer = null; }
      wrap.classList.add('has-focus');
      if (foldVN(input.value).length >= 2) compute();
    });
    input.addEventListener('blur', function () {
      if (box.rebuilding) return;
      wrap.classList.remove('has-focus');
      box.closeTimer = setTimeout(function () { box.closeTimer = null; close(); }, 120);
    });
    input.addEventListener('keydown', function (e) {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (!open()) { compute(); return; }
        var n = box.results.length;
        if (!n) return;
        box.active = e.key === 'ArrowDown' ? (box.active + 1) % n : (box.active - 1 + n) % n;
        draw();
      } else if (e.key === 'Enter') {
        if (open() && box.results.length) { e.preventDefault(); pick(box.active >= 0 ? box.active : 0); }
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        if (open()) close();
        else if (input.value) { input.value = ''; box.results = []; box.active = -1; clearNode(list); }
        else input.blur();
      }
    });
    box.refresh = function () { if (open()) compute(); };
    box.close = close;
    state.careerSearch = box;
    return box;
  }

  function restoreSearchFocus(box, caret) {
    try {
      box.input.focus({ preventScroll: true });
    } catch (err) {
      box.input.focus();
    }
    if (!caret) return;
    try {
      box.input.setSelectionRange(caret[0], caret[1], caret[2] || 'none');
    } catch (err) { /* the input refuses a selection */ }
  }

  function mountCareerSearch(host) {
    var box = getCareerSearch();
    if (box.wrap.parentNode === host) return box;
    var hadFocus = document.activeElement === box.input;
    var caret = hadFocus ? [box.input.selectionStart, box.input.selectionEnd, box.input.selectionDirection] : null;
    box.rebuilding = true;
    host.appendChild(box.wrap);
    box.rebuilding = false;
    if (hadFocus && document.activeElement !== box.input) restoreSearchFocus(box, caret);
    return box;
  }

  function focusCareerSearch() {
    var box = state.careerSearch;
    if (state.activeTab !== 'career' || !box || !box.wrap.isConnected) return false;
    box.input.focus();
    box.input.select();
    return document.activeElement === box.input;
  }

  function onCareerSearchKey(e) {
    var k = e.key;
    var fromField = e.target && /^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName || '');
    if (((k === 'f' || k === 'F') && e.ctrlKey && !e.altKey) || (k === '/' && !fromField)) {
      if (focusCareerSearch()) { e.preventDefault(); return true; }
    }
    return false;
  }

  function searchOptionContent(r) {
    var x = r.item;
    if (r.type === 'team') {
      var meta = x.played > 0 ? 'Hạng ' + x.pos + ' · ' + num0(x.pts) + ' điểm' : x.total > 0 ? 'Chưa đá' : 'Chưa có kết quả';
      return [el('span', { className: 'cs-kind is-team', textContent: 'Đội' }),
        el('span', { className: 'cs-main' }, [el('strong', { textContent: x.team }), el('span', { textContent: x.compName })]),
        el('span', { className: 'cs-meta', textContent: meta })];
    }
    var info = x.info || {};
    var parts = [];
    if (x.app > 0) {
      if (isNum(info.overall)) parts.push('OVR ' + info.overall);
      parts.push(x.app + ' trận', x.goals + ' bàn', x.assists + ' KT');
    } else {
      if (isNum(info.overall)) parts.push('OVR ' + info.overall);
      var age = calcAge(info.birth_date);
      if (age !== null) parts.push(age + ' tuổi');
      parts.push('Chưa có số liệu');
    }
    return [el('span', { className: 'cs-kind', textContent: x.position || 'CT' }),
      el('span', { className: 'cs-main' }, [el('strong', { textContent: x.name }), el('span', { textContent: x.team || '' })]),
      el('span', { className: 'cs-meta', textContent: parts.join(' · ') })];
  }

  function showTeamInStandings(t) {
    selectCareerTab('standings');
    state.selectedStandingCompId = t.compobjid;
    state.highlightTeamId = t.teamid;
    renderCareerView();
    var row = document.querySelector('#career-body tr.is-search-hit');
    if (row && row.scrollIntoView) row.scrollIntoView({ behavior: 'smooth', block: 'center' });
    if (state.highlightTimer) clearTimeout(state.highlightTimer);
    state.highlightTimer = setTimeout(function () {
      state.highlightTimer = null;
      state.highlightTeamId = null;
      document.querySelectorAll('.is-search-hit').forEach(function (n) { n.classList.remove('is-search-hit'); });
    }, 6000);
  }

  function showPlayerDialog(title, body) {
    var dialog = $('player-dialog');
    if (!dialog) return;
    $('player-dialog-title').textContent = title;
    var host = $('player-dialog-body');
    clearNode(host);
    appendChildren(host, body);
    if (!dialog.open) dialog.showModal();
  }

  function byIdIn(list, id) { return findBy(listOf(list), function (x) { return sameId(x.playerid, id); }); }

  function openSearchPlayerDialog(p) {
    var a = state.analysis || {}, c = careerOf(a) || {};
    var id = p.playerid;
    var bd = byIdIn(c.ballon_dor, id), kopa = byIdIn(c.kopa, id), shoe = byIdIn(c.golden_shoe, id), gen = byIdIn(a.generated, id);
    var summary = gen || p.info || byIdIn(a.prospects, id) || byIdIn(a.top_players, id);
    var info = null;
    if (summary) {
      info = Object.assign({}, summary, bd || kopa || {});
      info.age = calcAge(summary.birth_date);
      info.overall = summary.overall;
      info.potential = summary.potential;
      if (info.age === null && (bd || kopa)) info.age = (bd || kopa).age;
    } else info = bd || kopa || null;
    info = info || {};
    var position = p.position || (info.position !== undefined ? posName(info.position) : '');
    if (typeof info.position === 'string' && info.position) position = p.position || info.position;
    var keeper = String(position).toUpperCase() === 'GK';
    var head = el('div', { className: 'pc-head' }, [
      window.VNKImg && num0(id) > 0 ? window.VNKImg.face(Number(id), p.name, 'lg') : null,
      el('div', { className: 'pc-head-text' }, [
        el('div', { className: 'row-gap wrap' }, [position ? badge(String(position), 'neutral') : null, el('span', { textContent: p.team || '—' }),
          p.is_user ? badge('Đội của bạn', 'accent') : null]),
        el('div', { className: 'row-gap wrap' }, [info.nation ? el('span', { textContent: info.nation }) : null,
          isNum(info.age) ? el('span', { textContent: info.age + ' tuổi' }) : null,
          isNum(info.overall) ? badge(isNum(info.potential) ? 'OVR ' + info.overall + ' → POT ' + info.potential : 'OVR ' + info.overall, 'accent') : null,
          gen ? badge('Do game sinh ra', 'warn') : null])
      ])
    ]);
    var fig = function (label, value) { return el('div', { className: 'pc-fig' }, [el('strong', { textContent: value }), el('span', { textContent: label })]); };
    var rating = p.rapp > 0 ? (p.rsum / p.rapp).toFixed(2) : '—';
    var figs = el('div', { className: 'pc-figs' }, [fig('Trận', String(p.app || 0)),
      keeper ? fig('Sạch lưới', String(p.cs || 0)) : fig('Bàn thắng', String(p.goals || 0)),
      fig('Kiến tạo', String(p.assists || 0)), fig('Hay nhất trận', String(p.motm || 0)), fig('Điểm TB', rating),
      keeper ? fig('Bàn thắng', String(p.goals || 0)) : fig('Sạch lưới', String(p.cs || 0))]);
    var awards = el('div', { className: 'row-gap wrap' }, [
      bd ? badge('Quả bóng vàng: hạng ' + bd.rank + ' (' + formatPoints(bd.points) + ' điểm)', 'warn') : null,
      kopa ? badge('Golden Boy: hạng ' + kopa.rank, 'warn') : null,
      shoe ? badge('Giày vàng châu Âu: hạng ' + shoe.rank + ' (' + num0(shoe.goals) + ' bàn ×' + String(isNum(shoe.factor) ? shoe.factor : 1).replace('.', ',') + ')', 'warn') : null]);
    var comps = compIndex(c);
    var rows = listOf(p.rows).map(function (r) {
      var comp = comps[String(r.compobjid)];
      return Object.assign({}, r, { compName: comp && comp.name ? comp.name : 'Giải #' + r.compobjid, friendly: !!comp && comp.kind === 'friendly' });
    }).sort(function (x, y) { return (x.friendly ? 1 : 0) - (y.friendly ? 1 : 0) || num0(y.app) - num0(x.app); });
    var table = rows.length ? [el('h3', { className: 'career-section-title', textContent: 'Theo từng giải mùa này' }),
      buildDataTable([col('Giải'), col('Đội'), col('Tr', 'Trận', 'num'), col('Bàn', null, 'num'), col('KT', 'Kiến tạo', 'num'),
        col('MOTM', 'Cầu thủ hay nhất trận', 'num'), col('Điểm TB', null, 'num')], rows, function (r) {
        return { className: r.friendly ? 'is-muted' : null, cells: [td(r.friendly ? r.compName + ' (giao hữu)' : r.compName), td(crestName(r.teamid, r.team)),
          td(String(num0(r.app)), 'num'), td(String(num0(r.goals)), 'num'), td(String(num0(r.assists)), 'num'), td(String(num0(r.motm)), 'num'),
          td(formatRating(r.avg_rating), 'num')] };
      })] : [emptyText('Chưa có số liệu trận đấu mùa này.')];
    var growth = byIdIn(a.user_growth, id);
    var more = growth ? el('button', { type: 'button', className: 'btn btn-sm', onClick: function () { openPlayerDialog(growth); } },
      [icon('trendingUp'), el('span', { textContent: 'Xem chỉ số chi tiết' })]) : null;
    showPlayerDialog(p.name && p.name !== '—' ? p.name : 'Chi tiết cầu thủ', [head, figs, awards, table, more]);
  }

  function openSummaryPlayerDialog(row) {
    var idx = buildCareerSearchIndex(state.analysis);
    var p = row && row.playerid !== undefined ? findBy(idx.players, function (x) { return sameId(x.playerid, row.playerid); }) : null;
    openSearchPlayerDialog(p || newSearchPlayer(row.playerid, row.name, row.team || '', row.teamid, posName(row.position)));
  }

  function openPlayerDialog(g) {
    var keys = Object.keys(g).filter(function (k) { return GROWTH_LABELS[k] && isNum(g[k]); });
    keys.sort(function (x, y) { return x === 'overall' ? -1 : y === 'overall' ? 1 : viCollator.compare(GROWTH_LABELS[x], GROWTH_LABELS[y]); });
    showPlayerDialog(g.name || 'Chi tiết cầu thủ', el('div', { className: 'attr-grid' }, keys.map(function (k) {
      return el('div', { className: 'attr-item' }, [el('span', { textContent: GROWTH_LABELS[k] }), el('strong', { textContent: String(g[k]) })]);
    })));
  }

  // The growth chart: our own SVG, drawn on a 720 by 260 area.
  var SVG_NS = 'http://www.w3.org/2000/svg';
  function svg(tag, attrs, children) {
    var node = document.createElementNS(SVG_NS, tag);
    Object.keys(attrs || {}).forEach(function (k) { node.setAttribute(k, String(attrs[k])); });
    appendChildren(node, children);
    return node;
  }

  function growthRange(points) {
    var vals = [];
    points.forEach(function (p) { [p.overall, p.potential].forEach(function (v) { if (isNum(v)) vals.push(v); }); });
    if (!vals.length) vals = [60, 90];
    var lo = Math.max(30, Math.floor(Math.min.apply(null, vals) / 2) * 2 - 2);
    var hi = Math.min(99, Math.ceil(Math.max.apply(null, vals) / 2) * 2 + 2);
    if (hi - lo < 6) { lo = Math.max(30, lo - 2); hi = Math.min(99, lo + 6); }
    return { lo: lo, hi: hi };
  }

  function growthXs(points, left, width) {
    var times = points.map(function (p) { var d = dateParts(p.date); return d ? Date.UTC(d[0], d[1] - 1, d[2]) : NaN; });
    var ok = points.length >= 2 && times.every(function (t, i) { return isFinite(t) && (i === 0 || t > times[i - 1]); });
    if (ok) return times.map(function (t) { return left + (t - times[0]) / (times[times.length - 1] - times[0]) * width; });
    if (points.length === 1) return [left + width / 2];
    return points.map(function (p, i) { return left + i / (points.length - 1) * width; });
  }

  function buildGrowthSvgChart(entry, points) {
    var W = 720, H = 260, L = 44, R = 20, T = 20, B = 34, PW = W - L - R, PH = H - T - B;
    var range = growthRange(points);
    var y = function (v) { return T + PH - (v - range.lo) / (range.hi - range.lo) * PH; };
    var xs = growthXs(points, L, PW);
    var root = svg('svg', { viewBox: '0 0 ' + W + ' ' + H, role: 'img', class: 'growth-chart',
      'aria-label': 'Biểu đồ phát triển OVR và Tiềm năng của ' + (entry.name || 'cầu thủ') });
    var seen = {};
    [0, 0.25, 0.5, 0.75, 1].forEach(function (f) {
      var v = Math.round(range.lo + f * (range.hi - range.lo));
      if (seen[v]) return;
      seen[v] = true;
      root.appendChild(svg('line', { x1: L, x2: W - R, y1: y(v), y2: y(v), class: 'gc-grid', 'stroke-dasharray': '3 4' }));
      root.appendChild(svg('text', { x: L - 8, y: y(v) + 4, 'text-anchor': 'end', class: 'gc-label' }, String(v)));
    });
    root.appendChild(svg('line', { x1: L, x2: W - R, y1: T + PH, y2: T + PH, class: 'gc-base' }));
    var n = points.length, lastX = xs[n - 1], prevLabel = null;
    points.forEach(function (p, i) {
      var anchor = null;
      if (i === 0) anchor = 'start';
      else if (i === n - 1) anchor = 'end';
      else if (xs[i] - prevLabel >= 84 && lastX - xs[i] >= 84) anchor = 'middle';
      if (!anchor) return;
      prevLabel = xs[i];
      root.appendChild(svg('text', { x: xs[i], y: T + PH + 20, 'text-anchor': anchor, class: 'gc-label gc-date' }, formatDateShortVN(p.date) || ''));
    });
    var line = function (key) {
      return points.map(function (p, i) { return isNum(p[key]) ? (i ? 'L' : 'M') + xs[i].toFixed(1) + ' ' + y(p[key]).toFixed(1) : ''; }).join(' ').replace(/^\s*L/, 'M');
    };
    var ovrPath = line('overall');
    if (ovrPath) root.appendChild(svg('path', { d: ovrPath + ' L' + lastX.toFixed(1) + ' ' + (T + PH) + ' L' + xs[0].toFixed(1) + ' ' + (T + PH) + ' Z', class: 'gc-area', 'fill-opacity': '0.09' }));
    root.appendChild(svg('path', { d: line('potential'), class: 'gc-pot', fill: 'none', 'stroke-width': '2.2', 'stroke-dasharray': '6 4' }));
    root.appendChild(svg('path', { d: ovrPath, class: 'gc-ovr', fill: 'none', 'stroke-width': '2.8' }));
    var many = n > 28;
    var readout = el('p', { className: 'gc-readout' });
    var last = points[n - 1];
    var defaultText = 'Mốc mới nhất (' + formatDateVN(last.date) + '): OVR ' + last.overall + ' · Tiềm năng ' + last.potential;
    readout.textContent = defaultText;
    points.forEach(function (p, i) {
      if (isNum(p.potential)) root.appendChild(svg('circle', { cx: xs[i], cy: y(p.potential), r: many ? 2.2 : 3.4, class: 'gc-pot-dot' }));
      if (!isNum(p.overall)) return;
      root.appendChild(svg('circle', { cx: xs[i], cy: y(p.overall), r: many ? 2.6 : 4, class: 'gc-ovr-dot' }));
      var text = formatDateVN(p.date) + ': OVR ' + p.overall + ' · Tiềm năng ' + p.potential;
      var hit = svg('circle', { cx: xs[i], cy: y(p.overall), r: 11, class: 'gc-hit', tabindex: '0', 'aria-label': text }, svg('title', {}, text));
      var show = function () { readout.textContent = text; };
      var hide = function () { readout.textContent = defaultText; };
      hit.addEventListener('mouseenter', show);
      hit.addEventListener('focus', show);
      hit.addEventListener('mouseleave', hide);
      hit.addEventListener('blur', hide);
      root.appendChild(hit);
    });
    var change = function (key) {
      var d = num0(last[key]) - num0(points[0][key]);
      return points[0][key] + ' → ' + last[key] + (d > 0 ? ' (+' + d + ')' : d < 0 ? ' (' + d + ')' : '');
    };
    var legend = el('div', { className: 'gc-legend' }, [
      el('span', { className: 'gc-key' }, [el('span', { className: 'gc-swatch is-solid' }), el('span', { textContent: 'OVR: ' + change('overall') })]),
      el('span', { className: 'gc-key' }, [el('span', { className: 'gc-swatch is-dashed' }), el('span', { textContent: 'Tiềm năng: ' + change('potential') })]),
      el('span', { className: 'career-count', textContent: n + ' mốc' })]);
    return el('div', { className: 'growth-wrap' }, [legend, root, readout]);
  }

  /* ==================== the controller's tables ==================== */

  // Each region: the selector of its host and the function that builds it from the state.
  var REGIONS = {
    sidebarPack: { host: '#sidebar-pack-name', build: buildSidebarPack },
    play: { host: '#play-main', build: buildPlayView },
    playResult: { host: '#play-result', build: buildPlayResult },
    packModal: { host: '#pack-modal-card', build: buildPackModal, clear: false },
    settings: { host: '#settings-list', build: buildSettingsView, focusFallback: { 'btn-le-forget': 'btn-le-pick' } },
    career: { host: '#view-career', build: buildCareerView, clear: false }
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

  // Career sub-tabs (the values the query parameter subtab accepts) and their panel builders; the
  // club tabs are drawn by VNKClub, `players` shares the builder of `my_team`.
  var CAREER_TABS = {
    standings: function (panel, a) {
      if (listOf(careerOf(a) && careerOf(a).standings).length) renderCareerStandingsSubpanel(panel, a);
      else renderLeagueTables(panel, a);
    },
    scorers: function (panel, a) { if (careerOf(a)) renderPlayerStatsSubpanel(panel, a); else renderLegacyScorers(panel, a); },
    ballon_dor: renderBallonDorSubpanel,
    discipline: function (panel, a) {
      if (Array.isArray(careerOf(a) && careerOf(a).player_stats)) renderDisciplineSubpanel(panel, a);
      else renderLegacyDiscipline(panel, a);
    },
    top_players: renderTopPlayers, prospects: renderProspects, coefficients: renderCoefficients, my_team: renderMyTeam,
    history: renderHistorySubpanel, overview: null, next: null, medical: null, finance: null, manager: null, players: renderMyTeam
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
  // ---- in-game embed: the career panel over the game, by keyboard and by gamepad ----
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

  function onKeyDown(e) {
    if (isUpdateLocked()) { handleUpdateOverlayKeydown(e); return; }
    if (state.modal) { handlePackModalKeydown(e); return; }
    if (onCareerSearchKey(e)) return;
    if (onIngameKey(e)) return;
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
      startIngame();
      state.initialized = true;
      updateIngameKeys();
      loadSettings().then(function () {
        applyTheme('dark');
        updateIngameKeys();
        document.documentElement.setAttribute('data-ready', 'true');
      });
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
