/* The club panels of the career view (VNKClub) and the picture builder of every name cell
   (VNKImg). Pictures come from the game's data through the image host; the panels draw the
   `club` member of the analysis with help from `career` and `history`. Text goes in as text. */
(function () {
  'use strict';

  /* ==================== helpers ==================== */

  function h(tag, attrs, children) {
    var node = document.createElement(tag);
    Object.keys(attrs || {}).forEach(function (key) {
      var v = attrs[key];
      if (v === undefined || v === null || v === false) return;
      if (key === 'className') node.className = String(v);
      else if (key === 'text') node.textContent = String(v);
      else if (key === 'onClick') node.addEventListener('click', v);
      else if (key === 'style') node.setAttribute('style', String(v));
      else node.setAttribute(key, v === true ? '' : String(v));
    });
    add(node, children);
    return node;
  }
  function add(node, children) {
    if (children === undefined || children === null || children === false) return;
    if (!Array.isArray(children)) children = [children];
    children.forEach(function (c) {
      if (c === undefined || c === null || c === false) return;
      if (Array.isArray(c)) add(node, c);
      else node.appendChild(typeof c === 'string' || typeof c === 'number' ? document.createTextNode(String(c)) : c);
    });
  }
  function icon(name) { return window.VNKIcons ? window.VNKIcons.create(name) : h('span'); }
  function list(v) { return Array.isArray(v) ? v : []; }
  function obj(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : null; }
  function isNum(v) { return typeof v === 'number' && isFinite(v); }
  function n0(v) { var n = Number(v); return v !== null && v !== undefined && v !== '' && isFinite(n) ? n : 0; }
  function pad2(x) { return (x < 10 ? '0' : '') + x; }
  function dateParts(s) {
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(s || ''));
    return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : null;
  }
  function fmtDate(s) { var p = dateParts(s); return p ? pad2(p[2]) + '/' + pad2(p[1]) + '/' + p[0] : String(s || ''); }
  function fmtDateShort(s) { var p = dateParts(s); return p ? pad2(p[2]) + '/' + pad2(p[1]) : String(s || ''); }
  function fmtWhen(date, time) {
    var p = dateParts(date);
    var text = p ? ['CN', 'T2', 'T3', 'T4', 'T5', 'T6', 'T7'][new Date(Date.UTC(p[0], p[1] - 1, p[2])).getUTCDay()] + ' ' + fmtDateShort(date) : String(date || '');
    return time ? text + ' · ' + time : text;
  }
  function fmtDec(v, digits) { return isNum(Number(v)) && v !== null && v !== '' ? Number(v).toFixed(digits).replace('.', ',') : '—'; }
  function fmtMoney(v) {
    if (v === null || v === undefined || v === '' || !isFinite(Number(v))) return '—';
    var x = Number(v), a = Math.abs(x), sign = x < 0 ? '−' : '';
    if (a >= 1e9) return sign + (a / 1e9).toFixed(a >= 1e10 ? 1 : 2).replace('.', ',') + ' tỷ €';
    if (a >= 1e6) return sign + (a / 1e6).toFixed(a >= 1e8 ? 0 : 1).replace('.', ',') + ' tr€';
    if (a >= 1000) return sign + Math.round(a / 1000) + 'k€';
    return sign + Math.round(a) + ' €';
  }
  function initials(name) {
    var words = String(name || '').trim().split(/\s+/).filter(Boolean);
    if (!words.length) return '?';
    if (words.length === 1) return Array.from(words[0]).slice(0, 2).join('').toUpperCase();
    return (Array.from(words[0])[0] + Array.from(words[words.length - 1])[0]).toUpperCase();
  }

  /* ==================== pictures ==================== */

  var failed = new Set();

  function imageOrigin() {
    var shell = window.__VNK_SHELL__;
    if (shell && typeof shell.invoke === 'function') return { base: typeof shell.imageBase === 'string' ? shell.imageBase : '', shell: true };
    var mock = window.VNKMock;
    return { base: mock && typeof mock.imgBase === 'string' ? mock.imgBase : '', shell: false };
  }
  function validId(id, min) { var n = Number(id); return id !== null && id !== undefined && id !== '' && Number.isInteger(n) && n >= min ? n : null; }
  function faceUrl(id) {
    var n = validId(id, 1), o = imageOrigin();
    if (n === null || !o.base) return '';
    return o.base.replace(/\/+$/, '') + (o.shell ? '/face/' + n : '/p' + n + '.png');
  }
  function crestUrl(id) {
    var n = validId(id, 0), o = imageOrigin();
    if (n === null || !o.base) return '';
    return o.base.replace(/\/+$/, '') + (o.shell ? '/crest/' + n : '/crest_' + n + '.png');
  }

  function loadInto(wrap, url, onFail) {
    if (!url || failed.has(url)) { onFail(); return; }
    var img = h('img', { alt: '', loading: 'lazy', decoding: 'async', draggable: 'false' });
    var tries = 0;
    img.addEventListener('load', function () { wrap.classList.add('has-img'); });
    img.addEventListener('error', function () {
      tries += 1;
      if (tries === 1) {
        setTimeout(function () { img.src = url + (url.indexOf('?') >= 0 ? '&' : '?') + 'r=1'; }, 600);
        return;
      }
      failed.add(url);
      if (img.parentNode) img.parentNode.removeChild(img);
      onFail();
    });
    img.src = url;
    wrap.appendChild(img);
  }

  function face(id, name, size) {
    var wrap = h('span', { className: 'vnk-face' + (size ? ' is-' + size : '') }, h('span', { className: 'vnk-initials', text: initials(name) }));
    loadInto(wrap, faceUrl(id), function () {});
    return wrap;
  }

  function crest(id, name, size, options) {
    var hide = !!(options && options.hideOnFail);
    var wrap = h('span', { className: 'vnk-crest' + (size ? ' is-' + size : '') });
    loadInto(wrap, crestUrl(id), function () {
      // Hidden, the crest keeps its place (club.css), so the name beside it never moves.
      if (hide) { wrap.hidden = true; return; }
      wrap.classList.add('ph');
      wrap.textContent = initials(name);
    });
    return wrap;
  }

  window.VNKImg = Object.freeze({ faceUrl: faceUrl, crestUrl: crestUrl, face: face, crest: crest, initials: initials, failed: failed });

  /* ==================== shared pieces of the panels ==================== */

  function card(title, count, right, body, extra) {
    var head = title ? h('div', { className: 'club-card-head' }, [h('h3', { className: 'club-card-title' }, [title, count ? h('span', { className: 'club-count', text: ' ' + count }) : null]), right || null]) : null;
    return h('section', { className: 'club-card' + (extra ? ' ' + extra : '') }, [head, body]);
  }
  function empty(text) { return h('p', { className: 'view-desc is-empty', text: text }); }
  function more(text, onClick) { return h('button', { type: 'button', className: 'club-more', text: text + ' →', onClick: onClick }); }
  function tag(text, kind) { return h('span', { className: 'club-tag is-' + kind, text: text }); }
  function badge(text, kind) { return h('span', { className: 'badge badge-' + (kind || 'neutral'), text: text }); }
  function sourceChip(source) {
    return source === 'live' ? h('span', { className: 'club-source is-live' }, [h('span', { className: 'club-dot' }), 'Trực tiếp'])
      : h('span', { className: 'club-source' }, [h('span', { className: 'club-dot' }), 'Theo lần lưu game']);
  }
  function row(children, cls) { return h('div', { className: 'club-row' + (cls ? ' ' + cls : '') }, children); }
  function resultChip(r, small) {
    var o = obj(r), letter = o ? o.result : r;
    var map = { W: ['T', 'win'], D: ['H', 'draw'], L: ['B', 'loss'] }[letter] || ['?', 'draw'];
    var title = null;
    if (o) {
      title = fmtDate(o.date) + ' · ' + (o.home ? 'Sân nhà' : 'Sân khách') + ' gặp ' + (o.opp || '?') + ' · ' +
        (isNum(o.gf) ? o.gf : '?') + '-' + (isNum(o.ga) ? o.ga : '?') + (o.comp ? ' · ' + o.comp : '');
    }
    return h('span', { className: 'club-result is-' + map[1] + (small ? ' is-small' : ''), title: title, text: map[0] });
  }
  function formShort(form) { return list(form).map(function (r) { var l = obj(r) ? r.result : r; return { W: 'T', D: 'H', L: 'B' }[l] || '?'; }).join(''); }

  function pcard(ctx, p, opts) {
    opts = opts || {};
    var node = h(ctx.openPlayer ? 'button' : 'div', { type: ctx.openPlayer ? 'button' : null, className: 'pcard' + (opts.vertical ? ' is-vertical' : '') }, [
      face(p.playerid, p.name, opts.size || 'sm'),
      h('span', { className: 'pcard-text' }, [h('strong', { text: p.name || '—' }),
        h('span', { className: 'pcard-sub' }, [p.position ? badge(String(p.position)) : null, opts.sub ? h('span', { text: opts.sub }) : null, opts.tag || null])]),
      opts.value !== undefined && opts.value !== null ? h('span', { className: 'pcard-value' }, [h('strong', { text: String(opts.value) }), h('span', { text: opts.label || '' })]) : null
    ]);
    if (ctx.openPlayer) node.addEventListener('click', function () { ctx.openPlayer(p.playerid); });
    return node;
  }

  function userId(a) {
    var c = obj(a.career);
    if (c && c.user_teamid !== undefined && c.user_teamid !== null) return c.user_teamid;
    return a.user_team ? a.user_team.teamid : null;
  }

  function userPlayers(a) {
    var c = obj(a.career) || {}, uid = userId(a), byId = new Map(), out = [];
    list(c.player_stats).forEach(function (r) {
      if (uid === null || uid === undefined || r.teamid !== uid) return;
      var key = String(r.playerid);
      var p = byId.get(key);
      if (!p) {
        p = { playerid: r.playerid, name: r.name, position: r.position, overall: r.overall, age: r.age, app: 0, goals: 0, assists: 0, motm: 0, clean_sheets: 0, rsum: 0, rapp: 0 };
        byId.set(key, p);
        out.push(p);
      }
      ['app', 'goals', 'assists', 'motm', 'clean_sheets'].forEach(function (k) { p[k] += n0(r[k]); });
      if (isNum(r.avg_rating) && n0(r.rated_app) > 0) { p.rsum += r.avg_rating * n0(r.rated_app); p.rapp += n0(r.rated_app); }
    });
    out.forEach(function (p) { p.rating = p.rapp > 0 ? p.rsum / p.rapp : null; });
    return out;
  }

  function best(players, key, filter) {
    var top = null;
    players.forEach(function (p) {
      if (filter && !filter(p)) return;
      var v = key === 'rating' ? (p.rating === null ? 0 : p.rating) : n0(p[key]);
      if (key !== 'rating' && v < 1) return;
      if (key === 'rating' && p.rating === null) return;
      var tv = top ? (key === 'rating' ? top.rating : n0(top[key])) : -Infinity;
      if (!top || v > tv || (v === tv && p.app > top.app)) top = p;
    });
    return top;
  }

  function liveLeague(a, club) {
    var lg = Object.assign({}, obj(club.league) || {});
    var c = obj(a.career) || {};
    var s = list(c.standings).find(function (x) { return lg.compobjid !== undefined && String(x.compobjid) === String(lg.compobjid); });
    var r = s ? list(s.rows).find(function (x) { return x.teamid === club.teamid; }) : null;
    if (r) {
      lg.position = r.pos; lg.points = r.pts; lg.played = r.p; lg.w = r.w; lg.d = r.d; lg.l = r.l; lg.gf = r.gf; lg.ga = r.ga;
    }
    return lg;
  }

  function twoCards(cards, cls) {
    cards = cards.filter(Boolean);
    if (!cards.length) return null;
    return h('div', { className: 'club-grid2' + (cards.length === 1 ? ' is-single' : '') + (cls ? ' ' + cls : '') }, cards);
  }

  /* ==================== overview ==================== */

  function miniStandings(a, ctx) {
    var c = obj(a.career) || {};
    var s = list(c.standings).find(function (x) { return list(x.rows).some(function (r) { return r.is_user === true; }); });
    if (!s) return card('Bảng xếp hạng', null, null, empty('Chưa có bảng xếp hạng của giải bạn đang đá.'));
    var rows = list(s.rows), m = rows.findIndex(function (r) { return r.is_user === true; });
    var idx = [];
    if (m <= 4) { for (var i = 0; i < Math.min(5, rows.length); i++) idx.push(i); } else {
      idx.push(0);
      for (var j = m - 2; j <= m + 1; j++) if (j > 0 && j < rows.length) idx.push(j);
    }
    var body = h('div', { className: 'club-mini' });
    idx.forEach(function (k, n) {
      if (n > 0 && k !== idx[n - 1] + 1) body.appendChild(h('div', { className: 'club-mini-gap', text: '…' }));
      var r = rows[k];
      body.appendChild(h('div', { className: 'club-mini-row' + (r.is_user ? ' is-user' : '') }, [
        h('span', { className: 'club-mini-pos', text: String(r.pos !== undefined ? r.pos : k + 1) }),
        h('span', { className: 'club-mini-team' }, [crest(r.teamid, r.team, 'sm', { hideOnFail: true }), h('span', { text: r.team || '—' })]),
        h('span', { className: 'club-mini-gd', text: n0(r.gd) > 0 ? '+' + n0(r.gd) : String(n0(r.gd)) }),
        h('strong', { text: String(n0(r.pts)) })]));
    });
    return card('Bảng xếp hạng', null, ctx.goCareer ? more('Cả bảng', function () { ctx.goCareer('standings', s.compobjid); }) : null, body);
  }

  function nextMatchCard(a, club, ctx, lg) {
    var nm = obj(club.next_match);
    if (!nm) return card('Trận tiếp theo', null, null, empty('Chưa có lịch trận tiếp theo (hết mùa hoặc save chưa có lịch).'));
    var us = { id: club.teamid, name: club.name, pos: lg.position, form: club.form };
    var them = { id: nm.opp_teamid, name: nm.opp, pos: nm.opp_position, form: nm.opp_form };
    var side = function (t) {
      return h('div', { className: 'club-side' }, [crest(t.id, t.name, 'md'), h('strong', { text: t.name || '—' }),
        h('span', { className: 'club-small', text: 'Hạng ' + (isNum(t.pos) ? t.pos : '?') + ' · ' + formShort(t.form) })]);
    };
    var home = nm.home ? us : them, away = nm.home ? them : us;
    var missing = list(club.injuries).length + list(club.suspensions).length;
    return card('Trận tiếp theo', null, ctx.goTab ? more('Xem phân tích', function () { ctx.goTab('next'); }) : null, [
      h('div', { className: 'club-match' }, [side(home), h('div', { className: 'club-vs' }, [h('strong', { text: 'VS' }), h('span', { text: fmtWhen(nm.date, nm.time) })]), side(away)]),
      h('div', { className: 'club-match-foot' }, [h('span', { text: (nm.comp ? nm.comp + ' · ' : '') + (nm.home ? 'Sân nhà' : 'Sân khách') + (nm.stadium ? ' (' + nm.stadium + ')' : '') }),
        missing ? tag('Vắng ' + missing + ' người', 'red') : tag('Đủ quân', 'green')])
    ]);
  }

  function tile(ctx, target, iconName, title, value, sub, warn) {
    return h('button', { type: 'button', className: 'club-tile' + (warn ? ' is-' + warn : ''), onClick: ctx.goTab ? function () { ctx.goTab(target); } : null },
      [h('span', { className: 'club-tile-head' }, [icon(iconName), h('span', { text: title })]), h('strong', { text: value }), h('span', { className: 'club-small', text: sub })]);
  }

  function overview(a, ctx) {
    var club = obj(a.club);
    if (!club) return [empty('Chưa xác định được CLB bạn đang dẫn dắt trong save này.')];
    var c = obj(a.career) || {}, lg = liveLeague(a, club), out = [];
    var ratings = obj(club.ratings) || {};
    var chips = [['ovr', 'OVR'], ['att', 'TẤN CÔNG'], ['mid', 'TIỀN VỆ'], ['def', 'PHÒNG NGỰ']].filter(function (k) { return ratings[k[0]] !== undefined && ratings[k[0]] !== null; })
      .map(function (k) { return h('span', { className: 'club-chip' }, [k[1] + ' ', h('strong', { text: String(ratings[k[0]]) })]); });
    var form = list(club.form);
    var right = [];
    if (form.length) {
      right.push(h('div', { className: 'club-kicker', text: form.length + ' trận gần nhất' }), h('div', { className: 'club-form' }, form.map(function (r) { return resultChip(r); })));
      if (lg.w !== undefined && lg.w !== null) right.push(h('span', { className: 'club-small', text: n0(lg.w) + ' thắng · ' + n0(lg.d) + ' hoà · ' + n0(lg.l) + ' thua · ' + n0(lg.gf) + '-' + n0(lg.ga) }));
    }
    if (isNum(lg.position)) {
      right.push(h('div', { className: 'club-kicker', text: 'Hạng' }), h('div', { className: 'club-place', text: String(lg.position) }),
        h('span', { className: 'club-small', text: n0(lg.points) + ' điểm · ' + n0(lg.played) + ' trận' }));
    }
    out.push(h('section', { className: 'club-card club-hero' }, [crest(club.teamid, club.name, 'lg'), h('div', { className: 'club-hero-main' }, [
      h('div', { className: 'club-kicker', text: 'CLB bạn đang dẫn dắt' }), h('h2', { className: 'club-hero-name', text: club.name || '—' }),
      h('div', { className: 'club-line' }, [h('span', { text: (lg.name || '') + (c.season_label ? ' · Mùa ' + c.season_label : '') }),
        isNum(lg.played) && isNum(lg.total_rounds) && lg.total_rounds !== 0 ? badge('Vòng ' + lg.played + '/' + lg.total_rounds) : null]),
      h('div', { className: 'club-chips' }, chips)]), right.length ? h('div', { className: 'club-hero-side' }, right) : null]));
    out.push(h('div', { className: 'club-grid2 is-wide' }, [nextMatchCard(a, club, ctx, lg), miniStandings(a, ctx)]));
    var tiles = [];
    if (Array.isArray(club.injuries)) {
      var inj = club.injuries, worst = null;
      inj.forEach(function (i) { if (!worst || n0(i.days_left) > n0(worst.days_left)) worst = i; });
      tiles.push(tile(ctx, 'medical', 'alertTriangle', 'Y tế', inj.length ? inj.length + ' chấn thương' : 'Không ai chấn thương',
        worst ? (worst.name || '') + (worst.return_date ? ' nghỉ tới ' + fmtDateShort(worst.return_date) : '') : 'Cả đội sẵn sàng', inj.length ? 'red' : null));
    }
    var fin = obj(club.finance);
    if (fin && fin.transfer_budget !== undefined && fin.transfer_budget !== null) {
      var bill = Number(fin.wage_bill_week), cap = Number(fin.wage_budget_week);
      tiles.push(tile(ctx, 'finance', 'trendingUp', 'Ngân sách', fmtMoney(fin.transfer_budget),
        isNum(bill) && isNum(cap) && bill && cap ? 'Quỹ lương dùng ' + Math.round(bill / cap * 100) + '%' : 'Ngân sách chuyển nhượng'));
    }
    var board = obj(club.board), objs = board ? list(board.objectives) : [];
    if (objs.length) {
      tiles.push(tile(ctx, 'manager', 'shield', 'Ban lãnh đạo', objs[0].short || objs[0].label || '', objs[0].detail || '',
        objs[0].status === 'fail' || objs[0].status === 'risk' ? 'amber' : null));
    }
    var trophies = list(club.trophies);
    tiles.push(tile(ctx, 'manager', 'trophy', 'Danh hiệu', String(trophies.length),
      trophies.length ? 'Gần nhất: ' + (trophies[trophies.length - 1].comp || '') : 'Chưa có danh hiệu trong Career'));
    out.push(h('div', { className: 'club-tiles' }, tiles));
    var players = userPlayers(a);
    var scorer = best(players, 'goals'), assister = best(players, 'assists');
    var rater = best(players, 'rating', function (p) { return p.rapp >= 3; });
    var cards = [];
    if (scorer) cards.push(pcard(ctx, scorer, { value: scorer.goals, label: 'bàn', sub: scorer.app + ' trận' + (scorer.motm ? ' · ' + scorer.motm + ' lần xuất sắc nhất' : '') }));
    if (assister) cards.push(pcard(ctx, assister, { value: assister.assists, label: 'kiến tạo', sub: assister.app + ' trận' }));
    if (rater) cards.push(pcard(ctx, rater, { value: fmtDec(rater.rating, 2), label: 'điểm TB', sub: rater.app + ' trận · ' + rater.goals + ' bàn' }));
    if (cards.length) {
      out.push(card('Đang chơi hay nhất', 'mọi giải, mùa này', ctx.goTab ? more('Tất cả cầu thủ', function () { ctx.goTab('players'); }) : null,
        h('div', { className: 'club-cards', style: 'grid-template-columns: repeat(' + Math.max(2, cards.length) + ', minmax(0, 1fr))' }, cards)));
    }
    return out;
  }

  /* ==================== next match ==================== */

  function nextMatch(a, ctx) {
    var club = obj(a.club) || {}, nm = obj(club.next_match);
    if (!nm) return [empty('Chưa có lịch trận tiếp theo (hết mùa hoặc save chưa có lịch).')];
    var lg = liveLeague(a, club), out = [];
    var us = { id: club.teamid, name: club.name, pos: lg.position, pts: lg.points, form: club.form };
    var them = { id: nm.opp_teamid, name: nm.opp, pos: nm.opp_position, pts: nm.opp_points, form: nm.opp_form };
    var side = function (t, cls) {
      return h('div', { className: 'club-side is-big ' + cls }, [crest(t.id, t.name, 'mh'), h('strong', { text: t.name || '—' }),
        isNum(t.pos) ? h('span', { className: 'club-small', text: 'Hạng ' + t.pos + (isNum(t.pts) ? ' · ' + t.pts + ' điểm' : '') }) : null,
        list(t.form).length ? h('div', { className: 'club-form' }, list(t.form).map(function (r) { return resultChip(r, true); })) : null]);
    };
    var mid = [nm.comp, nm.round !== undefined && nm.round !== null ? 'Vòng ' + nm.round : null, nm.stadium].filter(Boolean).join(' · ');
    out.push(h('section', { className: 'club-card club-match is-big' }, [side(nm.home ? us : them, 'is-home'),
      h('div', { className: 'club-vs' }, [tag(nm.home ? 'SÂN NHÀ' : 'SÂN KHÁCH', nm.home ? 'green' : 'neutral'), h('strong', { className: 'club-when', text: fmtWhen(nm.date, nm.time) }),
        mid ? h('span', { className: 'club-small', text: mid }) : null]), side(nm.home ? them : us, 'is-away')]));
    var cmp = obj(club.compare), cards = [];
    if (cmp && obj(cmp.us) && obj(cmp.them)) {
      var lines = [['ovr', 'OVR đội hình', 0, 100], ['avg_age', 'Tuổi trung bình', 1, 40], ['gf_pg', 'Bàn thắng / trận', 2, 3],
        ['ga_pg', 'Bàn thua / trận', 2, 3], ['avg_rating', 'Điểm TB cầu thủ', 2, 10]].filter(function (m) { return isNum(cmp.us[m[0]]) && isNum(cmp.them[m[0]]); });
      var pct = function (v, scale) { return Math.max(4, Math.min(100, v / scale * 100)); };
      cards.push(card('So sánh hai đội', null, h('span', { className: 'club-small', text: 'Mùa này, mọi giải' }), h('div', { className: 'club-compare' },
        lines.map(function (m) {
          return h('div', { className: 'club-cmp-row' }, [h('strong', { text: fmtDec(cmp.us[m[0]], m[2]) }),
            h('span', { className: 'club-cmp-bar is-us' }, h('span', { style: 'width:' + pct(cmp.us[m[0]], m[3]) + '%' })),
            h('span', { className: 'club-cmp-label', text: m[1] }),
            h('span', { className: 'club-cmp-bar is-them' }, h('span', { style: 'width:' + pct(cmp.them[m[0]], m[3]) + '%' })),
            h('strong', { text: fmtDec(cmp.them[m[0]], m[2]) })]);
        }).concat([h('div', { className: 'club-cmp-names' }, [h('span', { text: club.name || '—' }), h('span', { text: nm.opp || '—' })])]))));
    }
    var h2h = list(club.h2h);
    if (h2h.length) {
      var w = 0, d = 0, l = 0;
      var res = h2h.map(function (m) {
        var home = m.home_teamid === club.teamid, ours = home ? n0(m.home_goals) : n0(m.away_goals), theirs = home ? n0(m.away_goals) : n0(m.home_goals);
        if (ours > theirs) w++; else if (ours < theirs) l++; else d++;
        return ours > theirs ? 'win' : ours < theirs ? 'loss' : 'draw';
      });
      var recent = h2h.map(function (m, i) { return { m: m, r: res[i] }; }).slice(-6).reverse();
      cards.push(card('Đối đầu trong Career này', null, null, [h('div', { className: 'club-wdl' }, [['Thắng', w], ['Hoà', d], ['Thua', l]].map(function (x) {
        return h('div', { className: 'club-box' }, [h('strong', { text: String(x[1]) }), h('span', { text: x[0] })]);
      })), h('div', { className: 'club-h2h' }, recent.map(function (x) {
        return h('div', { className: 'club-h2h-row' }, [h('span', { className: 'club-small' }, [fmtDate(x.m.date), h('br'), x.m.comp || '']),
          h('span', { text: x.m.home || '' }), h('span', { className: 'club-score is-' + x.r, text: n0(x.m.home_goals) + ' - ' + n0(x.m.away_goals) }), h('span', { text: x.m.away || '' })]);
      }))]));
    } else cards.push(card('Đối đầu trong Career này', null, null, empty('Chưa gặp ' + (nm.opp || '') + ' trong Career này.')));
    out.push(twoCards(cards));
    var keys = list(club.opp_key_players), style = obj(club.opp_style), second = [];
    if (keys.length) {
      second.push(card('Cầu thủ cần để ý bên ' + (nm.opp || ''), null, null, h('div', { className: 'club-cards is-3' }, keys.slice(0, 3).map(function (p) {
        return pcard(ctx, p, { vertical: true, size: 'lg', value: p.stat, label: p.stat_label, sub: 'OVR ' + (isNum(p.overall) ? p.overall : '—') });
      }))));
    }
    if (style && (list(style.items).length || style.formation)) {
      second.push(card('Cách ' + (nm.opp || '') + ' chơi', null, style.formation ? badge(String(style.formation)) : null, [
        style.build_up ? h('div', { className: 'club-line' }, [h('span', { className: 'club-small', text: 'Triển khai bóng' }), h('strong', { text: style.build_up })]) : null,
        list(style.items).map(function (it) {
          var v = Math.max(3, Math.min(100, n0(it.value)));
          return h('div', { className: 'club-style-row' }, [h('span', { text: it.label || '' }), h('span', { className: 'club-meter is-red' }, h('span', { style: 'width:' + v + '%' })),
            h('strong', { text: String(n0(it.value)) })]);
        }), style.tip ? h('div', { className: 'career-note' }, [icon('info'), h('span', { text: style.tip })]) : null]));
    }
    out.push(twoCards(second));
    var away = list(club.injuries).map(function (p) { return pcard(ctx, p, { sub: 'OVR ' + (isNum(p.overall) ? p.overall : '—'), tag: tag('Chấn thương', 'red') }); })
      .concat(list(club.suspensions).map(function (p) {
        return pcard(ctx, p, { sub: 'OVR ' + (isNum(p.overall) ? p.overall : '—'), tag: tag('Treo giò' + (isNum(p.games) ? ' ' + p.games + ' trận' : ''), 'amber') });
      }));
    out.push(card('Bên mình vắng mặt', null, null, away.length ? h('div', { className: 'club-cards is-3' }, away) : empty('Không ai vắng mặt: đủ quân cho trận này.')));
    return out;
  }

  /* ==================== medical ==================== */

  var BACK_POSITIONS = ['GK', 'SW', 'RWB', 'RB', 'RCB', 'CB', 'LCB', 'LB', 'LWB'];

  function injuryCard(ctx, i) {
    var head = [i.injury, i.start ? 'bị từ ' + fmtDate(i.start) : null].filter(Boolean).join(' · ') || 'Chấn thương';
    var left = n0(i.days_left);
    var prog = null;
    if (isNum(i.days_total) && isNum(i.days_left)) {
      var done = Math.max(0, i.days_total - i.days_left);
      var p = i.days_total > 0 ? Math.round(done / i.days_total * 100) : 0;
      prog = h('div', { className: 'club-progress' }, [h('span', { className: 'club-meter' }, h('span', { style: 'width:' + p + '%' })),
        h('span', { className: 'club-small', text: 'Ngày ' + done + ' / ' + i.days_total }), h('span', { className: 'club-small', text: 'còn ' + i.days_left + ' ngày' })]);
    }
    var missed = list(i.missed);
    var node = h('button', { type: 'button', className: 'club-injury' + (isNum(i.days_left) && i.days_left <= 7 ? ' is-amber' : ' is-red') }, [
      face(i.playerid, i.name, 'sm'),
      h('span', { className: 'club-injury-main' }, [h('span', { className: 'row-gap' }, [h('strong', { text: i.name || '—' }), i.position ? badge(String(i.position)) : null]),
        h('span', { className: 'club-small', text: head }), prog]),
      h('span', { className: 'club-injury-side' }, [h('strong', { text: i.return_date ? fmtDateShort(i.return_date) : left + ' ngày' }),
        missed.length ? h('span', { className: 'club-red', text: 'Lỡ ' + missed.length + ' trận' }) : null,
        missed.length ? h('span', { className: 'club-small', text: missed.slice(0, 3).map(function (m) { return m.opp || ''; }).join(' · ') + (missed.length > 3 ? ' +' + (missed.length - 3) : '') }) : null])]);
    if (ctx.openPlayer) node.addEventListener('click', function () { ctx.openPlayer(i.playerid); });
    return node;
  }

  function medical(a, ctx) {
    var club = obj(a.club);
    if (!club) return [empty('Chưa xác định được CLB bạn đang dẫn dắt.')];
    var fit = obj(club.fitness), players = fit ? list(fit.players) : [], out = [], cards = [];
    if (Array.isArray(club.injuries)) {
      var inj = club.injuries;
      cards.push(card('Đang chấn thương', inj.length ? inj.length + ' cầu thủ' : null, sourceChip(club.injuries_source),
        inj.length ? h('div', { className: 'club-list' }, inj.map(function (i) { return injuryCard(ctx, i); })) : empty('Không cầu thủ nào chấn thương.')));
    }
    if (players.length) {
      var fitVals = players.filter(function (p) { return !p.out && isNum(p.fitness); });
      var avg = fitVals.length ? Math.round(fitVals.reduce(function (s, p) { return s + p.fitness; }, 0) / fitVals.length) : null;
      var band = function (lo, hi) { return fitVals.filter(function (p) { return p.fitness >= lo && p.fitness < hi; }).length; };
      var tired = fitVals.filter(function (p) { return p.fitness < 70; });
      var nm = obj(club.next_match);
      cards.push(card('Thể lực cả đội', null, sourceChip(fit.source), [h('div', { className: 'club-ring-row' }, [
        h('div', { className: 'club-ring', style: '--p:' + (avg === null ? 0 : avg) }, h('strong', { text: avg === null ? '—' : avg + '%' })),
        h('div', { className: 'club-legend' }, [h('span', { className: 'is-green' }, ['Sung sức (≥ 85%): ', h('strong', { text: String(band(85, Infinity)) })]),
          h('span', { className: 'is-amber' }, ['Hơi mệt (70–84%): ', h('strong', { text: String(band(70, 85)) })]),
          h('span', { className: 'is-red' }, ['Cần nghỉ (< 70%): ', h('strong', { text: String(band(-Infinity, 70)) })])])]),
      tired.length ? h('p', { className: 'career-note', text: 'Dưới 70% dễ chấn thương: nên cho ' + tired.slice(0, 3).map(function (p) { return p.name || ''; }).join(', ') +
        ' nghỉ' + (nm ? ' ở trận gặp ' + (nm.opp || '') : '') + '.' }) : null]));
    }
    out.push(twoCards(cards));
    if (players.length) {
      var rowOf = function (p) {
        var v = isNum(p.fitness) ? p.fitness : null;
        var node = h('button', { type: 'button', className: 'club-fit-row' + (p.out ? ' is-out' : '') }, [face(p.playerid, p.name, 'xs'), h('span', { text: p.name || '—' }),
          p.out ? tag('Chấn thương', 'red') : h('span', { className: 'club-meter is-' + (v === null ? 'green' : v < 70 ? 'red' : v < 85 ? 'amber' : 'green') },
            h('span', { style: 'width:' + (v === null ? 0 : Math.max(0, Math.min(100, v))) + '%' })),
          h('span', { className: 'club-small', text: !p.out && v !== null ? v + '%' : '' })]);
        if (ctx.openPlayer) node.addEventListener('click', function () { ctx.openPlayer(p.playerid); });
        return node;
      };
      var back = players.filter(function (p) { return BACK_POSITIONS.indexOf(String(p.position || '').toUpperCase()) >= 0; });
      var front = players.filter(function (p) { return back.indexOf(p) < 0; });
      out.push(card('Thể lực từng cầu thủ', null, h('span', { className: 'club-small', text: 'Sắp theo vị trí' }), h('div', { className: 'club-grid2' }, [
        h('div', null, [h('h4', { text: 'Thủ môn & hậu vệ' }), back.map(rowOf)]), h('div', null, [h('h4', { text: 'Tiền vệ & tiền đạo' }), front.map(rowOf)])])));
    }
    if (!players.length && !Array.isArray(club.injuries)) return [empty('Save này chưa có dữ liệu y tế.')];
    return out;
  }

  /* ==================== finance ==================== */

  function finance(a, ctx) {
    var club = obj(a.club) || {}, fin = obj(club.finance);
    if (!fin) return [empty('Save này chưa có dữ liệu tài chính.')];
    var has = function (k) { return fin[k] !== undefined && fin[k] !== null && fin[k] !== ''; };
    var figs = [];
    var fig = function (label, value, sub, extra, cls) {
      return h('div', { className: 'club-fig' }, [h('span', { className: 'club-small', text: label }), h('strong', { className: cls || null, text: value }),
        sub ? h('span', { className: 'club-small', text: sub }) : null, extra || null]);
    };
    if (has('transfer_budget')) figs.push(fig('Ngân sách chuyển nhượng', fmtMoney(fin.transfer_budget), has('start_transfer_budget') ? 'Đầu mùa: ' + fmtMoney(fin.start_transfer_budget) : null));
    if (has('wage_bill_week') || has('wage_budget_week')) {
      var both = has('wage_bill_week') && has('wage_budget_week');
      var billN = Number(fin.wage_bill_week), capN = Number(fin.wage_budget_week);
      figs.push(fig('Quỹ lương', fmtMoney(has('wage_bill_week') ? fin.wage_bill_week : fin.wage_budget_week) + ' / tuần',
        both ? 'Giới hạn ' + fmtMoney(fin.wage_budget_week) + ' · còn trống ' + fmtMoney(Math.max(0, capN - billN)) : null,
        both && billN && capN ? h('span', { className: 'club-meter' }, h('span', { style: 'width:' + Math.min(100, Math.round(billN / capN * 100)) + '%' })) : null));
    }
    if (has('club_worth')) figs.push(fig('Giá trị CLB', fmtMoney(fin.club_worth)));
    if (has('income_season') || has('expense_season')) {
      var net = n0(fin.income_season) - n0(fin.expense_season);
      figs.push(fig('Thu – chi mùa này', (net >= 0 ? '+' : '') + fmtMoney(net), 'Thu ' + fmtMoney(fin.income_season) + ' · chi ' + fmtMoney(fin.expense_season), null, net >= 0 ? 'club-green' : 'club-red'));
    }
    var out = [];
    if (figs.length) out.push(h('div', { className: 'club-figs', style: 'grid-template-columns: repeat(' + Math.max(2, Math.min(4, figs.length)) + ', minmax(0, 1fr))' }, figs));
    var cards = [], prize = list(fin.prize);
    if (prize.length) {
      var cur = prize.find(function (p) { return p.current === true; });
      var table = h('table', { className: 'data-table' }, [h('thead', null, h('tr', null, [h('th', { text: 'Nếu kết thúc ở' }), h('th', { className: 'num', text: 'Tiền thưởng' }),
        cur ? h('th', { className: 'num', text: 'So với hiện tại' }) : null])), h('tbody', null, prize.map(function (p) {
        var diff = cur && p !== cur ? n0(p.amount) - n0(cur.amount) : null;
        return h('tr', { className: p.current === true ? 'is-current' : null }, [h('td', { text: p.label || '' }), h('td', { className: 'num', text: fmtMoney(p.amount) }),
          cur ? h('td', { className: 'num' + (diff > 0 ? ' club-green' : diff < 0 ? ' club-red' : ''), text: diff === null ? '—' : (diff > 0 ? '+' : '') + fmtMoney(diff) }) : null]);
      }))]);
      cards.push(card('Tiền thưởng cuối mùa theo thứ hạng', null, h('span', { className: 'club-small', text: fin.prize_note || 'Trả theo hạng chung cuộc' }), h('div', { className: 'table-scroll' }, table)));
    }
    var wages = list(fin.top_wages);
    if (wages.length) {
      cards.push(card('Lương cao nhất', null, null, h('div', { className: 'club-list' }, wages.slice(0, 6).map(function (p) {
        return pcard(ctx, p, { value: fmtMoney(p.wage_week), label: '/ tuần', sub: p.contract_until ? 'Hết hạn ' + p.contract_until : null });
      }))));
    }
    out.push(twoCards(cards));
    if (!figs.length && !cards.length) return [empty('Save này chưa có dữ liệu tài chính.')];
    return out;
  }

  /* ==================== manager and trophies ==================== */

  var OBJECTIVE_TAGS = { ok: ['Đạt', 'green'], risk: ['Đang nguy', 'amber'], fail: ['Đang trượt', 'red'] };

  function manager(a, ctx) {
    var club = obj(a.club);
    if (!club) return [empty('Chưa xác định được CLB bạn đang dẫn dắt.')];
    var out = [], m = obj(club.manager);
    if (m) {
      var games = isNum(m.games) ? m.games : n0(m.w) + n0(m.d) + n0(m.l);
      var line = [isNum(m.age) ? Math.floor(m.age) + ' tuổi' : null, club.name ? 'Dẫn ' + club.name : null, m.since ? 'từ ' + fmtDate(m.since) : null,
        isNum(m.seasons) ? 'mùa thứ ' + m.seasons : null].filter(Boolean).join(' · ');
      var box = function (v, label, cls) { return h('div', { className: 'club-box' + (cls ? ' ' + cls : '') }, [h('strong', { text: v }), h('span', { text: label })]); };
      out.push(h('section', { className: 'club-card club-manager' }, [h('span', { className: 'club-avatar', text: m.name ? initials(m.name) : 'HLV' }),
        h('div', null, [h('div', { className: 'club-kicker', text: 'Huấn luyện viên' }), h('h2', { className: 'club-hero-name', text: m.name || 'HLV của bạn' }),
          line ? h('div', { className: 'club-small', text: line }) : null]),
        h('div', { className: 'club-wdl' }, [box(String(games), 'TRẬN'), box(String(n0(m.w)), 'THẮNG', 'club-green'), box(String(n0(m.d)), 'HOÀ'),
          box(String(n0(m.l)), 'THUA', 'club-red'), box(games ? Math.round(n0(m.w) / games * 100) + '%' : '—', 'TỈ LỆ THẮNG')])]));
    }
    var cards = [], board = obj(club.board);
    if (board && (list(board.objectives).length || isNum(board.satisfaction))) {
      var sat = board.satisfaction;
      cards.push(card('Ban lãnh đạo', null, board.label ? badge(board.label, isNum(sat) && sat < 50 ? 'warn' : 'neutral') : null, [
        isNum(sat) ? h('div', { className: 'club-sat' }, [h('span', { className: 'club-small', text: 'Rất tệ' }),
          h('span', { className: 'club-meter is-sat' }, h('span', { style: 'width:' + Math.max(3, Math.min(100, sat)) + '%' })), h('span', { className: 'club-small', text: 'Rất tốt' })]) : null,
        list(board.objectives).map(function (o) {
          var t = OBJECTIVE_TAGS[o.status] || ['Chưa tới', 'outline'];
          return h('div', { className: 'club-objective' }, [h('span', { className: 'club-obj-icon' }, icon(o.icon || 'barChart')),
            h('span', { className: 'club-injury-main' }, [h('strong', { text: o.label || '' }), h('span', { className: 'club-small', text: o.detail || '' })]), tag(t[0], t[1])]);
        })]));
    }
    var hist = obj(a.history), rec = hist ? obj(hist.club_records) || {} : {}, players = userPlayers(a), recs = [];
    var fromRecord = function (r, unit, label) { return r ? pcard(ctx, r, { value: r.value, label: unit, sub: label }) : null; };
    var topGoals = list(rec.goals)[0], topApps = list(rec.apps)[0];
    var bestGoals = best(players, 'goals'), bestApps = best(players, 'app'), bestAssists = best(players, 'assists'), bestCs = best(players, 'clean_sheets');
    recs.push(topGoals ? fromRecord(topGoals, 'bàn', 'Ghi bàn nhiều nhất') : bestGoals ? pcard(ctx, bestGoals, { value: bestGoals.goals, label: 'bàn', sub: 'Ghi bàn nhiều nhất' }) : null);
    recs.push(topApps ? fromRecord(topApps, 'trận', 'Ra sân nhiều nhất') : bestApps ? pcard(ctx, bestApps, { value: bestApps.app, label: 'trận', sub: 'Ra sân nhiều nhất' }) : null);
    recs.push(bestAssists ? pcard(ctx, bestAssists, { value: bestAssists.assists, label: 'kiến tạo', sub: 'Kiến tạo nhiều nhất (mùa này)' }) : null);
    recs.push(bestCs ? pcard(ctx, bestCs, { value: bestCs.clean_sheets, label: 'trận', sub: 'Giữ sạch lưới nhiều nhất (mùa này)' }) : null);
    recs = recs.filter(Boolean);
    if (recs.length) cards.push(card('Kỷ lục trong Career này', null, h('span', { className: 'club-small', text: 'Mọi giải' }), h('div', { className: 'club-list' }, recs)));
    out.push(twoCards(cards));
    var trophies = list(club.trophies), shelf = list(club.trophy_shelf);
    if (trophies.length || shelf.length) {
      var names = [];
      shelf.concat(trophies.map(function (t) { return t.comp; })).forEach(function (nm) { if (nm && names.indexOf(nm) < 0) names.push(nm); });
      out.push(card('Tủ danh hiệu trong Career', null, h('span', { className: 'club-small', text: 'Danh hiệu giành được sẽ sáng lên' }), h('div', { className: 'club-shelf' }, names.map(function (nm) {
        var won = trophies.filter(function (t) { return t.comp === nm; });
        return h('div', { className: 'club-trophy' + (won.length ? ' is-won' : '') }, [icon('trophy'), h('strong', { text: nm }),
          h('span', { className: 'club-small', text: won.length ? (won.length > 1 ? won.length + ' lần · ' : '') + won.map(function (t) { return t.season_label || ''; }).join(', ') : 'Chưa có' })]);
      }))));
    }
    return out;
  }

  /* ==================== the panels ==================== */

  var TABS = [{ id: 'overview', label: 'Tổng quan' }, { id: 'next', label: 'Trận tới' }, { id: 'medical', label: 'Y tế & thể lực' },
    { id: 'finance', label: 'Tài chính' }, { id: 'manager', label: 'HLV & danh hiệu' }, { id: 'players', label: 'Cầu thủ' }];
  var RENDERERS = { overview: overview, next: nextMatch, medical: medical, finance: finance, manager: manager };

  function render(tab, panel, analysis, ctx) {
    panel.classList.add('club-panel-host');
    var draw = RENDERERS[tab] || overview;
    add(panel, draw(obj(analysis) || {}, obj(ctx) || {}));
  }

  window.VNKClub = Object.freeze({
    TABS: TABS.map(function (t) { return Object.freeze(t); }),
    has: function (tab) { return Object.prototype.hasOwnProperty.call(RENDERERS, tab); },
    render: render,
    fmtMoney: fmtMoney
  });
})();
