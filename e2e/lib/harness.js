'use strict';
// Shared pieces of the browser tests: Debian's Chromium driven by playwright-core, a plain
// static server for the interface with the preview backend, and the built program on its
// loopback host.

const { chromium } = require('playwright-core');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..', '..');
const UI_DIR = path.join(ROOT, 'ui');
const PROGRAM = process.env.VNK_PROGRAM || path.join(ROOT, 'build', 'test', 'app', 'vantora');
const RUNS_DIR = path.join(ROOT, 'e2e', '.runs');
const FIXTURE_TOOL = process.env.VNK_BROWSER_FIXTURE || path.join(ROOT, 'build', 'test', 'tests', 'support', 'vnk_browser_fixture');
const SITE_HOST = 'vantora.vn';
const BUILD_VALUES = {
  VNK_SITE_HOST: SITE_HOST,
  VNK_COMMUNITY_URL: 'https://www.facebook.com/groups/vantora'
};

// Flags that keep the browser off the network and quiet.
const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-dev-shm-usage'
];

// Playwright gives every launch a fresh temporary --user-data-dir of its own.
async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.VNK_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS
  });
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.json': 'application/json'
};

// The main page's script as the build serves it: the files of ui/app/ joined in the order of
// their names, each ending with a line end. The folder itself is not served.
const JOINED_DIR = path.join(UI_DIR, 'app');
function joinedAppScript() {
  return fs.readdirSync(JOINED_DIR).filter((f) => f.endsWith('.js')).sort()
    .map((f) => { const text = fs.readFileSync(path.join(JOINED_DIR, f), 'utf8'); return text.endsWith('\n') || !text ? text : text + '\n'; })
    .join('');
}

// Serves ui/ as the build embeds it (the build's values put in place of their @NAME@ marks).
function startStaticServer() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let rel = decodeURIComponent(url.pathname);
    if (rel === '/' || rel === '') rel = '/index.html';
    const file = path.join(UI_DIR, path.normalize(rel));
    const joined = rel === '/app.js';
    if (!joined && (!file.startsWith(UI_DIR + path.sep) || file.startsWith(JOINED_DIR + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile())) {
      res.writeHead(404);
      res.end();
      return;
    }
    const ext = path.extname(file);
    let body = joined ? Buffer.from(joinedAppScript(), 'utf8') : fs.readFileSync(file);
    if (ext === '.html' || ext === '.js' || ext === '.css') {
      let text = body.toString('utf8');
      for (const [name, value] of Object.entries(BUILD_VALUES)) text = text.split('@' + name + '@').join(value);
      body = Buffer.from(text, 'utf8');
    }
    res.writeHead(200, { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ base: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// Temporary folders made for a test run, removed when the run's process ends.
const madeFolders = [];
process.on('exit', () => {
  for (const dir of madeFolders) {
    try {
      fs.rmSync(dir, { recursive: true, force: true });
    } catch (_) {
      // A folder a program still holds stays behind; the next run makes its own.
    }
  }
});

function tempFolder(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  madeFolders.push(dir);
  return dir;
}

function freshAppData() {
  return tempFolder('vnk-e2e-');
}

function programEnv(extra) {
  return Object.assign({}, process.env, {
    LOCALAPPDATA: freshAppData(),
    ASAN_OPTIONS: 'detect_leaks=0',
    VNK_REGISTRY_FILE: ''
  }, extra || {});
}

// Starts the program on its loopback host (with `args`, its command line); resolves with the
// announced address.
function startProgram(extraEnv, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(PROGRAM, args || [], {
      env: programEnv(Object.assign({ VNK_SHELL: 'http' }, extraEnv)),
      stdio: ['ignore', 'pipe', 'pipe']
    });
    let out = '';
    let err = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error('the program announced no address\n' + err));
    }, 30000);
    child.stdout.on('data', (d) => {
      out += d.toString();
      const m = /^(http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-f]+))$/m.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({
          child,
          address: m[1],
          origin: `http://127.0.0.1:${m[2]}`,
          token: m[3],
          stop: () => stopChild(child)
        });
      }
    });
    child.stderr.on('data', (d) => { err += d.toString(); });
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the program ended with ${code}\n${err}`)); });
  });
}

function stopChild(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) { resolve(); return; }
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
    setTimeout(() => { if (child.exitCode === null) child.kill('SIGKILL'); }, 3000).unref();
  });
}

// Waits until the page has finished its start-up reads.
async function waitReady(page) {
  await page.waitForSelector('html[data-ready="true"]', { timeout: 30000 });
}

// Registers the file's set-up: one browser, and the static server and the program when
// asked for. The returned record is filled before the first test runs.
function useFixtures(options) {
  const { before, after } = require('node:test');
  const fx = { idle: [] };
  before(async () => {
    fx.browser = await launchBrowser();
    if (options && options.server) fx.server = await startStaticServer();
    if (options && options.program) fx.program = await startProgram();
  });
  after(async () => {
    await fx.browser.close();
    if (fx.server) await fx.server.close();
    if (fx.program) await fx.program.stop();
  });
  return fx;
}

// A page of the interface in a plain browser with the preview backend; `go` loads it with the
// query. Errors thrown in the page are collected in page.errors; `context.close()` ends it.
// Starting a browser context is the slow part, so pages with no context options of their own
// reuse idle contexts of the file (one page at a time each, storage cleared between pages).
async function previewPage(fx, query, options) {
  const own = options && Object.keys(options).some((k) => k !== 'viewport' && k !== 'colorScheme');
  let context;
  let page;
  if (own) {
    context = await fx.browser.newContext(Object.assign({ viewport: { width: 1180, height: 760 } }, options));
    page = await context.newPage();
  } else {
    const shared = fx.idle.pop() || await fx.browser.newContext({ viewport: { width: 1180, height: 760 } });
    page = await shared.newPage();
    if (options && options.viewport) await page.setViewportSize(options.viewport);
    if (options && options.colorScheme) await page.emulateMedia({ colorScheme: options.colorScheme });
    context = {
      clock: shared.clock,
      installClock: async () => {
        if (shared.vnkClock) return;
        await shared.clock.install();
        shared.vnkClock = true;
      },
      close: async () => {
        await page.evaluate(() => { localStorage.clear(); sessionStorage.clear(); }).catch(() => {});
        await page.close();
        await shared.clock.resume().catch(() => {});
        fx.idle.push(shared);
      }
    };
  }
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  return { context, page, go: () => page.goto(fx.server.base + '/index.html' + (query || '')) };
}

// A machine for the program, written by the fixture command of tests/support into a fresh
// folder: packs, a game install with its registry file, Live Editor copies and LOCALAPPDATA.
// Answers the command's record of paths, with `dir`, and `env` for startProgram.
function fixtureMachine() {
  const dir = tempFolder('vnk-e2e-machine-');
  const out = execFileSync(FIXTURE_TOOL, [dir], { env: Object.assign({}, process.env, { ASAN_OPTIONS: 'detect_leaks=0' }) });
  const m = JSON.parse(out.toString('utf8'));
  m.dir = dir;
  m.env = { LOCALAPPDATA: m.local_app_data, VNK_REGISTRY_FILE: m.registry, VNK_PACK: m.packs[0] };
  return m;
}

// Registers, in the calling suite, the program on a fixture machine: scripted dialog answers
// (`answerDialogs`), with `runner` a VNK_EXE_RUNNER that notes each program it is given in
// `seen`, with `noPack` no VNK_PACK. `open(fx, query)` answers a ready page of the program.
function useMachineProgram(options) {
  const { before, after } = require('node:test');
  const opts = options || {};
  const m = {};
  before(async () => {
    m.machine = fixtureMachine();
    const dialogs = path.join(m.machine.dir, 'dialogs.json');
    m.answerDialogs = (answers) => fs.writeFileSync(dialogs, JSON.stringify(answers));
    const env = Object.assign({}, m.machine.env, { VNK_DIALOG_ANSWERS: dialogs });
    if (opts.noPack) delete env.VNK_PACK;
    if (opts.runner) {
      m.seen = path.join(m.machine.dir, 'seen.txt');
      env.VNK_EXE_RUNNER = path.join(m.machine.dir, 'runner.sh');
      fs.writeFileSync(env.VNK_EXE_RUNNER, `#!/bin/sh\necho "$1" >> '${m.seen}'\n`, { mode: 0o755 });
    }
    m.program = await startProgram(env);
  });
  after(async () => { if (m.program) await m.program.stop(); });
  m.open = async (fx, query) => {
    const context = await fx.browser.newContext({ viewport: { width: 1180, height: 760 } });
    const page = await context.newPage();
    const url = new URL(m.program.address);
    for (const [k, v] of new URLSearchParams(query || '')) url.searchParams.set(k, v);
    await page.goto(url.href);
    await waitReady(page);
    return { context, page };
  };
  return m;
}

// Archives the folder `source` (as one top-level folder) with the real rar into `archive`;
// with `volumeKiB`, as volumes of that size. Answers the volume files in order.
function makeRar(source, archive, volumeKiB) {
  const args = ['a', '-idq', '-m0', '-ep1'];
  if (volumeKiB) args.push('-v' + volumeKiB + 'k');
  execFileSync('rar', args.concat([archive, source]));
  const dir = path.dirname(archive);
  const stem = path.basename(archive, '.rar');
  if (!volumeKiB) return [archive];
  return fs.readdirSync(dir).filter((f) => f.startsWith(stem + '.part') && f.endsWith('.rar')).sort().map((f) => path.join(dir, f));
}

// Calls a command through the page's bridge; answers {ok, value} or {ok: false, error}.
function bridgeCall(page, cmd, args) {
  return page.evaluate(([c, a]) => window.VNKApi.call(c, a).then(
    (value) => ({ ok: true, value }),
    (err) => ({ ok: false, error: typeof err === 'string' ? err : err && err.message })
  ), [cmd, args || {}]);
}

// Runs in the page before its scripts: wraps the preview backend's invoke so that a test can
// see every call (window.__vnkTest.calls), answer a command itself (answers[cmd]: a value, a
// function of the arguments, {reject: text}, or 'hold' to keep it pending in held[cmd] with
// its resolve and reject).
function mockHooks() {
  const t = { calls: [], answers: {}, held: {} };
  window.__vnkTest = t;
  let wrapped;
  Object.defineProperty(window, 'VNKMock', {
    configurable: true,
    get: () => wrapped,
    set: (real) => {
      wrapped = Object.freeze(Object.assign({}, real, {
        invoke(cmd, args) {
          t.calls.push([cmd, JSON.parse(JSON.stringify(args || {}))]);
          if (!(cmd in t.answers)) return real.invoke(cmd, args);
          const a = t.answers[cmd];
          if (a === 'hold') return new Promise((resolve, reject) => { t.held[cmd] = { resolve, reject }; });
          if (a && typeof a === 'object' && 'reject' in a) return Promise.reject(a.reject);
          return Promise.resolve(typeof a === 'function' ? a(args || {}) : JSON.parse(JSON.stringify(a)));
        }
      }));
    }
  });
}

// A preview page with the hooks above, loaded and ready. With `paused`, the page's clock is
// stopped once the page is ready: time then moves only by page.clock.runFor.
async function openPreview(fx, query, options) {
  const opts = Object.assign({}, options);
  const p = await previewPage(fx, query, opts.context);
  await p.page.addInitScript(mockHooks);
  if (opts.init) await p.page.addInitScript(opts.init);
  if (opts.paused) await (p.context.installClock ? p.context.installClock() : p.page.clock.install());
  await p.go();
  await waitReady(p.page);
  if (opts.paused) await pauseClock(p.page);
  return p;
}

// Stops the installed page clock: from then on time moves only by page.clock.runFor. The
// page's time keeps flowing until paused, and under load it may pass the mark meanwhile.
async function pauseClock(page) {
  for (let ahead = 50; ; ahead *= 4) {
    try {
      await page.clock.pauseAt(await page.evaluate((ms) => Date.now() + ms, ahead));
      return;
    } catch (err) {
      if (ahead > 10000 || !/past/.test(String(err && err.message))) throw err;
    }
  }
}

// The commands the page sent to the preview backend, in order, with their arguments.
function mockCalls(page, cmd) {
  return page.evaluate((c) => window.__vnkTest.calls.filter((x) => !c || x[0] === c), cmd);
}

// Screenshots of what the page shows now, at the window's usual size and at its smallest, in
// the light and the dark theme (the page follows the system's scheme); at the smallest size
// nothing may scroll sideways. Answers the sideways overflows found, by picture.
async function shootSizes(page, name) {
  const overflows = [];
  for (const [w, h] of [[1180, 760], [640, 420]]) {
    await page.setViewportSize({ width: w, height: h });
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      const file = `${name}-${w}x${h}-${scheme}.png`;
      await page.screenshot({ path: screenshotPath(file), animations: 'disabled' });
      const wide = await page.evaluate(() => ['#main-content', '#pack-modal-card', '#pack-modal-body']
        .map((s) => document.querySelector(s))
        .filter((n) => n && n.offsetParent !== null && n.scrollWidth > n.clientWidth + 1).map((n) => n.id)
        .concat(document.documentElement.scrollWidth > window.innerWidth ? ['page'] : []));
      if (w === 640 && wide.length) overflows.push(file + ': ' + wide.join(', '));
    }
  }
  await page.setViewportSize({ width: 1180, height: 760 });
  await page.emulateMedia({ colorScheme: 'light' });
  return overflows;
}

function screenshotPath(name) {
  const dir = path.join(RUNS_DIR, 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

module.exports = {
  ROOT, UI_DIR, PROGRAM, SITE_HOST,
  launchBrowser, startStaticServer, startProgram, stopChild, programEnv, waitReady, screenshotPath, freshAppData, useFixtures,
  previewPage, openPreview, pauseClock, tempFolder, mockCalls, fixtureMachine, useMachineProgram, makeRar, bridgeCall, shootSizes
};
