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
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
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

test('commands take the token only from its header; pages need none and no cookie is set', async () => {
  const json = { 'Content-Type': 'application/json' };
  const refused = await request('POST', fx.program.origin + '/ipc/get_settings', json, '{}');
  assert.equal(refused.status, 403);
  const cookie = await request('POST', fx.program.origin + '/ipc/get_settings',
    Object.assign({ Cookie: 'vnk_token=' + fx.program.token }, json), '{}');
  assert.equal(cookie.status, 403);
  const page = await request('GET', fx.program.origin + '/', {});
  assert.equal(page.status, 200);
  assert.equal(page.headers['set-cookie'], undefined);
  const ok = await request('POST', fx.program.origin + '/ipc/get_settings',
    Object.assign({ 'X-Vantora-Token': fx.program.token }, json), '{}');
  assert.equal(ok.status, 200);
});

test('the page keeps the token in its tab, off the address, and reads events with it', async () => {
  // The shell's own stream: the token goes with it, and its frames reach the listeners.
  const context = await fx.browser.newContext({ viewport: { width: 1180, height: 760 } });
  const streamTokens = [];
  await context.route(/\/events\?/, (route) => {
    streamTokens.push(route.request().headers()['x-vantora-token']);
    route.fulfill({
      status: 200,
      headers: { 'Content-Type': 'text/event-stream' },
      body: ': connected\n\nevent: import-progress\ndata: {"done_bytes":1}\n\n'
    });
  });
  const page = await context.newPage();
  await page.goto(fx.program.address);
  await waitReady(page);
  assert.equal(new URL(page.url()).hash, '');
  const r = await page.evaluate(async () => {
    const got = new Promise((resolve) => window.__VNK_SHELL__.listen('import-progress', (e) => resolve(e.payload)));
    const payload = await Promise.race([got, new Promise((resolve) => setTimeout(() => resolve('no event'), 10000))]);
    return { stored: sessionStorage.getItem('vnk-token'), cookie: document.cookie, payload };
  });
  assert.equal(r.stored, fx.program.token);
  assert.equal(r.cookie, '');
  assert.deepEqual(r.payload, { done_bytes: 1 });
  assert.equal(streamTokens[0], fx.program.token);
  await context.unroute(/\/events\?/);
  // The host's stream opens for the stored token only; a reload in the same tab still
  // carries the commands.
  const opened = await page.evaluate(async () => {
    async function open(headers) {
      const res = await fetch('/events?window=probe', { headers });
      if (!res.ok) return res.status;
      const reader = res.body.getReader();
      const first = new TextDecoder().decode((await reader.read()).value);
      await reader.cancel();
      return first;
    }
    return { withToken: await open({ 'X-Vantora-Token': sessionStorage.getItem('vnk-token') }), without: await open({}) };
  });
  assert.equal(opened.withToken, ': connected\n\n');
  assert.equal(opened.without, 403);
  await page.goto(fx.program.origin + '/');
  await waitReady(page);
  const settings = await page.evaluate(() => window.VNKApi.call('get_settings'));
  assert.equal(settings.theme, 'system');
  await context.close();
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
