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
