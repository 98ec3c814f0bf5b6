'use strict';
// The program in its desktop host (GTK window with WebKitGTK) under a virtual display: the
// main window loads index.html from the app origin and its page's commands are answered.
// The host's command log (VNK_COMMAND_LOG) shows both; the page's console (VNK_WEB_CONSOLE)
// shows no error, none of the policy's refusals among them.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { PROGRAM, programEnv, tempFolder } = require('../lib/harness');

function waitFor(check, timeoutMs) {
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    const tick = () => {
      const v = check();
      if (v) { resolve(v); return; }
      if (Date.now() - t0 > timeoutMs) { reject(new Error('timed out')); return; }
      setTimeout(tick, 100);
    };
    tick();
  });
}

// Starts the program in its desktop host under a virtual display; resolves with its command
// log's entries once the main window has loaded the page and answered it, and its console.
// `overHttp` is set when the web toolkit did not get the display and the program served over
// HTTP instead.
async function runDesktop() {
  const log = path.join(tempFolder('vnk-desktop-'), 'commands.log');
  const env = programEnv({
    VNK_SHELL: 'gtk',
    VNK_COMMAND_LOG: log,
    VNK_WEB_CONSOLE: '1',
    // Root in a container: the web engine's own sandbox cannot start here.
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
    UBSAN_OPTIONS: 'suppressions=' + path.join(__dirname, '..', 'ubsan.supp')
  });
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1366x768x24', PROGRAM], {
    env, detached: true, stdio: ['ignore', 'pipe', 'pipe']
  });
  let console = '';
  child.stdout.on('data', (d) => { console += d.toString(); });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d.toString(); });
  let exited = null;
  child.on('exit', (code) => { exited = code; });
  try {
    const lines = await waitFor(() => {
      if (exited !== null) throw new Error(`the program ended with ${exited}\n${stderr}`);
      if (/^http:\/\//m.test(console)) return { overHttp: true };
      const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
      const entries = text.split('\n').filter(Boolean).map((l) => l.split('\t'));
      const loaded = entries.some((e) => e[0] === 'main' && e[1] === 'loaded' && e[2] === 'vnkapp://localhost/index.html');
      const answered = entries.some((e) => e[0] === 'main' && e[1] === 'get_settings' && e[2] === 'ok');
      return loaded && answered ? entries : null;
    }, 60000).catch((e) => { throw new Error(e.message + '\n' + stderr); });
    if (lines.overHttp) return lines;
    await new Promise((r) => setTimeout(r, 500));
    return { lines, console };
  } finally {
    try { process.kill(-child.pid, 'SIGTERM'); } catch (e) { /* already gone */ }
  }
}

test('the desktop window loads the page and answers its commands', { timeout: 150000 }, async () => {
  // Now and then the web toolkit does not get the virtual display at once: started once more.
  let run = await runDesktop();
  if (run.overHttp) run = await runDesktop();
  assert.ok(!run.overHttp, 'the program served over HTTP twice: no display for the web toolkit');
  assert.ok(run.lines.length >= 2);
  assert.deepEqual(run.console.split('\n').filter((l) => /CONSOLE .*ERROR/.test(l)), []);
});
