/* The controller of the main page. It publishes nothing.

   The page's script is written as the files of this folder, which the build joins, in the
   order of their names, into the one served app.js; together they form one function scope,
   opened here and closed at the end of the last file:
   - 01-foundation: constants, the one state record, element, format and component helpers;
   - one file per view (play, pack dialog, settings, update, career, in-game), each with its
     load functions (backend calls), its build functions (state to nodes) and its event
     handlers;
   - 08-shell: navigation, sidebar, theme; the controller's three tables: REGIONS (region to
     render function), EVENTS (backend event to handler) and CAREER_TABS (career sub-tab to
     panel builder); start-up.
   Only declarations run while the script loads; start-up begins once every file is in.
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

  // ---- throttled repaint of a progress display ----
  // A display's repaint slot names its timer and last-repaint fields in the state and the clock
  // they are read on. A request repaints at once when PROGRESS_DOM_INTERVAL_MS has passed since
  // the last repaint, or when `now` is asked for (the end of a download); otherwise, unless one
  // is pending, it schedules one repaint after the rest of the interval, not sooner than 10 ms,
  // so the last event of a burst is always painted.
  function requestRepaint(slot, paint, now) {
    var at = slot.clock();
    var since = at - state[slot.last];
    if (now || since >= PROGRESS_DOM_INTERVAL_MS) {
      clearTimeout(state[slot.timer]);
      state[slot.timer] = null;
      state[slot.last] = at;
      paint();
    } else if (!state[slot.timer]) {
      state[slot.timer] = setTimeout(function () {
        state[slot.timer] = null;
        state[slot.last] = slot.clock();
        paint();
      }, Math.max(10, PROGRESS_DOM_INTERVAL_MS - since));
    }
  }

  // Drops a pending repaint of the slot.
  function cancelRepaint(slot) {
    clearTimeout(state[slot.timer]);
    state[slot.timer] = null;
  }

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

  // A row that opens something: clicked, or reached with Tab and opened with Enter or Space
  // like a button (keys on a control inside the row stay that control's).
  function openableRow(tr, open) {
    tr.tabIndex = 0;
    tr.addEventListener('click', open);
    tr.addEventListener('keydown', function (e) {
      if (e.target !== tr || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      open();
    });
  }

  function buildDataTable(columns, items, buildRow) {
    var head = el('tr', null, columns.map(function (col) {
      if (!col) return null;
      return el('th', { className: col.className || null, title: col.title || null, textContent: col.label || '' });
    }));
    var body = el('tbody', null, items.map(function (item, i) {
      var row = buildRow(item, i) || {};
      var tr = el('tr', { className: row.className || null }, row.cells || []);
      if (row.onClick) openableRow(tr, row.onClick);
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
