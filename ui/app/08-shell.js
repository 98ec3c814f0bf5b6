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
