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
  var UPDATE_REPAINT = { timer: 'updateProgressTimer', last: 'lastUpdateProgressDomAt', clock: function () { return performance.now(); } };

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
    requestRepaint(UPDATE_REPAINT, paintUpdateProgress, p.total !== null && p.downloaded >= p.total);
  }

  function dropUpdateProgressUi() {
    cancelRepaint(UPDATE_REPAINT);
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
