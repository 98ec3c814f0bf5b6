/* The overlay window's page: the hint over the game (the key to press, or the not-in-career
   notice) and a compact statistics panel of five pages. The backend says which face shows
   through `overlay-mode`; in a plain browser `?mock=hint|notice|panel` plays it with sample
   data. Independent of the main page's scripts; every text goes in as text. */
(function () {
  'use strict';

  var PAGES = [
    { id: 'league', label: 'Bảng xếp hạng' },
    { id: 'scorers', label: 'Vua phá lưới' },
    { id: 'ballon', label: 'Quả bóng vàng' },
    { id: 'shoe', label: 'Giày vàng' },
    { id: 'team', label: 'Đội của bạn' }
  ];
  var MODES = { hidden: true, hint: true, panel: true };

  var state = { mode: 'hidden', page: 0, data: null, error: '', loading: false, updatedAt: '' };

  function shell() {
    var s = window.__VNK_SHELL__;
    return s && typeof s.invoke === 'function' ? s : null;
  }

  function $(id) { return document.getElementById(id); }

  // h('td', { className: 'big', text: '3' }, [children]): an element with text, never markup.
  function h(tag, props, children) {
    var node = document.createElement(tag);
    var p = props || {};
    if (p.className) node.className = p.className;
    if (p.text !== undefined && p.text !== null) node.textContent = String(p.text);
    (children || []).forEach(function (c) {
      if (c === null || c === undefined) return;
      node.appendChild(typeof c === 'string' ? document.createTextNode(c) : c);
    });
    return node;
  }

  function clear(node) { while (node.firstChild) node.removeChild(node.firstChild); }

  function list(v) { return Array.isArray(v) ? v : []; }

  function isNum(v) { return typeof v === 'number' && isFinite(v); }

  function rating(v) { return isNum(v) ? v.toFixed(2).replace('.', ',') : '–'; }

  function decimal(v) { return v === null || v === undefined ? '' : String(v).replace('.', ','); }

  function signed(v) { return isNum(v) && v > 0 ? '+' + v : v === null || v === undefined ? '' : String(v); }

  function dayMonthYear(text) {
    var m = /^(\d{4})-(\d{2})-(\d{2})/.exec(typeof text === 'string' ? text : '');
    return m ? m[3] + '/' + m[2] + '/' + m[1] : '';
  }

  function two(n) { return (n < 10 ? '0' : '') + n; }

  function cell(text, className) {
    return h('td', { className: className, text: text === null || text === undefined ? '' : text });
  }

  function nameCell(name, team) {
    return h('td', { className: 'ov-name' }, [h('span', { text: name || '' }),
      team ? h('span', { className: 'ov-team', text: team }) : null]);
  }

  // columns: [label, left-aligned]; rows: lists of cells; marks: per row {user, gold}.
  function table(columns, rows) {
    var head = h('tr', {}, columns.map(function (c) { return h('th', { className: c[1] ? 'is-left' : '', text: c[0] }); }));
    var body = h('tbody', {}, rows.map(function (r) {
      return h('tr', { className: r.user ? 'is-user' : '' }, r.cells);
    }));
    return h('table', { className: 'ov-table' }, [h('thead', {}, [head]), body]);
  }

  function posCell(pos, gold) { return cell(pos, 'ov-pos' + (gold ? ' is-gold' : '')); }

  function title(main, sub) {
    return h('div', { className: 'ov-title' }, [h('strong', { text: main }), h('span', { className: 'ov-sub', text: sub })]);
  }

  function empty(text) { return h('div', { className: 'ov-empty', text: text }); }

  function heading(text) { return h('div', { className: 'ov-subhead', text: text }); }

  function leaguePage(d) {
    var lg = d.league;
    if (!lg || typeof lg !== 'object') return [empty('Chưa có bảng xếp hạng giải của bạn.')];
    var rows = list(lg.rows).map(function (r) {
      return { user: !!r.is_user, cells: [posCell(r.pos), nameCell(r.team), cell(r.p), cell(r.w), cell(r.d), cell(r.l),
        cell(signed(r.gd)), cell(r.pts, 'big')] };
    });
    return [title(lg.name || '', 'Đã đá ' + lg.played + '/' + lg.total + ' trận'),
      table([['#', true], ['Đội', true], ['Tr'], ['T'], ['H'], ['B'], ['HS'], ['Đ']], rows)];
  }

  function countRows(items) {
    return items.map(function (r, i) {
      return { user: !!r.is_user, cells: [posCell(i + 1, i === 0), nameCell(r.name, r.team), cell(r.app), cell(r.value, 'big')] };
    });
  }

  function scorersPage(d) {
    var lg = d.league && typeof d.league === 'object' ? d.league : null;
    var out = [title('Vua phá lưới', lg ? lg.name || '' : 'Giải của bạn')];
    var scorers = list(d.scorers);
    out.push(scorers.length ? table([['#', true], ['Cầu thủ', true], ['Trận'], ['Bàn']], countRows(scorers))
      : empty('Chưa có bàn thắng nào.'));
    var assists = list(d.assists);
    if (assists.length) {
      out.push(heading('Kiến tạo'), table([['#', true], ['Cầu thủ', true], ['Trận'], ['KT']], countRows(assists)));
    }
    return out;
  }

  function awardTable(items) {
    return table([['#', true], ['Cầu thủ', true], ['Tr'], ['Bàn'], ['KT'], ['ĐTB'], ['Điểm']], items.map(function (r) {
      return { user: !!r.is_user, cells: [posCell(r.rank, r.rank === 1), nameCell(r.name, r.team), cell(r.app),
        cell(r.goals), cell(r.assists), cell(rating(r.avg_rating)), cell(decimal(r.points), 'big')] };
    }));
  }

  function ballonPage(d) {
    var ballon = list(d.ballon);
    var out = [title('Quả bóng vàng', 'tạm tính theo mùa này'),
      ballon.length ? awardTable(ballon) : empty('Chưa đủ trận để xếp hạng.')];
    var kopa = list(d.kopa);
    if (kopa.length) out.push(heading('Golden Boy (dưới 21 tuổi)'), awardTable(kopa.slice(0, 3)));
    return out;
  }

  function shoePage(d) {
    var shoe = list(d.golden_shoe);
    var rows = shoe.map(function (r, i) {
      return { user: !!r.is_user, cells: [posCell(r.rank !== undefined && r.rank !== null ? r.rank : i + 1, i === 0),
        nameCell(r.name, r.team), cell(r.goals), cell('×' + decimal(r.factor)), cell(decimal(r.points), 'big')] };
    });
    return [title('Giày vàng châu Âu', 'bàn VĐQG × hệ số UEFA'),
      rows.length ? table([['#', true], ['Cầu thủ', true], ['Bàn'], ['Hệ số'], ['Điểm']], rows)
        : empty('Chưa có bàn thắng ở các giải VĐQG châu Âu.')];
  }

  function teamPage(d) {
    var squad = list(d.my_team);
    if (!squad.length) return [empty('Đội bạn chưa đá trận chính thức nào mùa này.')];
    var rows = squad.map(function (r) {
      return { user: false, cells: [cell(r.pos, 'ov-pos'), nameCell(r.name), cell(r.app), cell(r.goals), cell(r.assists),
        cell(r.motm), cell(rating(r.avg_rating), 'big')] };
    });
    return [title(d.team || 'Đội của bạn', 'trận chính thức mùa này'),
      table([['VT', true], ['Cầu thủ', true], ['Tr'], ['Bàn'], ['KT'], ['MOTM'], ['ĐTB']], rows)];
  }

  var PAGE_BUILDERS = { league: leaguePage, scorers: scorersPage, ballon: ballonPage, shoe: shoePage, team: teamPage };

  function renderMeta() {
    var meta = $('ov-meta');
    clear(meta);
    var d = state.data;
    if (!d) return;
    if (d.live) meta.appendChild(h('span', { className: 'ov-live' }, [h('span', { className: 'ov-dot' }), 'Trực tiếp']));
    meta.appendChild(h('span', {}, [h('strong', { text: dayMonthYear(d.date) }), ' · Mùa ' + (d.season || '')]));
    if (d.team) meta.appendChild(h('strong', { className: 'ov-club', text: d.team }));
  }

  function renderTabs() {
    var tabs = $('ov-tabs');
    clear(tabs);
    PAGES.forEach(function (p, i) {
      tabs.appendChild(h('span', { className: 'ov-tab' + (i === state.page ? ' is-active' : ''), text: p.label }));
    });
  }

  function render() {
    renderMeta();
    renderTabs();
    $('ov-updated').textContent = state.loading ? 'Đang đọc số liệu…' : state.updatedAt ? 'Cập nhật ' + state.updatedAt : '';
    var body = $('ov-body');
    clear(body);
    if (!state.data) {
      body.appendChild(empty(state.error || 'Đang đọc số liệu Career…'));
      return;
    }
    PAGE_BUILDERS[PAGES[state.page].id](state.data).forEach(function (n) { body.appendChild(n); });
  }

  function invoke(cmd) {
    var s = shell();
    if (s) return s.invoke(cmd, {});
    if (cmd === 'overlay_snapshot' && window.VNKOverlayMock) {
      return Promise.resolve(JSON.parse(JSON.stringify(window.VNKOverlayMock)));
    }
    return Promise.reject(new Error('Không tìm thấy kết nối ứng dụng.'));
  }

  function refresh() {
    if (state.loading) return;
    state.loading = true;
    if (!state.data) render();
    invoke('overlay_snapshot').then(function (answer) {
      state.data = answer && typeof answer === 'object' ? answer : null;
      state.error = '';
      var now = new Date();
      state.updatedAt = two(now.getHours()) + ':' + two(now.getMinutes());
    }, function (err) {
      state.error = err && typeof err === 'object' && 'message' in err ? String(err.message) : String(err);
    }).then(function () {
      state.loading = false;
      render();
    });
  }

  function setMode(mode, notice) {
    state.mode = typeof mode === 'string' && MODES[mode] ? mode : 'hidden';
    document.body.setAttribute('data-mode', state.mode);
    document.body.setAttribute('data-notice', notice === true ? '1' : '0');
    if (state.mode === 'panel' && !shell()) refresh();
  }

  function setKeys(label) {
    if (typeof label !== 'string') return;
    var key = $('ov-hint-key');
    key.textContent = label;
    key.classList.toggle('is-char', label.length === 1);
    $('ov-hint-word').textContent = label.indexOf('+') >= 0 ? 'nút' : 'phím';
    $('ov-hint-live').setAttribute('data-nokey', label === '' ? '1' : '0');
  }

  function applyPayload(p) {
    if (!p || typeof p !== 'object') return;
    setKeys(p.keys);
    setMode(p.mode, p.notice);
  }

  function nextPage() {
    state.page = (state.page + 1) % PAGES.length;
    render();
  }

  function query() {
    try {
      return new URLSearchParams(window.location.search);
    } catch (err) {
      return new URLSearchParams('');
    }
  }

  function start() {
    render();
    var s = shell();
    if (s) {
      s.listen('overlay-mode', function (e) { applyPayload(e && e.payload); });
      s.listen('career-live-changed', function () { if (state.mode === 'panel') refresh(); });
      s.invoke('overlay_state', {}).then(applyPayload, function () {});
      return;
    }
    var params = query();
    var mock = params.get('mock');
    if (!mock) return;
    window.VNKOverlayMock = sampleSnapshot();
    setKeys(params.has('keys') ? params.get('keys') : '~');
    setMode(mock === 'notice' ? 'hint' : mock, mock === 'notice');
    document.addEventListener('keydown', function (e) {
      if (e.key !== 'F9') return;
      e.preventDefault();
      nextPage();
    });
  }

  // The preview's sample snapshot: invented clubs and players.
  function sampleSnapshot() {
    var clubs = ['Sao Biển', 'Rồng Vàng', 'Phượng Hoàng', 'Sông Hồng', 'Núi Xanh', 'Cảng Trắng', 'Đồi Thông',
      'Sóng Bạc', 'Hoa Sen', 'Tràng An', 'Bến Thành', 'Gió Lào', 'Lúa Vàng', 'Ngân Hà', 'Mây Hồng', 'Thác Bạc',
      'Đất Đỏ', 'Biển Đông', 'Cánh Cam', 'Sao Mai'];
    var rows = clubs.map(function (team, i) {
      var w = i < 6 ? 3 : i < 12 ? 2 : i < 17 ? 1 : 0;
      return { pos: i + 1, team: team, p: 3, w: w, d: 0, l: 3 - w, gd: 7 - i, pts: w * 3, is_user: i === 2 };
    });
    var user = clubs[2];
    return {
      live: true, date: '2026-12-09', season: '2026/27', team: user,
      league: { name: 'Giải Vô địch Mẫu', played: 30, total: 380, rows: rows },
      scorers: [
        { name: 'Lê Văn An', team: user, value: 5, app: 3, is_user: true },
        { name: 'Trần Minh Bảo', team: clubs[0], value: 4, app: 3, is_user: false },
        { name: 'Ngô Quốc Cường', team: clubs[1], value: 3, app: 3, is_user: false },
        { name: 'Phan Đức Dũng', team: clubs[4], value: 3, app: 2, is_user: false },
        { name: 'Vũ Hải Đăng', team: user, value: 2, app: 3, is_user: true }
      ],
      assists: [
        { name: 'Đặng Thành Long', team: clubs[1], value: 3, app: 3, is_user: false },
        { name: 'Hồ Sĩ Nam', team: user, value: 2, app: 3, is_user: true }
      ],
      ballon: [
        { rank: 1, name: 'Lê Văn An', team: user, app: 3, goals: 5, assists: 1, avg_rating: 8.1, points: 83.7, is_user: true },
        { rank: 2, name: 'Trần Minh Bảo', team: clubs[0], app: 3, goals: 4, assists: 0, avg_rating: 7.42, points: 71.2, is_user: false },
        { rank: 3, name: 'Đặng Thành Long', team: clubs[1], app: 3, goals: 1, assists: 3, avg_rating: 7.35, points: 66, is_user: false },
        { rank: 4, name: 'Ngô Quốc Cường', team: clubs[1], app: 3, goals: 3, assists: 0, avg_rating: 7.1, points: 60.4, is_user: false },
        { rank: 5, name: 'Bùi Tiến Phát', team: clubs[0], app: 3, goals: 0, assists: 1, avg_rating: 7.05, points: 52.9, is_user: false }
      ],
      kopa: [
        { rank: 1, name: 'Mai Gia Huy', team: clubs[3], app: 3, goals: 2, assists: 1, avg_rating: 7.21, points: 48.5, is_user: false }
      ],
      golden_shoe: [
        { rank: 1, name: 'Karel Novák', team: 'Modrá Řeka', league: 'Giải Trung Âu', goals: 9, factor: 2, points: 18, is_user: false },
        { rank: 2, name: 'Lê Văn An', team: user, league: 'Giải Vô địch Mẫu', goals: 5, factor: 2, points: 10, is_user: true },
        { rank: 3, name: 'Jonas Berg', team: 'Nordlys', league: 'Giải Bắc Âu', goals: 4, factor: 2, points: 8, is_user: false }
      ],
      my_team: [
        { pos: 'ST', name: 'Lê Văn An', app: 3, goals: 5, assists: 1, motm: 2, avg_rating: 8.1 },
        { pos: 'RW', name: 'Vũ Hải Đăng', app: 3, goals: 2, assists: 1, motm: 0, avg_rating: 7.1 },
        { pos: 'CM', name: 'Hồ Sĩ Nam', app: 3, goals: 0, assists: 2, motm: 1, avg_rating: 7.04 },
        { pos: 'CB', name: 'Cao Văn Quý', app: 3, goals: 1, assists: 0, motm: 0, avg_rating: 6.91 },
        { pos: 'GK', name: 'Tạ Minh Sơn', app: 2, goals: 0, assists: 0, motm: 0, avg_rating: null }
      ]
    };
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
