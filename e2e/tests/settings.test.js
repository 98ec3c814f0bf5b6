'use strict';
// The settings view: on the preview backend (its answers overridden where a case needs it),
// and in the program, where settings.json shows each change or refuses it.

const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  useFixtures, waitReady, previewPage, openPreview, mockCalls, useMachineProgram, bridgeCall, shootSizes
} = require('../lib/harness');

const fx = useFixtures({ server: true });
const openPage = (query, options) => previewPage(fx, query, options);
const visibleView = (page) => page.evaluate(() => ['play', 'career', 'settings'].filter((t) => !document.getElementById('view-' + t).hidden));
const themeAttr = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));

test('the theme parameter overrides the setting until a theme is picked', async () => {
  const { context, page, go } = await openPage('?tab=settings&theme=dark', { colorScheme: 'light' });
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('vnk-mock-settings-v1', JSON.stringify({ theme: 'light' }));
      sessionStorage.setItem('seeded', '1');
    }
  });
  await go();
  await waitReady(page);
  assert.deepEqual(await visibleView(page), ['settings']);
  assert.equal(await themeAttr(page), 'dark');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(9, 13, 10)');
  await page.click('.segmented[aria-label="Giao diện"] >> text=Sáng');
  assert.equal(await themeAttr(page), 'light');
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.waitForTimeout(50);
  assert.equal(await themeAttr(page), 'light');
  await page.waitForTimeout(400);  // the mock stores the choice
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vnk-mock-settings-v1')).theme);
  assert.equal(stored, 'light');
  await context.close();
});

const text = (page, sel) => page.$eval(sel, (n) => n.textContent);
const exists = (page, sel) => page.$(sel).then(Boolean);
const answer = (page, cmd, value) => page.evaluate(([c, v]) => { window.__vnkTest.answers[c] = v; }, [cmd, value]);
const focusedId = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const checked = (page, label) => page.getAttribute(`[aria-labelledby="${label}"]`, 'aria-checked');
const seed = (settings) => `localStorage.setItem('vnk-mock-settings-v1', ${JSON.stringify(JSON.stringify(settings))});`;
// Counts the showings of the "saved" toast, which hides itself 2 s after its last showing.
const watchToast = (page) => page.evaluate(() => {
  const toast = document.getElementById('settings-saved-toast');
  window.__toasts = 0;
  new MutationObserver(() => { if (!toast.hidden) window.__toasts += 1; }).observe(toast, { attributes: true });
});
const toastShown = (page) => page.waitForFunction(() => window.__toasts > 0);
const SETTINGS_KEYS = ['default_mode', 'le_choice', 'le_custom_dir', 'minimize_to_tray_on_launch', 'overlay', 'overlay_key',
  'overlay_pad', 'settings_dir', 'theme', 'watch_saves'];

describe('preview', { concurrency: 4 }, () => {
  test('the list in order, with the start values and the held ones', async () => {
    const { context, page } = await openPreview(fx, '?tab=settings', { init: seed({ theme: '', le_choice: 'weird', settings_dir: '' }) });
    const titles = await page.$$eval('#settings-list > .settings-row .settings-row-title, #settings-le-heading', (n) => n.map((x) => x.textContent));
    assert.deepEqual(titles, ['Chế độ chơi mặc định', 'Live Editor', 'Giao diện', 'Tự theo dõi save mới', 'Thống kê Career Mode trong game',
      'Phím mở bảng trong game', 'Tay cầm mở bảng trong game', 'Thu nhỏ xuống khay khi đã mở Mod Manager', 'Thư mục settings game']);
    const pressed = await page.$$eval('.seg-btn[aria-pressed="true"]', (b) => b.map((x) => x.textContent));
    assert.deepEqual(pressed, ['Có Live Editor', 'Tự động (khuyên dùng)', 'Theo thiết bị']);
    assert.equal(await text(page, '.settings-le-choice .settings-row-desc'), 'App chọn bản hỗ trợ đúng phiên bản game, mới nhất.');
    assert.equal(await text(page, '.settings-path'), 'Tự tìm');
    assert.deepEqual(await page.$$eval('#sel-overlay-key option', (o) => o.map((x) => [x.value, x.textContent, x.selected])), [
      ['grave', 'Phím ~ (dưới Esc)', true], ['f8', 'F8', false], ['insert', 'Insert', false], ['home', 'Home', false], ['off', 'Tắt', false]]);
    assert.deepEqual(await page.$$eval('#sel-overlay-pad option', (o) => o.map((x) => x.textContent)),
      ['View + Menu', 'View + RB', 'LB + RB + View', 'L3 + R3', 'Tắt']);
    await context.close();
  });

  test('a switch saves the whole record; a failed save flips it back until the next change', async () => {
    const { context, page } = await openPreview(fx, '?tab=settings', { paused: true });
    await page.click('[aria-labelledby="lbl-watch-saves"]');
    assert.equal(await checked(page, 'lbl-watch-saves'), 'false');
    await page.clock.runFor(400);
    const sent = (await mockCalls(page, 'set_settings')).pop()[1].settings;
    assert.deepEqual(Object.keys(sent).sort(), SETTINGS_KEYS);
    assert.equal(sent.watch_saves, false);
    assert.equal(await page.isVisible('#settings-saved-toast'), true, 'toast shown');
    await page.clock.runFor(1900);
    assert.equal(await page.isVisible('#settings-saved-toast'), true, 'toast still shown');
    await page.clock.runFor(120);
    assert.equal(await page.isHidden('#settings-saved-toast'), true);

    await answer(page, 'set_settings', 'hold');
    await page.click('[aria-labelledby="lbl-tray-launch"]');
    assert.equal(await checked(page, 'lbl-tray-launch'), 'true', 'shown at once');
    await page.evaluate(() => window.__vnkTest.held.set_settings.reject('Không ghi được settings.json: ổ đĩa chỉ đọc.'));
    assert.equal(await checked(page, 'lbl-tray-launch'), 'false');
    assert.equal(await text(page, '#settings-error-text'), 'Không ghi được settings.json: ổ đĩa chỉ đọc.');
    assert.equal(await page.isVisible('#settings-error'), true, 'error shown');
    await page.focus('#sel-overlay-key');
    await page.selectOption('#sel-overlay-key', 'f8');
    assert.equal(await page.isHidden('#settings-error'), true, 'hidden before the next save');
    assert.equal(await focusedId(page), 'sel-overlay-key');
    await context.close();
  });

  test('overlay off removes the key and pad rows; on brings them back with the held values', async () => {
    const { context, page } = await openPreview(fx, '?tab=settings', { init: seed({ overlay_key: 'home' }) });
    await page.click('[aria-labelledby="lbl-overlay"]');
    assert.equal(await exists(page, '#sel-overlay-key'), false);
    assert.equal(await exists(page, '#sel-overlay-pad'), false);
    await page.click('[aria-labelledby="lbl-overlay"]');
    assert.equal(await page.$eval('#sel-overlay-key', (s) => s.value), 'home');
    await context.close();
  });

  test('"Bỏ thư mục đã chọn" by either rule; using it moves the focus to the pick button', async () => {
    const custom = await openPreview(fx, '?tab=settings', { init: seed({ le_custom_dir: 'C:\\LE riêng' }) });
    await custom.page.waitForSelector('.le-item');
    assert.equal(await text(custom.page, '.le-item:last-child strong'), 'Live Editor v27.2.4');
    await answer(custom.page, 'list_live_editors', []);
    await custom.page.click('#btn-le-rescan');
    await custom.page.waitForSelector('.le-empty');
    assert.equal(await exists(custom.page, '#btn-le-forget'), true, 'the setting alone shows it');
    await watchToast(custom.page);
    await custom.page.click('#btn-le-forget');
    await custom.page.waitForSelector('#btn-le-forget', { state: 'detached' });
    assert.equal(await focusedId(custom.page), 'btn-le-pick');
    await toastShown(custom.page);
    await custom.context.close();

    const listed = await openPreview(fx, '?tab=settings', {
      init: () => { window.__vnkTest.answers.list_live_editors = [{ dir: 'C:\\X', version: '27.2', source: 'custom', supports_game: true, game: 'FC27', chosen: true }]; }
    });
    await listed.page.waitForSelector('.le-item');
    assert.equal(await exists(listed.page, '#btn-le-forget'), true, 'a custom entry alone shows it');
    await listed.context.close();
  });

  test('picking a Live Editor folder; its failures; the list items', async () => {
    const { context, page } = await openPreview(fx, '?tab=settings');
    await page.waitForSelector('.le-item');
    await watchToast(page);
    await page.click('#btn-le-pick');
    await page.waitForSelector('#btn-le-forget');
    const last = await page.$eval('.le-item:last-child', (n) => n.textContent);
    assert.equal(last, 'Live Editor v27.2.4Thư mục bạn chọnFC 27Hỗ trợ gameĐang dùngC:\\Users\\<Đã che>\\Desktop\\FC 27 Live Editor 27.2.4Mở thư mục');
    await toastShown(page);
    await page.click('.le-item:last-child .btn');
    assert.deepEqual((await mockCalls(page, 'reveal')).pop()[1], { path: 'C:\\Users\\<Đã che>\\Desktop\\FC 27 Live Editor 27.2.4' });

    await answer(page, 'pick_live_editor_folder', { reject: '' });
    await page.click('#btn-le-pick');
    await page.waitForSelector('#btn-le-pick:not([disabled])');
    assert.equal(await exists(page, '#settings-le-error'), false, 'a failure without text shows nothing');
    await answer(page, 'pick_live_editor_folder', { reject: 'Thư mục này không phải Live Editor (cần có Launcher.exe và FCLiveEditor.DLL).' });
    await page.click('#btn-le-pick');
    await page.waitForSelector('#settings-le-error');
    assert.equal(await text(page, '#settings-le-error'), 'Thư mục này không phải Live Editor (cần có Launcher.exe và FCLiveEditor.DLL).');

    const longLast = 'Một tên thư mục cuối cùng rất là dài để phải cắt bớt ở đầu cho vừa';
    await answer(page, 'list_live_editors', [
      { dir: 'C:\\Ngắn\\LE', version: 'V27.1', source: 'pack', supports_game: false, game: 'FC26', chosen: false },
      { dir: 'D:\\Games\\Một thư mục rất dài\\Thêm một tầng nữa\\Live Editor\\FC 27 Live Editor 27.2.2', version: ' ', source: 'external', supports_game: null, chosen: true },
      { dir: 'D:\\Games\\Sub\\' + longLast, version: '27.0', source: 'external' },
      { dir: '', version: '27.3', source: 'external', supports_game: true }
    ]);
    await page.click('#btn-le-rescan');
    await page.waitForSelector('.le-item strong >> text="Live Editor V27.1"');
    const items = await page.$$eval('.le-item', (l) => l.map((x) => [x.querySelector('strong').textContent,
      x.className, Array.from(x.querySelectorAll('.badge')).map((b) => b.textContent).join('|'),
      x.querySelector('.le-path') ? x.querySelector('.le-path').textContent : null, !!x.querySelector('.btn')]));
    assert.deepEqual(items, [
      ['Live Editor V27.1', 'le-item', 'FC 26|Chưa hỗ trợ', 'C:\\Ngắn\\LE', true],
      ['Live Editor (chưa rõ phiên bản)', 'le-item is-chosen', 'Không rõ|Đang dùng', 'D:\\…\\Live Editor\\FC 27 Live Editor 27.2.2', true],
      // The last part alone is too long: its last max(12, 58 - 2 - 5) characters stay.
      ['Live Editor v27.0', 'le-item', 'Không rõ', 'D:\\…\\…' + longLast.slice(-51), true],
      ['Live Editor v27.3', 'le-item', 'Hỗ trợ game', null, false]
    ]);
    assert.ok(items.every((i) => !i[3] || i[3].length <= 58));
    await context.close();
  });

  test('a Live Editor answer that comes after a newer request is dropped', async () => {
    const { context, page } = await openPreview(fx, '');
    await page.evaluate(() => {
      window.__vnkTest.answers.list_live_editors = (args) => args.rescan
        ? [{ dir: 'C:\\Mới', version: '27.9', source: 'external', supports_game: true, chosen: true }]
        : new Promise((resolve) => { window.__release = () => resolve([{ dir: 'C:\\Cũ', version: '27.1', source: 'external' }]); });
    });
    await page.click('.nav-btn[data-tab="settings"]');
    await page.click('#btn-le-rescan');
    await page.waitForSelector('.le-item strong >> text="Live Editor v27.9"');
    await page.evaluate(() => window.__release());
    await page.waitForTimeout(50);
    assert.deepEqual(await page.$$eval('.le-item strong', (s) => s.map((x) => x.textContent)), ['Live Editor v27.9']);
    await context.close();
  });

  test('a Live Editor choice saves and then refreshes the pack status and the list', async () => {
    const { context, page } = await openPreview(fx, '?tab=settings');
    await page.waitForSelector('.le-item');
    await watchToast(page);
    await page.click('#seg-le-choice-pack');
    await toastShown(page);
    const calls = (await mockCalls(page)).map((c) => c[0]);
    const at = calls.lastIndexOf('set_settings');
    assert.deepEqual(calls.slice(at).sort(), ['list_live_editors', 'pack_info', 'set_settings']);
    assert.equal(await text(page, '.settings-le-choice .settings-row-desc'),
      'Luôn dùng Live Editor đi kèm trong bản Mod (nếu bản Mod có sẵn). Chế độ Tự động: App chọn bản hỗ trợ đúng phiên bản game, mới nhất.');
    assert.equal(await text(page, '.le-item.is-chosen strong'), 'Live Editor v27.2.2');
    await context.close();
  });

  test('screenshots of the view; nothing scrolls sideways', async () => {
    const { context, page } = await openPreview(fx, '?tab=settings', { init: seed({ le_custom_dir: 'C:\\Users\\<Đã che>\\Desktop\\FC 27 Live Editor 27.2.4' }) });
    await page.waitForSelector('.le-item');
    assert.deepEqual(await shootSizes(page, 'settings'), []);
    await context.close();
  });
});

describe('program', () => {
  const m = useMachineProgram();

  test('a change shows in settings.json; a refused write flips the switch back with the program\'s text', { timeout: 30000 }, async () => {
    const file = path.join(m.machine.local_app_data, 'vn.vantora.app', 'settings.json');
    const { context, page } = await m.open(fx, '?tab=settings');
    await watchToast(page);
    await page.click('[aria-labelledby="lbl-watch-saves"]');
    await toastShown(page);
    assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).watch_saves, false);

    m.answerDialogs([m.machine.live_editor]);
    await page.click('#btn-le-pick');
    await page.waitForSelector('.le-item >> text=Live Editor v27.2.4');
    assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).le_custom_dir, m.machine.live_editor);

    fs.rmSync(file);
    fs.mkdirSync(file);
    const refused = await bridgeCall(page, 'set_settings', { settings: { watch_saves: true } });
    assert.equal(refused.ok, false);
    await page.click('[aria-labelledby="lbl-watch-saves"]');
    await page.waitForSelector('#settings-error:not([hidden])');
    assert.equal(await checked(page, 'lbl-watch-saves'), 'false');
    assert.equal(await text(page, '#settings-error-text'), refused.error);
    await context.close();
  });
});
