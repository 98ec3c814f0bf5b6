'use strict';
// The play view: on the preview backend (its answers overridden where a case needs it), and in
// the program on the fixture machine, where packs are added, switched and launched.

const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  useFixtures, openPreview, mockCalls, useMachineProgram, waitReady, screenshotPath, shootSizes
} = require('../lib/harness');

const fx = useFixtures({ server: true });
const text = (page, sel) => page.$eval(sel, (n) => n.textContent);
const exists = (page, sel) => page.$(sel).then(Boolean);
const answer = (page, cmd, value) => page.evaluate(([c, v]) => { window.__vnkTest.answers[c] = v; }, [cmd, value]);
const emit = (page, name, payload) => page.evaluate(([n, p]) => window.VNKMock.emit(n, p), [name, payload]);

const FC26_OLD = { root: 'E:\\Mods\\Huyen Thoai FC 26', name: 'Huyền Thoại', game: 'FC26', has_live_editor: false, bundled: false };

describe('preview', { concurrency: 4 }, () => {
  test('the pack row lists two packs with their marks and the second selected; switching selects', async () => {
    const init = () => {
      window.__vnkTest.answers.list_packs = [
        { root: 'D:\\Vantora\\Sao Vàng FC 27', name: 'Sao Vàng FC 27', game: 'FC27', has_live_editor: true, bundled: true, current: false },
        { root: 'E:\\Mods\\Huyen Thoai FC 26', name: 'Huyền Thoại', game: 'FC26', has_live_editor: false, bundled: false, current: true }
      ];
    };
    const { context, page } = await openPreview(fx, '?display=fullscreen', { init });
    await page.evaluate(() => window.VNKMock.invoke('select_pack', { root: 'E:\\Mods\\Huyen Thoai FC 26' }));
    await page.click('#btn-machine-recheck');
    await page.waitForSelector('.play-cover-title >> text=Huyền Thoại');
    const options = await page.$$eval('#play-pack-select option', (o) => o.map((x) => [x.textContent, x.selected]));
    assert.deepEqual(options, [['Sao Vàng FC 27', false], ['Huyền Thoại (FC 26) (kiểu cũ)', true]]);
    assert.equal(await text(page, '.play-cover-kicker'), 'FC 26 / Bản Mod đang chọn');
    assert.match(await page.getAttribute('.play-cover-img', 'src'), /img\/covers\/huyen-thoai\.webp$/);
    assert.match(await text(page, '#play-main'), /Bản Mod này đóng gói kiểu cũ/);
    assert.equal(await exists(page, '.display-warn'), false, 'no display warning for FC 26');
    assert.equal(await text(page, '#sidebar-pack-name'), 'Huyền Thoại');

    await page.selectOption('#play-pack-select', 'D:\\Vantora\\Sao Vàng FC 27');
    await page.waitForSelector('.play-cover-title >> text=Sao Vàng FC 27');
    assert.deepEqual((await mockCalls(page, 'select_pack')).pop()[1], { root: 'D:\\Vantora\\Sao Vàng FC 27' });
    assert.match(await page.getAttribute('.play-cover-img', 'src'), /sao-vang-fc-27\.webp$/);
    assert.equal(await exists(page, '.display-warn'), true);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('without a Live Editor the box is off and disabled and the launch goes without it', async () => {
    const { context, page } = await openPreview(fx, '?le=none');
    assert.deepEqual(await page.$eval('#play-with-le', (b) => [b.checked, b.disabled]), [false, true]);
    assert.equal(await text(page, '.play-le-note'), 'Không tìm thấy Live Editor. Bạn có thể chọn thư mục Live Editor trong Cài đặt.');
    assert.equal(await text(page, '.machine-row:last-child .machine-value'), 'Chưa tìm thấy');
    await answer(page, 'launch', 'hold');
    await page.click('#btn-play-now');
    assert.deepEqual((await mockCalls(page, 'launch'))[0][1], { mode: 'no_le', dryRun: false });
    await context.close();
  });

  test('launch steps: the running line, a replaced step, the ok, warning and error outcomes', async () => {
    const { context, page } = await openPreview(fx, '');
    await answer(page, 'launch', 'hold');
    await page.click('#btn-play-now');
    assert.equal(await text(page, '#play-result'), 'Đang chuẩn bị…');
    assert.equal(await text(page, '#btn-play-now'), 'Đang mở…');
    const disabled = await page.$$eval('#btn-play-now, #btn-play-report, #btn-add-pack, #btn-remove-pack, #play-pack-select, #play-with-le',
      (n) => n.map((x) => x.disabled));
    assert.deepEqual(disabled, [true, true, true, true, true, true]);
    await emit(page, 'launch-step', { id: 'a', title: 'Bước A', status: 'done', detail: '' });
    await emit(page, 'launch-step', { id: 'b', title: 'Bước B', status: 'done', detail: '' });
    await emit(page, 'launch-step', { id: 'a', title: 'Bước A lần hai', status: 'warn', detail: '' });
    await emit(page, 'launch-step', { title: 'không có id' });
    assert.equal(await text(page, '#play-result'), 'Xong: Bước B. Đang làm bước tiếp theo…');
    await page.evaluate(() => window.__vnkTest.held.launch.resolve({
      steps: [
        { id: 'a', title: 'A', status: 'done', detail: 'xong' },
        { id: 'b', title: 'B', status: 'warn', detail: 'Kho mod nạp tạm.\ndòng hai' },
        { id: 'c', title: 'C', status: 'skipped', detail: '' }
      ], warnings: [], launched: []
    }));
    await page.waitForSelector('#play-result .is-ok');
    const banners = await page.$$eval('#play-result .alert-banner', (b) => b.map((x) => [x.className, x.textContent]));
    assert.deepEqual(banners, [
      ['alert-banner is-ok', 'Đã mở Mod Manager. Bấm Launch trong Mod Manager để vào game.'],
      ['alert-banner is-warn', 'Kho mod nạp tạm.']
    ]);

    await page.click('#btn-play-now');
    await page.evaluate(() => window.__vnkTest.held.launch.resolve({
      steps: [{ id: 'a', title: 'A', status: 'done', detail: '' }, { id: 'm', title: 'Mở FIFA Mod Manager', status: 'error', detail: '' },
        { id: 'w', title: 'W', status: 'warn', detail: 'cảnh báo' }]
    }));
    await page.waitForSelector('#play-result .is-error');
    assert.deepEqual(await page.$$eval('#play-result .alert-banner', (b) => b.map((x) => x.textContent)), ['Mở FIFA Mod Manager']);

    await page.click('#btn-play-now');
    await page.evaluate(() => window.__vnkTest.held.launch.reject(''));
    await page.waitForSelector('#play-result .is-error');
    assert.equal(await text(page, '#play-result'), 'Không thể chạy bản Mod. Hãy bấm nút Báo lỗi để tạo gói gửi admin.');
    await context.close();
  });

  test('compatibility: mod_old has its download button in the banner, game_old none', async () => {
    const { context, page } = await openPreview(fx, '?compat=mod_old');
    assert.equal(await exists(page, '#btn-play-download'), false);
    assert.match(await text(page, '#play-main .alert-banner.is-warn'),
      /^Mod đang không cùng phiên bản với gameBản Mod làm cho TU 1\.3\.0, game đã lên TU 1\.4\.0\. Hãy tải bản Mod mới nhất trên vantora\.vn, hoặc đợi bản Mod mới ra mắt\.Tải mod mới nhất$/);
    await page.click('#btn-compat-download');
    assert.deepEqual((await mockCalls(page, 'open_url')).pop()[1], { url: 'https://vantora.vn' });
    assert.equal(await text(page, '.machine-row:nth-child(2) .machine-value'), 'Cần bản Mod mới');
    await page.goto(page.url().replace('mod_old', 'game_old'));
    await waitReady(page);
    assert.equal(await exists(page, '#btn-compat-download'), false);
    assert.equal(await exists(page, '#btn-play-download'), true);
    assert.match(await text(page, '#play-main'), /Game của bạn đang ở TU 1\.2\.0, bản Mod làm cho TU 1\.3\.0\./);
    await context.close();
  });

  test('the display warning: FC 27, overlay on, full screen; its fix and its failure', async () => {
    const { context, page } = await openPreview(fx, '?display=fullscreen');
    assert.equal(await text(page, '.display-warn p'), 'Lớp phủ không có hiệu lực khi game ở chế độ toàn màn hình');
    await answer(page, 'fix_display_mode', { reject: 'Game đang mở. Hãy thoát game rồi bấm lại.' });
    await page.click('#btn-fix-display');
    await page.waitForSelector('.display-warn-err');
    assert.equal(await text(page, '.display-warn-err'), 'Game đang mở. Hãy thoát game rồi bấm lại.');
    await page.evaluate(() => { delete window.__vnkTest.answers.fix_display_mode; });
    await page.click('#btn-fix-display');
    await page.waitForSelector('.play-notice >> text="Đã chuyển game sang chế độ cửa sổ không viền. Vào game là lớp phủ hiện được."');
    await page.waitForSelector('.display-warn', { state: 'detached' });

    // With the overlay switched off there is no warning, even in full screen.
    await page.goto(page.url());
    await waitReady(page);
    await page.click('.nav-btn[data-tab="settings"]');
    await page.click('[aria-labelledby="lbl-overlay"]');
    await page.click('.nav-btn[data-tab="play"]');
    assert.equal(await exists(page, '.display-warn'), false);
    await context.close();
  });

  test('a notice replaced within 4 s stays 4 s after the second, then fades for 0.3 s', async () => {
    const { context, page } = await openPreview(fx, '', { paused: true });
    const add = async (folder, name) => {
      await page.evaluate(([f, n]) => {
        const t = window.__vnkTest.answers;
        t.pick_folder = f;
        t.add_pack_folder = { root: f, pack_info: { found: true, pack: { root: f, name: n, game: 'FC27', bundled: true, has_live_editor: true } } };
        t.list_packs = [];
      }, [folder, name]);
      await page.click('#btn-add-pack');
      await page.click('#menu-add-folder');
      await page.waitForSelector(`.play-notice >> text=Đã thêm bản Mod ${name}.`);
    };
    await add('D:\\A', 'Bản A');
    await page.clock.runFor(3000);
    await add('D:\\B', 'Bản B');
    await page.clock.runFor(3990);
    assert.equal(await page.$eval('.play-notice', (n) => n.className), 'play-notice');
    await page.clock.runFor(20);
    assert.equal(await page.$eval('.play-notice', (n) => n.className), 'play-notice is-leaving');
    await page.clock.runFor(300);
    assert.equal(await exists(page, '.play-notice'), false);
    await context.close();
  });

  test('no pack: the empty state, the pack row with its error, and a failed status', async () => {
    const empty = await openPreview(fx, '?packs=0');
    const page = empty.page;
    assert.equal(await text(page, '#play-desc'), 'Bạn chưa cài bản Mod nào. Tải Mod trên vantora.vn, rồi bấm Thêm bản Mod để cài vào app.');
    assert.deepEqual(await page.$$eval('.play-steps li', (l) => l.map((x) => x.textContent)),
      ['01Tải bản Mod trên vantora.vn', '02Chọn file RAR vừa tải, app tự giải nén', '03Bấm Mở Mod ngay để chơi']);
    assert.deepEqual(await page.$$eval('.play-empty .btn', (b) => b.map((x) => x.id)),
      ['btn-empty-pick-rar', 'btn-empty-pick-folder', 'btn-empty-site']);
    assert.equal(await exists(page, '.news-card'), true);
    assert.equal(await exists(page, '.machine-card'), false);
    assert.equal(await text(page, '.play-help'), 'Cần giúp?Hướng dẫn cài đặtHỏi đápNhóm Facebook');
    await page.click('.play-help .btn-link:nth-of-type(3)');
    assert.deepEqual((await mockCalls(page, 'open_url')).pop()[1], { url: 'https://www.facebook.com/groups/vantora' });
    await page.goto(page.url() + '&news=0');
    await waitReady(page);
    assert.equal(await exists(page, '.play-side'), false);
    await empty.context.close();

    const init = () => {
      window.__vnkTest.answers.pack_info = { found: false, pack: null, live_editor: null, live_editor_count: 0,
        checks: [{ id: 'pack', level: 'error', message: 'Thư mục đã bị xoá.' }] };
    };
    const lost = await openPreview(fx, '', { init });
    assert.equal(await lost.page.$eval('#play-main .alert-banner', (n) => [n.getAttribute('role'), n.textContent].join(' ')),
      'alert Không tìm thấy bản ModThư mục đã bị xoá.');
    assert.equal(await exists(lost.page, '#play-pack-select'), true);
    assert.equal(await exists(lost.page, '#btn-play-now'), false);
    await lost.context.close();

    const failed = await openPreview(fx, '?packs=0', { init: () => { window.__vnkTest.answers.pack_info = { reject: 'Hỏng registry.' }; } });
    assert.equal(await text(failed.page, '#play-main'), 'Không kiểm tra được bản ModHỏng registry.Thử lại');
    await failed.page.evaluate(() => { delete window.__vnkTest.answers.pack_info; });
    await failed.page.click('#btn-play-retry');
    await failed.page.waitForSelector('.play-empty');
    await failed.context.close();
  });

  test('the report: its zip revealed and shown, and its failure with a retry', async () => {
    const { context, page } = await openPreview(fx, '', { paused: true });
    await page.click('#btn-play-report');
    assert.equal(await text(page, '#play-result'), 'Đang gom nhật ký để báo lỗi…');
    await page.clock.runFor(700);
    assert.equal(await text(page, '#play-result .alert-banner'),
      'Đã tạo gói báo lỗi, gửi file này cho admin qua Zalo/Facebook VantoraVantora-bao-loi-20261209-1830.zipMở thư mục');
    await page.click('#btn-report-reveal');
    const reveals = (await mockCalls(page, 'reveal')).map((c) => c[1].path);
    assert.deepEqual(reveals, Array(2).fill('C:\\Users\\<Đã che>\\Desktop\\Vantora-bao-loi-20261209-1830.zip'));
    assert.deepEqual((await mockCalls(page, 'collect_report'))[0][1], { note: '' });
    await answer(page, 'collect_report', { reject: 'Đĩa đầy.' });
    await page.click('#btn-play-report');
    await page.clock.runFor(200);
    assert.equal(await text(page, '#play-result .alert-banner'), 'Tạo gói báo lỗi thất bạiĐĩa đầy.Thử lại');
    await context.close();
  });

  test('a Live Editor that does not support the game, and "Đổi" to the settings card', async () => {
    const { context, page } = await openPreview(fx, '?le=old');
    assert.equal(await text(page, '.play-le-warn'),
      'Live Editor v27.2.2 chưa hỗ trợ game TU 1.4.0. Hãy cập nhật Live Editor (bản mới thường có trên Patreon của tác giả) hoặc tải bản Mod mới. Đổi');
    assert.equal(await text(page, '.machine-row:last-child .machine-value'), 'v27.2.2 · chưa hỗ trợ game');
    await page.click('#btn-play-le-change');
    await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'settings-le-heading');
    assert.equal(await page.isVisible('#view-settings'), true);
    await context.close();
  });

  test('published mods: three with local covers, each opening its page', async () => {
    const { context, page } = await openPreview(fx, '');
    const items = await page.$$eval('.news-item', (b) => b.map((x) => [x.querySelector('img').getAttribute('src'), x.textContent]));
    assert.deepEqual(items, [
      ['img/covers/sao-vang-fc-27.webp', 'Sao Vàng FC 27 - bản 3Cập nhật 29/11/2026↗'],
      ['img/covers/mua-giai-moi-fc-27.webp', 'Mùa Giải Mới FC 27Cập nhật 21/11/2026↗'],
      ['img/covers/chau-a.webp', 'Châu Á Mở RộngCập nhật 02/11/2026↗']
    ]);
    await page.click('#btn-news-1');
    assert.deepEqual((await mockCalls(page, 'open_url')).pop()[1], { url: 'https://vantora.vn/mod/mua-giai-moi-fc-27' });
    await context.close();
  });

  test('screenshots of the view and of its empty state; nothing scrolls sideways', async () => {
    const { context, page } = await openPreview(fx, '?display=fullscreen');
    const overflows = await shootSizes(page, 'play');
    await page.goto(page.url() + '&packs=0');
    await waitReady(page);
    overflows.push(...await shootSizes(page, 'play-empty'));
    assert.deepEqual(overflows, []);
    await context.close();
  });
});

describe('program', () => {
  const m = useMachineProgram({ noPack: true, runner: true });

  test('two pack folders added through the menu, switched, then launched with Live Editor', { timeout: 60000 }, async () => {
    const { context, page } = await m.open(fx);
    const machine = m.machine;
    await page.waitForSelector('.play-empty');
    const [fc27, fc26] = machine.packs;
    for (const [folder, name] of [[fc27, 'Sao Khuê FC 27'], [fc26, 'Biển Xanh']]) {
      m.answerDialogs([folder]);
      await page.click('#btn-add-pack, #btn-empty-pick-folder');
      if (await page.isVisible('#menu-add-folder')) await page.click('#menu-add-folder');
      await page.waitForSelector(`.play-notice >> text=Đã thêm bản Mod ${name}.`);
    }
    const options = await page.$$eval('#play-pack-select option', (o) => o.map((x) => [x.textContent, x.selected]));
    assert.deepEqual(options, [['Biển Xanh (FC 26)', true], ['Sao Khuê FC 27', false]]);
    await page.selectOption('#play-pack-select', fc27);
    await page.waitForSelector('.play-cover-title >> text=Sao Khuê FC 27');
    assert.equal(await text(page, '#sidebar-pack-name'), 'Sao Khuê FC 27');
    assert.equal(await page.$eval('#play-with-le', (b) => b.checked && !b.disabled), true);
    assert.equal(await text(page, '.play-compat'), 'Game bản 1407562 · Mod cùng phiên bản với game');

    // The running line follows the step events until the ok banner ends the launch.
    await page.evaluate(() => {
      window.__lines = [];
      new MutationObserver(() => {
        const line = document.querySelector('#play-result .play-running');
        if (line && window.__lines[window.__lines.length - 1] !== line.textContent) window.__lines.push(line.textContent);
      }).observe(document.getElementById('play-main'), { subtree: true, childList: true, characterData: true });
    });
    await page.click('#btn-play-now');
    await page.waitForSelector('#play-result .alert-banner.is-ok', { timeout: 30000 });
    const lines = await page.evaluate(() => window.__lines);
    // Step events can arrive together, so the page may skip a line; the ones it shows keep the launch order.
    const steps = ['Đang chuẩn bị…'].concat(['Kiểm tra điều kiện mở', 'Chép file đội hình (Squads)', 'Tìm kho mod',
      'Nạp mod vào kho', 'Kiểm tra mã băm SHA-256 mod', 'Kiểm tra profile Mod Manager', 'Cấu hình Live Editor',
      'Mở Live Editor', 'Mở FIFA Mod Manager'].map((t) => 'Xong: ' + t + '. Đang làm bước tiếp theo…'));
    assert.equal(lines[0], steps[0]);
    assert.ok(lines.length >= 2, JSON.stringify(lines));
    assert.deepEqual(lines, steps.filter((s) => lines.includes(s)), JSON.stringify(lines));
    assert.equal(await text(page, '#play-result .alert-banner.is-ok'), 'Đã mở Mod Manager. Bấm Launch trong Mod Manager để vào game.');
    const started = fs.readFileSync(m.seen, 'utf8').trim().split('\n');
    assert.deepEqual(started.map((p) => path.basename(p)), ['Launcher.exe', 'FIFA Mod Manager.exe']);
    assert.ok(started[0].startsWith(fc27));

    // The fixture game runs in full screen: the warning goes once the program has fixed it.
    assert.equal(await exists(page, '.display-warn'), true);
    await page.click('#btn-fix-display');
    await page.waitForSelector('.display-warn', { state: 'detached' });
    const ini = fs.readFileSync(path.join(machine.local_app_data, 'EA SPORTS FC 27', 'fcsetup.ini'), 'utf8');
    assert.match(ini, /WINDOWED_BORDERLESS = 1/);
    await page.screenshot({ path: screenshotPath('program-play.png') });
    await context.close();
  });
});
