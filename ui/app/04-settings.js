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
