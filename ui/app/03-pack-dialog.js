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
    cancelRepaint(IMPORT_REPAINT);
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
  var IMPORT_REPAINT = { timer: 'progressTimer', last: 'lastProgressDomAt', clock: function () { return Date.now(); } };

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
    requestRepaint(IMPORT_REPAINT, flushProgressDom);
  }

  function flushProgressDom() {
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
