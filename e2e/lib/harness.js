'use strict';
// Shared pieces of the browser tests: Debian's Chromium driven by playwright-core, a plain
// static server for the interface with the preview backend, and the built program on its
// loopback host.

const { chromium } = require('playwright-core');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..', '..');
const UI_DIR = path.join(ROOT, 'ui');
const PROGRAM = process.env.VNK_PROGRAM || path.join(ROOT, 'build', 'test', 'app', 'vantora');
const RUNS_DIR = path.join(ROOT, 'e2e', '.runs');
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

// Serves ui/ as the build embeds it (the build's values put in place of their @NAME@ marks).
function startStaticServer() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let rel = decodeURIComponent(url.pathname);
    if (rel === '/' || rel === '') rel = '/index.html';
    const file = path.join(UI_DIR, path.normalize(rel));
    if (!file.startsWith(UI_DIR + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const ext = path.extname(file);
    let body = fs.readFileSync(file);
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

function freshAppData() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'vnk-e2e-'));
}

function programEnv(extra) {
  return Object.assign({}, process.env, {
    LOCALAPPDATA: freshAppData(),
    ASAN_OPTIONS: 'detect_leaks=0',
    VNK_REGISTRY_FILE: ''
  }, extra || {});
}

// Starts the program on its loopback host; resolves with the announced address.
function startProgram(extraEnv) {
  return new Promise((resolve, reject) => {
    const child = spawn(PROGRAM, [], {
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
      const m = /^(http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))$/m.exec(out);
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
  await page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
}

// Registers the file's set-up: one browser, and the static server and the program when
// asked for. The returned record is filled before the first test runs.
function useFixtures(options) {
  const { before, after } = require('node:test');
  const fx = {};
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

function screenshotPath(name) {
  const dir = path.join(RUNS_DIR, 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

module.exports = {
  ROOT, UI_DIR, PROGRAM, SITE_HOST,
  launchBrowser, startStaticServer, startProgram, stopChild, programEnv, waitReady, screenshotPath, freshAppData, useFixtures
};
