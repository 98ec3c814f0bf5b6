'use strict';
// The update screen: the lock with its keyboard trap, the download progress on the page's
// clock, the failed and preview-done states, the settings card and the in-game panel on the
// preview backend; and in the program against an HTTPS update site on 127.0.0.1 with a CA
// made by openssl and keys made by minisign: the signed installer reaches VNK_EXE_RUNNER with
// /passive and the program restarts, while a bad signature starts nothing.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const https = require('node:https');
const { execFileSync } = require('node:child_process');
const { useFixtures, openPreview, mockCalls, startProgram, waitReady, bridgeCall, shootSizes } = require('../lib/harness');

const fx = useFixtures({ server: true });
const text = (page, sel) => page.$eval(sel, (n) => n.textContent);
const exists = (page, sel) => page.$(sel).then(Boolean);
const answer = (page, cmd, value) => page.evaluate(([c, v]) => { window.__vnkTest.answers[c] = v; }, [cmd, value]);
const emit = (page, name, payload) => page.evaluate(([n, p]) => window.VNKMock.emit(n, p), [name, payload]);
const focusedId = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const shellInert = (page) => page.evaluate(() => document.getElementById('app-shell').inert);
const progressShown = (page) => page.evaluate(() => ['.update-pct', '.update-bytes', '.update-status']
  .map((s) => document.querySelector(s).textContent)
  .concat([document.querySelector('#update-required-card .progress-fill').style.width,
    document.querySelector('#update-required-card .progress-track').getAttribute('aria-valuenow')]));

// A preview page whose announced update has raised the lock; its clock is stopped.
async function lockedPreview(query) {
  const p = await openPreview(fx, query, { paused: true });
  await p.page.clock.runFor(300);
  await p.page.waitForSelector('#update-required-card');
  return p;
}

describe('preview', { concurrency: 4 }, () => {
  test('the lock: inert shell, Escape swallowed, Tab kept in the card, the pill and the card', async () => {
    const { context, page } = await lockedPreview('?update=1');
    assert.equal(await shellInert(page), true);
    assert.equal(await page.evaluate(() => document.body.classList.contains('update-locked')), true);
    assert.equal(await text(page, '#update-lock-title'), 'Có bản Vantora mới, cần cập nhật để dùng tiếp');
    assert.equal(await page.getAttribute('#update-required-card', 'role'), 'alertdialog');
    assert.equal(await text(page, '.update-versions'), 'Hiện tại 0.1.0→Bản mới 0.2.0');
    assert.match(await text(page, '.update-notes-box'), /^- Thêm bảng Quả bóng vàng.*\n- Nhập bản Mod nhanh hơn\n/);
    assert.equal(await page.getAttribute('#sidebar-update-badge', 'aria-label'), 'Có bản mới 0.2.0');
    assert.equal(await page.isVisible('#sidebar-update-badge'), true);
    assert.equal(await focusedId(page), 'btn-force-update-now');

    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#update-required-overlay'), true);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'update-notes-box');
    await page.keyboard.press('Tab');
    assert.equal(await focusedId(page), 'btn-force-update-exit');
    await page.keyboard.press('Tab');
    assert.equal(await focusedId(page), 'btn-force-update-now');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focusedId(page), 'btn-force-update-now', 'Shift+Tab on the first stop goes to the last');
    await page.evaluate(() => document.body.focus());
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'update-notes-box');

    await page.click('#btn-force-update-exit');
    await page.clock.runFor(10);
    assert.equal(await text(page, '.update-lock-note'), 'Chế độ xem thử giao diện: trên app thật cửa sổ sẽ thoát ngay.');
    assert.deepEqual(await shootSizes(page, 'update-lock'), []);
    await context.close();
  });

  test('install: progress, preview done, "Đóng xem thử" brings the lock down', async () => {
    const { context, page } = await lockedPreview('?update=1');
    await page.click('#btn-force-update-now');
    assert.equal(await text(page, '#update-lock-title'), 'Đang cập nhật Vantora 0.2.0');
    assert.deepEqual(await progressShown(page), ['Đang tải…', '0,0 MB', 'Đang tải bản cập nhật…', '', null]);
    await page.keyboard.press('Tab');
    assert.equal(await focusedId(page), 'update-required-card', 'no stop while installing');
    await page.click('#update-required-card');
    await page.clock.runFor(120 * 6);
    assert.deepEqual(await progressShown(page), ['50%', '8,8 / 17,6 MB', 'Đang tải bản cập nhật…', '50%', '50']);
    await page.clock.runFor(120 * 6);
    assert.deepEqual(await progressShown(page),
      ['100%', '17,6 / 17,6 MB', 'Đang xác minh chữ ký và mở trình cài đặt…', '100%', '100']);
    await page.clock.runFor(250);
    await page.waitForSelector('#btn-force-update-mock-close');
    assert.equal(await text(page, '#update-lock-title'), 'Đã tải xong bản 0.2.0');
    assert.equal(await focusedId(page), 'btn-force-update-mock-close');
    await page.click('#btn-force-update-mock-close');
    assert.equal(await page.isHidden('#update-required-overlay'), true);
    assert.equal(await shellInert(page), false);
    assert.equal(await page.isHidden('#sidebar-update-badge'), true);
    assert.equal((await mockCalls(page, 'install_update')).length, 1);
    await context.close();
  });

  test('install error: the failed state, the text in the settings card, "Thử lại"', async () => {
    const { context, page } = await lockedPreview('?update=install-error&tab=settings');
    await page.click('#btn-force-update-now');
    await page.click('#update-required-card');
    await page.clock.runFor(120 * 6);
    await page.waitForSelector('#btn-force-update-retry');
    const failure = 'Không tải được bản cập nhật (mất mạng hoặc máy chủ bận). Hãy thử lại.';
    assert.equal(await text(page, '#update-lock-title'), 'Không thể cập nhật app');
    assert.equal(await text(page, '#update-required-card [role="alert"]'), failure);
    assert.equal(await text(page, '#settings-update-error'), failure);
    assert.equal(await focusedId(page), 'btn-force-update-retry');
    await page.click('#btn-force-update-retry');
    assert.equal(await text(page, '#update-lock-title'), 'Đang cập nhật Vantora 0.2.0');
    assert.equal((await mockCalls(page, 'install_update')).length, 2);
    await context.close();
  });

  test('progress repaints at most every 100 ms; the end at once; an unknown total has no percentage', async () => {
    const { context, page } = await lockedPreview('?update=1');
    await answer(page, 'install_update', 'hold');
    await emit(page, 'update-progress', { downloaded: 5, total: 10 });
    await page.click('#btn-force-update-now');
    assert.equal(await text(page, '.update-pct'), 'Đang tải…', 'a start resets the stored progress');
    await page.clock.runFor(200);
    const progress = (downloaded, total) => emit(page, 'update-progress', { downloaded, total });
    await progress(9210000, 18420000);
    assert.deepEqual(await progressShown(page), ['50%', '8,8 / 17,6 MB', 'Đang tải bản cập nhật…', '50%', '50']);
    for (let i = 1; i <= 9; i++) {
      await page.clock.runFor(5);
      await progress(9210000 + i * 100000, 18420000);
    }
    assert.equal(await text(page, '.update-pct'), '50%', 'ten events within 50 ms: one repaint');
    await page.clock.runFor(55);
    assert.equal(await text(page, '.update-bytes'), '9,6 / 17,6 MB', 'the last of the burst at the interval');
    await page.clock.runFor(10);
    await progress(18420000, 18420000);
    assert.equal(await text(page, '.update-status'), 'Đang xác minh chữ ký và mở trình cài đặt…');

    for (const total of [null, 0, undefined, 'x']) {
      await page.clock.runFor(100);
      await progress(3355443, total);
      assert.deepEqual(await progressShown(page), ['Đang tải…', '3,2 MB', 'Đang tải bản cập nhật…', '', null], String(total));
      assert.equal(await page.evaluate(() => document.querySelector('#update-required-card .progress-track')
        .classList.contains('is-indeterminate')), true);
    }
    await page.evaluate(() => window.__vnkTest.held.install_update.resolve(null));
    await page.waitForSelector('#btn-force-update-mock-close');
    await context.close();
  });

  test('settings card: a check without update, a failed one, one that finds an update', async () => {
    const { context, page } = await openPreview(fx, '?tab=settings', { paused: true });
    assert.equal(await text(page, '.settings-list > :first-child #settings-update-heading'), 'Cập nhật app');
    assert.equal(await text(page, '.settings-update-status'), 'Nhấn "Kiểm tra bản mới" để tìm bản cập nhật từ vantora.vn.');
    await page.click('#btn-check-update');
    assert.equal(await text(page, '#btn-check-update'), 'Đang kiểm tra…');
    assert.equal(await page.getAttribute('#btn-check-update', 'aria-busy'), 'true');
    await page.clock.runFor(600);
    await page.waitForSelector('.settings-update-status.is-ok');
    assert.equal(await text(page, '.settings-update-status'), 'Đã là bản mới nhất');
    assert.equal(await exists(page, '#update-required-card'), false);

    await answer(page, 'check_update', { reject: 'Không kiểm tra được bản mới (mất mạng hoặc web đang bảo trì).' });
    await page.click('#btn-check-update');
    await page.waitForSelector('#settings-update-error');
    assert.equal(await text(page, '#settings-update-error'), 'Không kiểm tra được bản mới (mất mạng hoặc web đang bảo trì).');
    assert.match(await text(page, '.settings-update-status'), /^Nhấn "Kiểm tra bản mới"/);

    await answer(page, 'check_update', { available: true, current: '0.1.0', version: '0.3.0', notes: '  ', date: null });
    await page.click('#btn-check-update');
    await page.waitForSelector('#update-required-card');
    assert.equal(await text(page, '.update-notes-box'), 'Bản cập nhật mới đã sẵn sàng để cài đặt.');
    assert.equal(await text(page, '#btn-settings-update-now'), 'Cập nhật lên 0.3.0');
    assert.equal(await text(page, '.settings-update-status'), 'Cần cập nhật lên 0.3.0');
    assert.equal(await exists(page, '#settings-update-error'), false);
    await context.close();
  });

  test('an import in progress: the install is refused without a command until the import ends', async () => {
    const { context, page } = await openPreview(fx, '', { paused: true });
    await answer(page, 'inspect_rar', {
      archive: 'D:\\Tải về\\Bản Thử.rar', pack_name: 'Bản Thử', game: 'FC27', unpacked_size: 1048576, file_count: 3,
      multi_volume: false, encrypted: false, is_pack: true, unsafe_entries: [], dest_parent: 'D:\\Vantora',
      dest_free: 10 * 1073741824, same_drive_as_library: null, exists: false, older: null
    });
    await answer(page, 'import_rar', 'hold');
    await page.click('#btn-add-pack');
    await page.click('#menu-add-rar');
    await page.clock.runFor(400);
    await page.click('#btn-start-extract');
    await emit(page, 'update-available', { available: true, current: '0.1.0', version: '0.2.0', notes: null, date: null });
    await page.waitForSelector('#btn-force-update-now');
    await page.click('#btn-force-update-now');
    assert.equal(await text(page, '#update-required-card [role="alert"]'), 'Đang giải nén bản Mod, hãy đợi xong rồi cập nhật app.');
    assert.equal((await mockCalls(page, 'install_update')).length, 0);
    await page.evaluate(() => window.__vnkTest.held.import_rar.reject('Đã huỷ.'));
    await page.waitForFunction(() => document.getElementById('pack-modal-title').textContent !== 'Đang giải nén Bản Thử');
    await answer(page, 'install_update', 'hold');
    await page.click('#btn-force-update-retry');
    assert.equal(await text(page, '#update-lock-title'), 'Đang cập nhật Vantora 0.2.0');
    assert.equal((await mockCalls(page, 'install_update')).length, 1);
    await context.close();
  });

  test('an update without version; the in-game panel stays unlocked', async () => {
    const { context, page } = await openPreview(fx, '', { paused: true });
    await emit(page, 'update-available', { available: true, current: '0.1.0', version: null, notes: null, date: null });
    await page.waitForSelector('#update-required-card');
    assert.equal(await text(page, '.update-versions'), 'Hiện tại 0.1.0→Bản mới ');
    await answer(page, 'install_update', 'hold');
    await page.click('#btn-force-update-now');
    assert.equal(await text(page, '#update-lock-title'), 'Đang cập nhật Vantora');
    await context.close();

    const ingame = await openPreview(fx, '?embed=ingame&update=1', { paused: true });
    await ingame.page.clock.runFor(300);
    await emit(ingame.page, 'update-progress', { downloaded: 1, total: 2 });
    assert.equal(await exists(ingame.page, '#update-required-card'), false);
    assert.equal(await shellInert(ingame.page), false);
    assert.equal((await mockCalls(ingame.page, 'get_update_status')).length, 0);
    await ingame.context.close();
  });
});

// ---- in the program, against an HTTPS update site on 127.0.0.1 ----

const run = (dir, cmd, args) => execFileSync(cmd, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
const b64 = (file) => fs.readFileSync(file).toString('base64');

// A CA and a certificate for 127.0.0.1 by openssl, two minisign keys, and an installer signed
// for version 0.2.0 by the first key and by the second.
function makeSite(dir) {
  const curve = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  run(dir, 'openssl', ['req', '-x509', ...curve, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Vantora Test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  run(dir, 'openssl', ['req', ...curve, '-keyout', 'site.key', '-out', 'site.csr', '-subj', '/CN=127.0.0.1']);
  fs.writeFileSync(path.join(dir, 'site.ext'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  run(dir, 'openssl', ['x509', '-req', '-in', 'site.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'site.pem',
    '-days', '2', '-extfile', 'site.ext']);
  const installer = Buffer.alloc(256 * 1024);
  for (let i = 0; i < installer.length; i++) installer[i] = (i * 131 + (i >> 8)) & 0xff;
  fs.writeFileSync(path.join(dir, 'setup.exe'), installer);
  const signatures = {};
  for (const name of ['good', 'other']) {
    run(dir, 'minisign', ['-G', '-W', '-p', name + '.pub', '-s', name + '.key']);
    run(dir, 'minisign', ['-S', '-s', name + '.key', '-m', 'setup.exe', '-x', name + '.minisig', '-t', 'version:0.2.0']);
    signatures[name] = b64(path.join(dir, name + '.minisig'));
  }
  return { installer, signatures, key: b64(path.join(dir, 'good.pub')), ca: path.join(dir, 'ca.pem') };
}

// The site: the feed names the installer with `signature`; the installer goes out in four
// pieces 250 ms apart, with its length.
function startSite(dir, site, signature) {
  const server = https.createServer({ key: fs.readFileSync(path.join(dir, 'site.key')), cert: fs.readFileSync(path.join(dir, 'site.pem')) },
    (req, res) => {
      const origin = `https://127.0.0.1:${server.address().port}`;
      if (req.url === '/app/latest.json') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ version: '0.2.0', notes: '- Bản thử', pub_date: '2026-12-10T08:00:00Z',
          platforms: { 'linux-x86_64': { url: origin + '/setup.exe', signature } } }));
      } else if (req.url === '/app/mods.json') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ mods: [
          { name: 'Bản trên web', game: 'FC27', updated: '01/12/2026', url: 'https://vantora.vn/mod/ban-tren-web' },
          { name: 'Bản nơi khác', game: 'FC27', updated: '02/12/2026', url: 'https://other.example/mod' }
        ] }));
      } else if (req.url === '/setup.exe') {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': site.installer.length });
        const piece = site.installer.length / 4;
        let sent = 0;
        const next = () => {
          res.write(site.installer.subarray(sent * piece, (sent + 1) * piece));
          if (++sent === 4) res.end();
          else setTimeout(next, 250);
        };
        next();
      } else {
        res.writeHead(404);
        res.end();
      }
    });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    origin: `https://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r))
  })));
}

// The program pointed at the site, with a VNK_EXE_RUNNER that keeps what it is given; counts
// the addresses it announces (one per start).
async function startUpdatingProgram(dir, site, origin) {
  const runner = path.join(dir, 'runner.sh');
  fs.writeFileSync(runner, `#!/bin/sh\ncp "$1" '${dir}/got.exe'\nprintf '%s\\n' "$@" > '${dir}/args.tmp'\nmv '${dir}/args.tmp' '${dir}/args.txt'\n`,
    { mode: 0o755 });
  const program = await startProgram({
    VNK_TEST_SITE_ORIGIN: origin, VNK_TEST_CA_FILE: site.ca, VNK_TEST_UPDATE_PUBKEY: site.key, VNK_EXE_RUNNER: runner
  });
  program.starts = 1;
  program.child.stdout.on('data', (d) => { program.starts += (d.toString().match(/^http:\/\/127\.0\.0\.1:\d+\/#token=/gm) || []).length; });
  return program;
}

async function openLockedProgram(browser, program) {
  const context = await browser.newContext({ viewport: { width: 1180, height: 760 } });
  const page = await context.newPage();
  await page.goto(program.address);
  await waitReady(page);
  const checked = await bridgeCall(page, 'check_update');
  assert.equal(checked.ok, true, JSON.stringify(checked));
  assert.deepEqual(checked.value, { available: true, current: '0.1.24', version: '0.2.0', notes: '- Bản thử', date: '2026-12-10T08:00:00Z' });
  await page.waitForSelector('#btn-force-update-now');
  assert.equal(await shellInert(page), true);
  return { context, page };
}

describe('program', () => {
  let dir;
  let site;
  before(() => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vnk-e2e-update-'));
    site = makeSite(dir);
  });
  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  test('a signed installer: progress, the runner gets it with /passive, the program restarts', async () => {
    const work = fs.mkdtempSync(path.join(dir, 'good-'));
    const server = await startSite(dir, site, site.signatures.good);
    const program = await startUpdatingProgram(work, site, server.origin);
    try {
      const { context, page } = await openLockedProgram(fx.browser, program);
      await page.evaluate(() => {
        window.__painted = [];
        new MutationObserver(() => {
          const pct = document.querySelector('.update-pct');
          if (pct && window.__painted[window.__painted.length - 1] !== pct.textContent) window.__painted.push(pct.textContent);
        }).observe(document.body, { subtree: true, childList: true, characterData: true });
      });
      await page.click('#btn-force-update-now');
      const args = path.join(work, 'args.txt');
      for (let i = 0; i < 600 && (!fs.existsSync(args) || program.starts < 2); i++) await new Promise((r) => setTimeout(r, 100));
      assert.deepEqual(fs.readFileSync(args, 'utf8').split('\n').slice(1), ['/passive', '']);
      assert.equal(fs.readFileSync(path.join(work, 'got.exe')).equals(site.installer), true);
      assert.equal(program.starts, 2, 'the program started again');
      const painted = await page.evaluate(() => window.__painted);
      assert.ok(painted.some((p) => /^\d+%$/.test(p) && p !== '100%'), painted.join(' '));
      assert.equal(painted.includes('100%'), true, painted.join(' '));
      await context.close();
    } finally {
      await program.stop();
      await server.close();
    }
  });

  test('a bad signature: the failed state with the signature text, nothing runs; the site\'s mods', async () => {
    const work = fs.mkdtempSync(path.join(dir, 'bad-'));
    const server = await startSite(dir, site, site.signatures.other);
    const program = await startUpdatingProgram(work, site, server.origin);
    try {
      const { context, page } = await openLockedProgram(fx.browser, program);
      await page.waitForSelector('.news-name', { state: 'attached' });
      assert.deepEqual(await page.$$eval('.news-name', (n) => n.map((x) => x.textContent)), ['Bản trên web']);
      await page.click('#btn-force-update-now');
      await page.waitForSelector('#btn-force-update-retry', { timeout: 30000 });
      assert.equal(await text(page, '#update-required-card [role="alert"]'),
        'Chữ ký bản cập nhật không hợp lệ. Đã huỷ cài đặt để bảo vệ máy.');
      assert.equal(fs.existsSync(path.join(work, 'args.txt')), false);
      assert.equal(program.starts, 1);
      await context.close();
    } finally {
      await program.stop();
      await server.close();
    }
  });
});
