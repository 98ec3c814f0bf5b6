'use strict';
// The program's two watchers as the page hears them: the fake_game fixture started as
// "fc27.exe" stands in for the running game, and a career save is written into the game's
// settings folder.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { spawn } = require('node:child_process');
const { ROOT, launchBrowser, startProgram, freshAppData, waitReady, tempFolder } = require('../lib/harness');

const FAKE_GAME = process.env.VNK_FAKE_GAME || path.join(ROOT, 'build', 'test', 'tests', 'support', 'fake_game');
// One period of the live watcher (4 s) and of the save watcher's two looks, with room for a
// loaded machine.
const WAIT_MS = 12000;

// The fixture, copied into a folder of its own as fc27.exe so that the process list and the
// memory maps name the game; `command` answers once the fixture has said "ok".
async function startGame() {
  const dir = tempFolder('vnk-e2e-game-');
  const exe = path.join(dir, 'fc27.exe');
  fs.copyFileSync(FAKE_GAME, exe);
  fs.chmodSync(exe, 0o755);
  const child = spawn(exe, [], { stdio: ['pipe', 'pipe', 'inherit'], env: Object.assign({}, process.env, { ASAN_OPTIONS: 'detect_leaks=0' }) });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (l) => { const w = waiting.shift(); if (w) w(l); });
  const next = () => new Promise((resolve) => waiting.push(resolve));
  assert.equal(await next(), 'ready');
  return {
    child,
    command: async (c) => { child.stdin.write(c + '\n'); assert.equal(await next(), 'ok'); },
    exit: () => new Promise((resolve) => { child.once('exit', resolve); child.stdin.write('exit\n'); })
  };
}

const cleanups = [];
after(async () => { for (const c of cleanups.reverse()) await c(); });

test('the page hears the live career come, change and go, and a new career save', async () => {
  const appData = freshAppData();
  const settings = path.join(appData, 'EA SPORTS FC 27', 'settings');
  fs.mkdirSync(settings, { recursive: true });
  // A save already there is taken as known.
  const known = path.join(settings, 'CmMgrC01');
  fs.writeFileSync(known, 'old');
  const hourAgo = new Date(Date.now() - 3600 * 1000);
  fs.utimesSync(known, hourAgo, hourAgo);

  const program = await startProgram({ LOCALAPPDATA: appData });
  cleanups.push(() => program.stop());
  const browser = await launchBrowser();
  cleanups.push(() => browser.close());
  const page = await browser.newPage();
  await page.goto(program.address);
  await waitReady(page);
  await page.evaluate(() => {
    window.__heard = [];
    for (const name of ['career-live-changed', 'save-changed']) {
      window.__VNK_SHELL__.listen(name, (e) => window.__heard.push({ name, payload: e.payload }));
    }
  });
  const heard = (name) => page.evaluate((n) => window.__heard.filter((e) => e.name === n).map((e) => e.payload), name);
  const waitFor = (name, count) => page.waitForFunction(
    ([n, c]) => window.__heard.filter((e) => e.name === n).length >= c, [name, count], { timeout: WAIT_MS });

  const game = await startGame();
  cleanups.push(() => { if (game.child.exitCode === null) game.child.kill('SIGKILL'); });
  const live = { date: '2026-08-01', live: true };
  await waitFor('career-live-changed', 1);
  assert.deepEqual(await heard('career-live-changed'), [live]);

  // The save watcher has looked at least once by now: a new save is reported after two looks.
  const fresh = path.join(settings, 'CmMgrC02');
  fs.writeFileSync(fresh, 'new career save');

  await game.command('goal');
  await waitFor('career-live-changed', 2);
  await game.exit();
  await waitFor('career-live-changed', 3);
  await waitFor('save-changed', 1);
  // One more look of each watcher: nothing further.
  await new Promise((resolve) => setTimeout(resolve, 4500));
  assert.deepEqual(await heard('career-live-changed'), [live, live, { live: false }]);
  assert.deepEqual(await heard('save-changed'), [{ path: fresh }]);
});
