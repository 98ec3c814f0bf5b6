'use strict';
// The preview backend's commands and scenarios, called through VNKMock in a plain page.

const { describe, test: serial } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, pauseClock } = require('../lib/harness');

const fx = useFixtures({ server: true });

// A page with the scripts but without the controller, so nothing else calls the backend. Its
// clock is the stopped page clock: `run` moves it on while the page works, so the backend's
// waits pass at once while the page still measures them.
async function mockPage(query, init) {
  const context = await fx.browser.newContext();
  const page = await context.newPage();
  await page.route('**/app.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  if (init) await page.addInitScript(init);
  await page.clock.install();
  await page.goto(fx.server.base + '/index.html' + (query || ''));
  await pauseClock(page);
  return { context, page };
}

async function run(page, fn, arg) {
  const result = page.evaluate(fn, arg);
  let done = false;
  result.then(() => { done = true; }, () => { done = true; });
  while (!done) await page.clock.runFor(200);
  return result;
}

function call(page, cmd, args) {
  return run(page, ([c, a]) => {
    const t0 = performance.now();
    return window.VNKMock.invoke(c, a).then(
      (value) => ({ ok: true, value, ms: performance.now() - t0 }),
      (err) => ({ ok: false, error: typeof err === 'string' ? err : err.message, isError: err instanceof Error, ms: performance.now() - t0 })
    );
  }, [cmd, args || {}]);
}

describe('preview backend', { concurrency: 4 }, () => {
const test = serial;

test('settings: seven fields after 300 ms, stored in local storage', async () => {
  const { context, page } = await mockPage('');
  const r = await call(page, 'get_settings');
  assert.ok(r.ms >= 290, `answered after ${r.ms} ms`);
  assert.deepEqual(Object.keys(r.value).sort(),
    ['default_mode', 'le_choice', 'le_custom_dir', 'minimize_to_tray_on_launch', 'settings_dir', 'theme', 'watch_saves']);
  assert.match(r.value.settings_dir, /<Đã che>/);
  const set = await call(page, 'set_settings', { settings: { theme: 'dark' } });
  assert.equal(set.value.theme, 'dark');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('vnk-mock-settings-v1')).theme), 'dark');
  await context.close();
});

test('le=old ignores the stored Live Editor folder and does not store a new one', async () => {
  const seed = () => localStorage.setItem('vnk-mock-settings-v1',
    JSON.stringify({ le_choice: 'pack', le_custom_dir: 'C:\\LE', auto_update_check: true }));
  const { context, page } = await mockPage('?le=old', seed);
  const s = await call(page, 'get_settings');
  assert.equal(s.value.le_choice, 'auto');
  assert.equal(s.value.le_custom_dir, null);
  assert.equal('auto_update_check' in s.value, false);
  const picked = await call(page, 'pick_live_editor_folder');
  assert.ok(picked.ok);
  assert.ok(picked.value.every((c) => c.supports_game === false));
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('vnk-mock-settings-v1')).le_custom_dir), 'C:\\LE');
  await context.close();
});

test('pack registry: no packs, and removing the current pack', async () => {
  const empty = await mockPage('?packs=0');
  const info = await call(empty.page, 'pack_info');
  assert.deepEqual(info.value, { found: false, pack: null, game_version: null, live_editor: null, live_editor_count: 0, checks: [] });
  await empty.context.close();

  const { context, page } = await mockPage('');
  const list = (await call(page, 'list_packs')).value;
  assert.equal(list.length, 3);
  assert.deepEqual(list.map((p) => p.bundled), [true, true, false]);
  const left = (await call(page, 'remove_pack', { root: list[0].root })).value;
  assert.deepEqual(left.map((p) => [p.root, p.current]), [[list[1].root, true], [list[2].root, false]]);
  const fc26 = (await call(page, 'select_pack', { root: list[2].root })).value;
  assert.equal(fc26.pack.game, 'FC26');
  assert.equal(fc26.display_mode, null);
  assert.equal(fc26.checks[2].level, 'warn');
  await context.close();
});

test('live editor choice: best candidate and its reason', async () => {
  const { context, page } = await mockPage('');
  const list = (await call(page, 'list_live_editors')).value;
  assert.deepEqual(list.map((c) => [c.source, c.version, c.chosen]),
    [['pack', '27.2.2', false], ['external', '27.2.3', true], ['external', '27.1.9', false]]);
  const info = (await call(page, 'pack_info')).value;
  assert.equal(info.live_editor.reason, 'Chọn bản mới nhất hỗ trợ game TU 1.3.0.');
  assert.equal(info.live_editor_count, 3);
  await context.close();
  const unknown = await mockPage('?le=unknown');
  const u = (await call(unknown.page, 'pack_info')).value;
  assert.equal(u.live_editor.reason, 'Chọn bản mới nhất phù hợp với thiết lập.');
  await unknown.context.close();
});

test('an import cancelled at step 10 rejects and changes nothing', async () => {
  const { context, page } = await mockPage('');
  const result = await run(page, async () => {
    const M = window.VNKMock;
    const steps = [];
    M.listen('import-progress', (p) => {
      steps.push(p);
      if (steps.length === 10) M.invoke('cancel_import', {});
    });
    const outcome = await M.invoke('import_rar', { path: 'D:\\a.rar', destParent: 'D:\\Packs\\' }).then(() => 'done', (e) => e);
    const packs = await M.invoke('list_packs', {});
    return { outcome, steps: steps.length, packs: packs.length };
  });
  assert.deepEqual(result, { outcome: 'Đã huỷ giải nén.', steps: 10, packs: 3 });
  await context.close();
});

test('a completed import puts the new pack first and drops the older one', async () => {
  const { context, page } = await mockPage('?demo=rar-older');
  const result = await run(page, async () => {
    const M = window.VNKMock;
    const steps = [];
    M.listen('import-progress', (p) => steps.push(p));
    const answer = await M.invoke('import_rar', { path: 'D:\\a.rar', destParent: 'D:\\Packs\\' });
    const packs = await M.invoke('list_packs', {});
    return { answer, last: steps[steps.length - 1], count: steps.length, packs };
  });
  assert.equal(result.count, 50);
  assert.equal(result.last.done_bytes, result.last.total_bytes);
  assert.equal(result.answer.root, 'D:\\Packs\\Sao Vàng FC 27 - v3');
  assert.equal(result.answer.older.root, result.packs.length === 3 ? 'D:\\Vantora\\Sao Vàng FC 27' : 'x');
  assert.equal(result.packs[0].root, result.answer.root);
  assert.deepEqual(result.packs.map((p) => p.current), [true, false, false]);
  assert.ok(!result.packs.some((p) => p.root === result.answer.older.root));
  await context.close();
});

test('a failing archive rejects from the 22nd step', async () => {
  const { context, page } = await mockPage('?demo=rar-fail');
  const r = await run(page, async () => {
    let steps = 0;
    window.VNKMock.listen('import-progress', () => { steps += 1; });
    const e = await window.VNKMock.invoke('import_rar', { path: 'x.rar', destParent: '' }).then(() => null, (err) => err);
    return { e, steps };
  });
  assert.deepEqual(r, { e: 'File RAR bị hỏng ở Main\\mm\\mod_cua_bo\\x.fifamod. Hãy tải lại file rồi thử lại.', steps: 21 });
  await context.close();
});

test('a dry-run launch plays five steps with le and mm skipped', async () => {
  const { context, page } = await mockPage('');
  const r = await run(page, async () => {
    const times = [];
    const steps = [];
    const t0 = performance.now();
    window.VNKMock.listen('launch-step', (s) => { steps.push(s); times.push(performance.now() - t0); });
    const answer = await window.VNKMock.invoke('launch', { mode: 'le', dryRun: true });
    return { answer, steps, times };
  });
  assert.deepEqual(r.steps.map((s) => [s.id, s.status]),
    [['preflight', 'done'], ['squads', 'done'], ['mods', 'done'], ['le', 'skipped'], ['mm', 'skipped']]);
  assert.ok(r.steps.every((s) => s.detail.startsWith('Xem trước: ')));
  assert.deepEqual(r.answer.launched, []);
  for (let i = 1; i < r.times.length; i++) assert.ok(r.times[i] - r.times[i - 1] >= 100, `step gap ${r.times[i] - r.times[i - 1]}`);
  await context.close();
});

test('unsupported commands reject at once; exit and install leave the page open', async () => {
  const { context, page } = await mockPage('');
  const r = await call(page, 'overlay_snapshot');
  assert.deepEqual([r.ok, r.error, r.isError], [false, 'Lệnh mock chưa hỗ trợ: overlay_snapshot', true]);
  assert.ok(r.ms < 50);
  assert.deepEqual((await call(page, 'exit_app')).value, { ok: true });
  const install = await run(page, async () => {
    const seen = [];
    window.VNKMock.listen('update-progress', (p) => seen.push(p));
    const value = await window.VNKMock.invoke('install_update', {});
    return { value, seen };
  });
  assert.equal(install.value, null);
  assert.equal(install.seen.length, 12);
  assert.deepEqual(install.seen[11], { downloaded: 18420000, total: 18420000 });
  assert.ok(await page.evaluate(() => !!document.getElementById('app-shell')));
  await context.close();
});

test('web mods, saves, analysis and report samples', async () => {
  const { context, page } = await mockPage('?demo=report-dropped&live=1');
  const mods = (await call(page, 'web_mods')).value;
  assert.equal(mods.length, 3);
  assert.ok(mods.every((m) => !('slug' in m) && !('cover' in m) && m.game === 'FC27'));
  const saves = (await call(page, 'list_saves')).value;
  assert.deepEqual(saves.map((s) => s.file_name), ['CmMgrC20261209181500012', 'CmMgrC20261204163710028']);
  const a = (await call(page, 'analyze_save', { path: saves[1].path })).value;
  assert.equal(a.user_team.teamid, 243);
  assert.equal(a.career.live, true);
  assert.equal(a.career.player_stats.length, 51);
  assert.equal(a.career.standings[0].played, 0);
  assert.equal(a.career.standings[0].total, 552);
  assert.equal(a.career.ballon_dor.length, 30);
  assert.ok(a.career.player_stats.filter((p) => p.is_user_team).every((p) => p.teamid === 243));
  assert.ok(a.club && a.club.teamid === 243);
  assert.equal(a.history.seasons.length, 3);
  const leaders = a.career.leaders;
  assert.ok(leaders.goals.every((row, i, all) => i === 0 || all[i - 1].value >= row.value));
  const report = (await call(page, 'collect_report', { note: '  lỗi  ' })).value;
  assert.equal(report.files[4].size, 70);
  assert.equal(report.total_size, 71720 + 70);
  assert.equal(report.dropped_logs.length, 2);
  await context.close();

  const empty = await mockPage('?demo=empty-saves&career=empty-history');
  assert.deepEqual((await call(empty.page, 'list_saves')).value, []);
  const h = (await call(empty.page, 'analyze_save', { path: 'x' })).value.history;
  assert.deepEqual(h, { career_key: 'CmMgrC20261209181500012', seasons: [], growth: [], club_records: { apps: [], goals: [] } });
  await empty.context.close();
});

test('error scenarios carry their texts', async () => {
  const cases = [
    ['?demo=folder-bad', 'add_pack_folder', { path: 'D:\\x' }, 'Thư mục đã chọn không chứa Mod Manager hoặc cấu trúc bản Mod hợp lệ.'],
    ['?display_fix=running', 'fix_display_mode', {}, 'Game đang mở. Hãy thoát game rồi bấm lại.'],
    ['?demo=error-report', 'collect_report', { note: '' }, 'Không đủ quyền ghi vào thư mục tạm trên ổ đĩa.'],
    ['?le=pick-error', 'pick_live_editor_folder', {}, 'Thư mục này không phải Live Editor (cần có Launcher.exe và FCLiveEditor.DLL).'],
    ['?demo=error-saves', 'list_saves', {}, 'Không đọc được thư mục settings của game (mô phỏng lỗi).'],
    ['?demo=error-analyze', 'analyze_save', { path: 'x' }, 'File save bị hỏng hoặc phiên bản save chưa được hỗ trợ.'],
    ['?update=error', 'check_update', {}, 'Không kiểm tra được bản mới (mất mạng hoặc web đang bảo trì).']
  ];
  const { context, page } = await mockPage('');
  for (const [query, cmd, args, text] of cases) {
    await page.goto(fx.server.base + '/index.html' + query);
    const r = await call(page, cmd, args);
    assert.deepEqual([r.ok, r.error], [false, text], query);
  }
  await page.goto(fx.server.base + '/index.html?demo=error');
  const info = (await call(page, 'pack_info')).value;
  assert.deepEqual([info.checks[0].id, info.checks[0].level], ['mm_running', 'error']);
  await page.goto(fx.server.base + '/index.html?update=1');
  const announced = await run(page, () => new Promise((resolve) => window.VNKMock.listen('update-available', resolve)));
  assert.deepEqual([announced.available, announced.version], [true, '0.2.0']);
  await context.close();
});
});
