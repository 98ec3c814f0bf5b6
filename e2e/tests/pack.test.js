'use strict';
// The pack dialog (archive check, import with progress and cancel, done state with its
// deletions, folder addition, removal), the add menu, the keyboard and window drops: on the
// preview backend, and in the program with archives made by rar.

const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  useFixtures, openPreview, mockCalls, useMachineProgram, makeRar, bridgeCall, shootSizes
} = require('../lib/harness');

const fx = useFixtures({ server: true });
const GIB = 1073741824;
const text = (page, sel) => page.$eval(sel, (n) => n.textContent);
const exists = (page, sel) => page.$(sel).then(Boolean);
const answer = (page, cmd, value) => page.evaluate(([c, v]) => { window.__vnkTest.answers[c] = v; }, [cmd, value]);
const emit = (page, name, payload) => page.evaluate(([n, p]) => window.VNKMock.emit(n, p), [name, payload]);
const focusedId = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const modalTitle = (page) => text(page, '#pack-modal-title');

const INFO = {
  archive: 'D:\\Tải về\\Bản Thử.part1.rar', pack_name: 'Bản Thử', game: 'FC27', unpacked_size: 10 * GIB, file_count: 1234,
  multi_volume: true, encrypted: false, is_pack: true, unsafe_entries: [], dest_parent: 'D:\\Vantora', dest_free: 10.5 * GIB,
  same_drive_as_library: null, exists: false, older: null
};

async function openConfirm(page) {
  await page.click('#btn-add-pack');
  await page.click('#menu-add-rar');
  await page.waitForSelector('#btn-start-extract');
}

describe('preview', { concurrency: 4 }, () => {
  test('an archive that is no pack: no size, no destination, blocked', async () => {
    const { context, page } = await openPreview(fx, '?demo=rar-bad');
    await openConfirm(page);
    assert.equal(await modalTitle(page), 'Thêm bản Mod từ file RAR');
    assert.equal(await text(page, '.rar-summary'), 'Sao Vàng FC 27 - v3.part01.rarKhông hợp lệ');
    assert.equal(await exists(page, '.rar-dest'), false);
    assert.equal(await text(page, '#pack-modal-body .alert-banner.is-error'), 'File RAR này không phải bản Mod Vantora hợp lệ.');
    assert.equal(await page.$eval('#btn-start-extract', (b) => b.disabled), true);
    assert.equal(await focusedId(page), 'btn-cancel-confirm-rar');
    await context.close();
  });

  test('too little free space blocks until another folder is chosen; warnings', async () => {
    const { context, page } = await openPreview(fx, '');
    await answer(page, 'inspect_rar', Object.assign({}, INFO, { older: { root: 'D:\\Vantora\\Bản Thử', name: 'Bản Thử cũ' } }));
    await openConfirm(page);
    assert.equal(await text(page, '.rar-summary'), 'Bản ThửFC 27RAR nhiều phần1.234 fileSau giải nén10,0 GB');
    assert.equal(await text(page, '.rar-dest-text'), 'Nơi giải nénD:\\Vantora\\Bản Thửổ còn trống 10,5 GB');
    assert.deepEqual(await page.$$eval('#pack-modal-body .alert-banner', (b) => b.map((x) => x.className + ': ' + x.textContent)), [
      'alert-banner is-error: Ổ đĩa không đủ chỗ trống (cần tối thiểu 11,0 GB, hiện còn 10,5 GB). Hãy bấm Đổi chỗ… sang ổ khác.',
      'alert-banner is-warn: Bản mới của Bản Thử cũ: sẽ thay bản cũ trong danh sách.'
    ]);
    assert.equal(await page.$eval('#btn-start-extract', (b) => b.disabled), true);
    await answer(page, 'pick_folder', 'E:\\Games');
    await page.click('#btn-change-dest');
    await page.waitForSelector('#btn-start-extract:not([disabled])');
    assert.equal(await text(page, '.rar-dest-text'), 'Nơi giải nénE:\\Games\\Bản Thử');
    assert.equal(await page.$$eval('#pack-modal-body .alert-banner.is-error', (b) => b.length), 0);
    assert.equal(await focusedId(page), 'btn-start-extract');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#pack-modal'), true);

    // A drive other than the library's warns; an unknown one does not.
    await answer(page, 'inspect_rar', Object.assign({}, INFO, { dest_free: 100 * GIB, same_drive_as_library: false }));
    await openConfirm(page);
    assert.equal(await text(page, '#pack-modal-body .alert-banner'),
      'Nơi giải nén khác ổ với kho mod của Mod Manager nên lần chơi đầu sẽ chép mod, tốn thêm dung lượng và thời gian.');
    await context.close();
  });

  test('progress: repaints at most every 100 ms, the speed is sampled and smoothed', async () => {
    const { context, page } = await openPreview(fx, '', { paused: true });
    await answer(page, 'inspect_rar', Object.assign({}, INFO, { dest_free: 100 * GIB }));
    await answer(page, 'import_rar', 'hold');
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.clock.runFor(200);
    await page.click('#btn-start-extract');
    assert.deepEqual((await mockCalls(page, 'import_rar'))[0][1], { path: INFO.archive, destParent: 'D:\\Vantora' });
    const shown = () => page.evaluate(() => ['.import-pct', '.import-bytes', '.import-speed', '.import-eta', '.import-file']
      .map((s) => document.querySelector(s).textContent));
    assert.deepEqual(await shown(), ['0%', '0,0 / 10,0 GB', 'Tốc độ: Đang đo…', 'Đang ước tính thời gian…', 'Đang chuẩn bị giải nén…']);
    assert.equal(await modalTitle(page), 'Đang giải nén Bản Thử');
    assert.equal(await page.isHidden('#pack-modal-close'), true);

    const progress = (done, file) => emit(page, 'import-progress', { done_bytes: done, total_bytes: 10 * GIB, current_file: file });
    await page.clock.runFor(300);
    await progress(GIB, 'a.fifamod');
    assert.deepEqual((await shown()).slice(0, 2), ['10%', '1,0 / 10,0 GB']);
    await page.clock.runFor(30);
    await progress(2 * GIB, 'b.fifamod');
    assert.equal((await shown())[0], '10%', 'no second repaint within 100 ms');
    await page.clock.runFor(69);
    assert.equal((await shown())[0], '10%');
    await page.clock.runFor(1);
    assert.deepEqual(await shown(), ['20%', '2,0 / 10,0 GB', 'Tốc độ: 3.413,3 MB/s', 'Còn vài giây', 'b.fifamod']);
    assert.equal(await page.getAttribute('.progress-track', 'aria-valuenow'), '20');
    await context.close();
  });

  test('a speed of 1,000 B/s is still being measured', async () => {
    const { context, page } = await openPreview(fx, '', { paused: true });
    await answer(page, 'inspect_rar', Object.assign({}, INFO, { dest_free: 100 * GIB }));
    await answer(page, 'import_rar', 'hold');
    await answer(page, 'pick_rar', INFO.archive);
    await openConfirm(page);
    await page.click('#btn-start-extract');
    for (let i = 1; i <= 4; i++) {
      await page.clock.runFor(500);
      await emit(page, 'import-progress', { done_bytes: 500 * i, total_bytes: 10 * GIB, current_file: 'x' });
    }
    await page.clock.runFor(100);
    assert.equal(await text(page, '.import-speed'), 'Tốc độ: Đang đo…');
    assert.equal(await text(page, '.import-eta'), 'Đang ước tính thời gian…');
    await context.close();
  });

  test('cancelling: Escape takes only the question away; the confirmed cancel closes quietly', async () => {
    const { context, page } = await openPreview(fx, '', { paused: true });
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.clock.runFor(400);
    await page.click('#btn-start-extract');
    await page.clock.runFor(600);
    assert.notEqual(await text(page, '.import-pct'), '0%');
    await page.click('#btn-import-cancel');
    assert.equal(await text(page, '.inline-confirm p'), 'Huỷ giải nén? Phần đã giải nén sẽ bị xoá.');
    assert.equal(await focusedId(page), 'btn-import-continue');
    assert.equal(await page.isHidden('#btn-import-cancel'), true);
    await page.keyboard.press('Escape');
    assert.equal(await exists(page, '.inline-confirm'), false);
    assert.equal(await focusedId(page), 'btn-import-cancel');
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#pack-modal'), true, 'a second Escape does nothing');
    await page.click('#btn-import-cancel');
    await page.click('#btn-import-cancel-confirm');
    assert.deepEqual(await page.$$eval('.inline-confirm button', (b) => b.map((x) => [x.textContent, x.disabled])),
      [['Tiếp tục giải nén', true], ['Đang huỷ…', true]]);
    await page.clock.runFor(300);
    assert.equal(await page.isHidden('#pack-modal'), true);
    assert.equal((await mockCalls(page, 'cancel_import')).length, 1);
    assert.equal((await mockCalls(page, 'list_packs')).length, 1, 'the registry was not read again');
    await context.close();
  });

  test('a damaged archive ends in "Giải nén thất bại"', async () => {
    const { context, page } = await openPreview(fx, '?demo=rar-fail', { paused: true });
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.clock.runFor(400);
    await page.click('#btn-start-extract');
    await page.clock.runFor(3000);
    assert.equal(await modalTitle(page), 'Giải nén thất bại');
    assert.equal(await text(page, '#pack-modal-body'), 'File RAR bị hỏng ở Main\\mm\\mod_cua_bo\\x.fifamod. Hãy tải lại file rồi thử lại.');
    assert.equal(await focusedId(page), 'btn-modal-close');
    await context.close();
  });

  test('done: the new pack is current; the archive and the replaced pack are deleted on request', async () => {
    const { context, page } = await openPreview(fx, '?demo=rar-older', { paused: true });
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.clock.runFor(400);
    await page.click('#btn-start-extract');
    await page.clock.runFor(7000);
    assert.equal(await modalTitle(page), 'Đã thêm bản Mod Sao Vàng FC 27 - v3');
    assert.equal(await text(page, '#sidebar-pack-name'), 'Sao Vàng FC 27 - v3');
    assert.deepEqual(await page.$$eval('.done-row', (r) => r.map((x) => x.textContent)), [
      'File RAR: Sao Vàng FC 27 - v3.part01.rarXoá file RAR cho nhẹ máy',
      'Bản Mod cũ: Sao Vàng FC 27Xoá bản Mod cũ Sao Vàng FC 27 khỏi ổ đĩa'
    ]);
    await page.click('#btn-done-delete-archive');
    assert.equal(await text(page, '.inline-confirm p'),
      'Xoá file RAR Sao Vàng FC 27 - v3.part01.rar? Nếu file có nhiều phần, mọi phần cũng sẽ bị xoá.');
    assert.equal(await focusedId(page), 'btn-confirm-done-action');
    await page.click('#btn-confirm-done-action');
    assert.equal(await text(page, '#btn-confirm-done-action'), 'Đang xoá…');
    assert.equal(await page.isHidden('#pack-modal-close'), true);
    await page.clock.runFor(300);
    assert.equal(await text(page, '.done-row:first-child'), 'File RAR: Sao Vàng FC 27 - v3.part01.rarĐã xoá file RAR');
    await page.click('#btn-done-delete-older');
    assert.equal(await text(page, '.inline-confirm p'), 'Xoá hẳn thư mục D:\\Vantora\\Sao Vàng FC 27? Không khôi phục được.');
    await answer(page, 'delete_pack_files', { reject: 'Không xoá bản Mod đang chọn.' });
    await page.click('#btn-confirm-done-action');
    await page.clock.runFor(10);
    assert.equal(await text(page, '#pack-modal-body .alert-banner'), 'Không xoá bản Mod đang chọn.');
    await page.evaluate(() => { delete window.__vnkTest.answers.delete_pack_files; });
    await page.click('#btn-confirm-done-action');
    await page.clock.runFor(300);
    assert.equal(await text(page, '.done-row:last-child'), 'Bản Mod cũ: Sao Vàng FC 27Đã xoá bản Mod cũ');
    assert.deepEqual((await mockCalls(page)).filter((c) => c[0].startsWith('delete_')).map((c) => c[1]),
      [{ path: 'D:\\Tải về\\Sao Vàng FC 27 - v3.part01.rar' }, { root: 'D:\\Vantora\\Sao Vàng FC 27' }, { root: 'D:\\Vantora\\Sao Vàng FC 27' }]);
    await page.click('#btn-done-close');
    assert.equal(await page.isHidden('#pack-modal'), true);
    await context.close();
  });

  test('removing the current pack shows the pack the backend made current', async () => {
    const { context, page } = await openPreview(fx, '');
    await page.click('#btn-remove-pack');
    assert.equal(await modalTitle(page), 'Gỡ bản Mod khỏi danh sách');
    assert.equal(await text(page, '#pack-modal-body'), 'Gỡ Sao Vàng FC 27 khỏi danh sách? File trên ổ đĩa vẫn giữ nguyên.');
    await page.click('#btn-confirm-remove');
    await page.waitForSelector('.play-cover-title >> text=Mùa Giải Mới FC 27');
    assert.equal(await page.isHidden('#pack-modal'), true);
    assert.deepEqual((await mockCalls(page, 'remove_pack'))[0][1], { root: 'D:\\Vantora\\Sao Vàng FC 27' });
    await context.close();
  });

  test('drops: an archive before folders, the first of two folders, none while busy', async () => {
    const { context, page } = await openPreview(fx, '');
    await emit(page, 'drag-enter', { paths: [] });
    assert.equal(await page.isVisible('#drag-drop-overlay'), true);
    await emit(page, 'drag-leave', {});
    assert.equal(await page.isHidden('#drag-drop-overlay'), true);
    await page.click('.nav-btn[data-tab="settings"]');
    await emit(page, 'drag-drop', { paths: ['D:\\Packs\\Thư mục', ' D:\\Tải về\\Bộ Mới.part1.RAR '] });
    assert.equal(await page.isVisible('#view-play'), true);
    await page.waitForSelector('#btn-start-extract');
    assert.deepEqual((await mockCalls(page, 'inspect_rar'))[0][1], { path: 'D:\\Tải về\\Bộ Mới.part1.RAR' });

    // With the dialog open a drop does nothing and shows nothing.
    await emit(page, 'drag-enter', { paths: [] });
    assert.equal(await page.isHidden('#drag-drop-overlay'), true);
    await emit(page, 'drag-drop', { paths: ['D:\\Khác.rar'] });
    assert.equal((await mockCalls(page, 'inspect_rar')).length, 1);
    await page.click('#btn-cancel-confirm-rar');

    await emit(page, 'drag-drop', { paths: [' D:\\Packs\\Một ', 'D:\\Packs\\Hai'] });
    await page.waitForSelector('.play-notice');
    assert.deepEqual((await mockCalls(page, 'add_pack_folder'))[0][1], { path: 'D:\\Packs\\Một' });

    // During a launch nothing happens either.
    await answer(page, 'launch', 'hold');
    await page.click('#btn-play-now');
    await emit(page, 'drag-enter', { paths: [] });
    await emit(page, 'drag-drop', { paths: ['D:\\Packs\\Ba'] });
    assert.equal(await page.isHidden('#drag-drop-overlay'), true);
    assert.equal((await mockCalls(page, 'add_pack_folder')).length, 1);
    await context.close();

    const pending = await openPreview(fx, '?update=1');
    await pending.page.waitForFunction(() => window.__vnkTest.calls.length && true);
    await pending.page.waitForTimeout(300);
    await emit(pending.page, 'drag-enter', { paths: [] });
    await emit(pending.page, 'drag-drop', { paths: ['D:\\Packs\\Bốn'] });
    assert.equal(await pending.page.isHidden('#drag-drop-overlay'), true);
    assert.equal((await mockCalls(pending.page, 'add_pack_folder')).length, 0);
    await pending.context.close();
  });

  test('keyboard: the add menu, focus kept inside the dialog and given back, focus kept over a re-render', async () => {
    const { context, page } = await openPreview(fx, '');
    await page.focus('#btn-add-pack');
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#btn-add-pack', 'aria-expanded'), 'true');
    assert.equal(await focusedId(page), 'menu-add-rar');
    const keys = [];
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp']) {
      await page.keyboard.press(key);
      keys.push(await focusedId(page));
    }
    assert.deepEqual(keys, ['menu-add-folder', 'menu-add-rar', 'menu-add-folder', 'menu-add-rar']);
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#add-pack-menu'), true);
    assert.equal(await focusedId(page), 'btn-add-pack');

    await page.focus('#btn-remove-pack');
    await page.keyboard.press('Enter');
    assert.equal(await focusedId(page), 'btn-confirm-remove');
    const cycle = [];
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      cycle.push(await focusedId(page));
    }
    assert.deepEqual(cycle, ['pack-modal-close', 'btn-cancel-remove', 'pack-modal-close', 'btn-confirm-remove']);
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#pack-modal'), true);
    assert.equal(await focusedId(page), 'btn-remove-pack');

    // The Live Editor box keeps the focus while the view is rebuilt around it.
    await page.focus('#play-with-le');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval('#play-with-le', (b) => b.checked), false);
    assert.equal(await focusedId(page), 'play-with-le');
    assert.deepEqual((await mockCalls(page, 'set_settings'))[0][1].settings.default_mode, 'no_le');
    await context.close();
  });

  test('screenshots of each state of the dialog; nothing scrolls sideways', async () => {
    const { context, page } = await openPreview(fx, '');
    const overflows = [];
    const shoot = async (name) => overflows.push(...await shootSizes(page, name));
    await answer(page, 'inspect_rar', 'hold');
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.waitForSelector('.modal-loading');
    await shoot('dialog-loading');
    await page.evaluate((info) => window.__vnkTest.held.inspect_rar.resolve(info),
      Object.assign({}, INFO, { same_drive_as_library: false, older: { root: 'D:\\Vantora\\Bản Thử', name: 'Bản Thử' } }));
    await page.waitForSelector('#btn-start-extract');
    await shoot('dialog-confirm');
    await answer(page, 'import_rar', 'hold');
    await page.click('#btn-change-dest');
    await page.waitForSelector('#btn-start-extract:not([disabled])');
    await page.click('#btn-start-extract');
    await emit(page, 'import-progress', { done_bytes: 4.2 * GIB, total_bytes: 10 * GIB, current_file: 'Bản Thử\\Main\\mm\\mod_cua_bo\\giai_dau.fifamod' });
    await shoot('dialog-progress');
    await page.click('#btn-import-cancel');
    await shoot('dialog-cancel');
    await page.evaluate(async () => window.__vnkTest.held.import_rar.resolve({ root: 'D:\\Vantora\\Bản Thử', archive: 'D:\\Tải về\\Bản Thử.part1.rar',
      older: { root: 'D:\\Vantora\\Bản Thử cũ', name: 'Bản Thử cũ' }, pack_info: await window.VNKMock.invoke('pack_info', {}) }));
    await page.waitForSelector('#btn-done-close');
    await page.click('#btn-done-delete-older');
    await shoot('dialog-done');
    await page.click('#btn-done-close');
    await answer(page, 'inspect_rar', { reject: 'File RAR bị thiếu phần 3 (Bản Thử.part3.rar). Hãy tải đủ các phần rồi thử lại.' });
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.waitForSelector('#btn-modal-close');
    await shoot('dialog-error');
    await page.click('#btn-modal-close');
    await page.click('#btn-remove-pack');
    await shoot('dialog-remove');
    assert.deepEqual(overflows, []);
    await context.close();
  });
});

describe('program', () => {
  const m = useMachineProgram();

  test('a RAR made by rar: checked, extracted with progress, current, its volumes deleted', { timeout: 60000 }, async () => {
    const downloads = path.join(m.machine.dir, 'downloads');
    fs.mkdirSync(downloads);
    const volumes = makeRar(m.machine.source, path.join(downloads, 'Ngôi Sao FC 27.rar'), 1024);
    assert.ok(volumes.length > 2);
    const { context, page } = await m.open(fx);
    m.answerDialogs([volumes[0]]);
    await openConfirm(page);
    assert.match(await text(page, '.rar-summary'), /^Ngôi Sao FC 27FC 27RAR nhiều phần\d+ fileSau giải nén0,0 GB$/);
    // The page paints at most every 100 ms, so a quick extraction may never paint past 0%:
    // the events the program sent are checked for the progress, the dialog for its showing it.
    await page.evaluate(async () => {
      window.__pcts = [];
      window.__progress = [];
      await window.VNKApi.listen('import-progress', (p) => window.__progress.push(p));
      new MutationObserver(() => {
        const pct = document.querySelector('.import-pct');
        if (pct) window.__pcts.push(pct.textContent);
      }).observe(document.getElementById('pack-modal-card'), { subtree: true, childList: true, characterData: true });
    });
    await page.click('#btn-start-extract');
    await page.waitForSelector('#btn-done-close', { timeout: 30000 });
    const pcts = await page.evaluate(() => window.__pcts);
    assert.ok(pcts.length > 0 && pcts.every((p) => /^\d+%$/.test(p)), JSON.stringify(pcts));
    await page.waitForFunction(() => window.__progress.some((p) => p.total_bytes > 0 && p.done_bytes === p.total_bytes));
    const progress = await page.evaluate(() => window.__progress);
    assert.ok(progress.every((p, i) => i === 0 || p.done_bytes >= progress[i - 1].done_bytes), JSON.stringify(progress));
    assert.equal(await modalTitle(page), 'Đã thêm bản Mod Ngôi Sao FC 27');
    assert.equal(await text(page, '#sidebar-pack-name'), 'Ngôi Sao FC 27');
    await page.click('#btn-done-delete-archive');
    await page.click('#btn-confirm-done-action');
    await page.waitForSelector('.done-gone');
    assert.deepEqual(volumes.filter((v) => fs.existsSync(v)), []);
    await page.click('#btn-done-close');
    assert.equal(await page.$eval('#play-pack-select option:checked', (o) => o.textContent), 'Ngôi Sao FC 27');
    await context.close();
  });

  test('a cut-short archive is refused with the program\'s text', { timeout: 30000 }, async () => {
    const archive = makeRar(m.machine.source, path.join(m.machine.dir, 'Cụt.rar'))[0];
    fs.truncateSync(archive, Math.floor(fs.statSync(archive).size / 2));
    const { context, page } = await m.open(fx);
    const direct = await bridgeCall(page, 'inspect_rar', { path: archive });
    assert.equal(direct.ok, false);
    m.answerDialogs([archive]);
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.waitForSelector('#btn-modal-close');
    assert.equal(await modalTitle(page), 'Không đọc được file RAR');
    assert.equal(await text(page, '#pack-modal-body'), direct.error);
    await context.close();
  });
});
