'use strict';
// The page served by the built program on its loopback host: the shell's script object,
// real commands, the content security policy, the token and the drag events.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { useFixtures, waitReady } = require('../lib/harness');

const fx = useFixtures({ program: true });

async function openApp(query) {
  const context = await fx.browser.newContext({ viewport: { width: 1180, height: 760 } });
  const page = await context.newPage();
  await page.goto(fx.program.address + (query || ''));
  await waitReady(page);
  return { context, page };
}

function request(method, url, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers }, (res) => {
      let data = '';
      res.on('data', (d) => { data += d; });
      res.on('end', () => resolve({ status: res.statusCode, body: data }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

test('inside the program the shell carries the commands', async () => {
  const { context, page } = await openApp('');
  const r = await page.evaluate(async () => ({
    isShell: window.VNKApi.isShell,
    label: window.__VNK_SHELL__.windowLabel,
    version: await window.__VNK_SHELL__.appVersion(),
    settings: await window.VNKApi.call('get_settings'),
    unknown: await window.VNKApi.call('no_such_command').then(() => null, (e) => e)
  }));
  assert.equal(r.isShell, true);
  assert.equal(r.label, 'main');
  assert.equal(r.version, '0.1.24');
  assert.equal(r.settings.theme, 'system');
  assert.equal(r.unknown, 'Command no_such_command not found');
  assert.equal(await page.textContent('.app-version'), 'Phiên bản 0.1.24');
  await context.close();
});

test('the policy blocks a foreign image and a foreign fetch', async () => {
  const { context, page } = await openApp('');
  const violations = [];
  page.on('console', (m) => { if (/Content Security Policy/.test(m.text())) violations.push(m.text()); });
  const r = await page.evaluate(async () => {
    const seen = [];
    document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
    const image = await new Promise((resolve) => {
      const img = document.createElement('img');
      img.onload = () => resolve('loaded');
      img.onerror = () => resolve('blocked');
      img.src = 'http://127.0.0.2:9/x.png';
      document.body.appendChild(img);
    });
    const fetched = await fetch('http://127.0.0.2:9/data.json').then(() => 'fetched', () => 'blocked');
    const own = await fetch('/img/logo.png').then((res) => res.status, () => 'blocked');
    const inline = await new Promise((resolve) => {
      const img = document.createElement('img');
      img.onload = () => resolve('loaded');
      img.onerror = () => resolve('blocked');
      img.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
    });
    await new Promise((r) => setTimeout(r, 50));
    return { image, fetched, own, inline, seen };
  });
  assert.equal(r.image, 'blocked');
  assert.equal(r.fetched, 'blocked');
  assert.equal(r.own, 200);
  assert.ok(r.seen.includes('img-src'), JSON.stringify(r.seen));
  assert.ok(r.seen.includes('connect-src'), JSON.stringify(r.seen));
  assert.notEqual(r.inline, undefined);
  await context.close();
});

test('a request without the token is refused', async () => {
  const refused = await request('POST', fx.program.origin + '/ipc/get_settings', { 'Content-Type': 'application/json' }, '{}');
  assert.equal(refused.status, 403);
  const page = await request('GET', fx.program.origin + '/', {});
  assert.equal(page.status, 403);
  const ok = await request('POST', fx.program.origin + '/ipc/get_settings',
    { 'Content-Type': 'application/json', Cookie: 'vnk_token=' + fx.program.token }, '{}');
  assert.equal(ok.status, 200);
});

test('files dragged onto the window reach the page as drag events', async () => {
  const { context, page } = await openApp('');
  const r = await page.evaluate(async () => {
    const got = [];
    for (const name of ['drag-enter', 'drag-over', 'drag-drop']) {
      await window.VNKApi.listen(name, (payload) => got.push([name, payload]));
    }
    const data = new DataTransfer();
    data.items.add(new File(['x'], 'Sao Vang.part01.rar'));
    window.dispatchEvent(new DragEvent('dragenter', { dataTransfer: data, cancelable: true }));
    const overlayShown = !document.getElementById('drag-drop-overlay').hidden;
    window.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, cancelable: true }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
    const overlayAfter = !document.getElementById('drag-drop-overlay').hidden;
    return { got, overlayShown, overlayAfter };
  });
  assert.deepEqual(r.got, [
    ['drag-enter', { paths: ['Sao Vang.part01.rar'] }],
    ['drag-over', { paths: ['Sao Vang.part01.rar'] }],
    ['drag-drop', { paths: ['Sao Vang.part01.rar'] }]
  ]);
  assert.equal(r.overlayShown, true);
  assert.equal(r.overlayAfter, false);
  await context.close();
});
