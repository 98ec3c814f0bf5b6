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
