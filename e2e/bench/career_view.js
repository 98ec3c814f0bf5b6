'use strict';
// Browser benchmark of the career view, run by scripts/bench (not a test): the Release
// program on its loopback host over the real-scale synthetic career (two saves of it), in
// headless Chromium.
//   save to paint: from the user's choice of the other save in the list (the select's change
//     event) to the second animation frame after the career body shows its analysis: the
//     command's call, its answer's transfer and parse, and the view's build (median of 5
//     choices). Floor, timed in turns with it: the same browser's own fetch of the same answer
//     bytes (with the same content encoding) from a bare local server, in a page of its own,
//     their parse, then two animation frames. Left out of the floor: the reading of the save and every step
//     of the view;
//   index build: the page builds the search index in idle callbacks after the first paint; the
//     longest callback and their sum (medians of the 5 choices); floor: the longest of 20 empty
//     idle callbacks of the same page;
//   search as you type: 30 keystrokes of a name and club, then of a club name alone (which
//     every player's key holds), each from the input event to the drawn list with layout forced
//     (median and worst; the first query, the second keystroke, also apart); floor: the same
//     input event and forced layout on a bare input of the page.
// Targets: every keystroke under 16 ms.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { execFileSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..', '..');
process.env.VNK_PROGRAM = process.env.VNK_PROGRAM || path.join(ROOT, 'build', 'bench', 'app', 'vantora');
const WRITER = path.join(ROOT, 'build', 'bench', 'bench', 'vnk_career_saves');
const { launchBrowser, startProgram } = require('../lib/harness');

// Wraps the shell's invoke so that the analyze_save answer is stamped when it arrives.
function stampAnswers() {
  let wrapped;
  Object.defineProperty(window, '__VNK_SHELL__', {
    configurable: true,
    get: () => wrapped,
    set: (real) => {
      wrapped = Object.freeze(Object.assign({}, real, {
        invoke(cmd, args) {
          const p = real.invoke(cmd, args);
          if (cmd === 'analyze_save') {
            p.then((v) => {
              window.__answerAt = performance.now();
              window.__answer = v;
              setTimeout(() => { window.__answerSize = JSON.stringify(v).length; }, 1000);
            }, () => {});
          }
          return p;
        }
      }));
    }
  });
  // Times every idle callback of the page.
  const idle = window.requestIdleCallback.bind(window);
  window.__slices = [];
  window.__idlePending = 0;
  window.requestIdleCallback = (f, o) => {
    window.__idlePending++;
    return idle((d) => {
      const t0 = performance.now();
      try { f(d); } finally { window.__slices.push(performance.now() - t0); window.__idlePending--; }
    }, o);
  };
  // The user's choice of a save starts the clock.
  document.addEventListener('change', (e) => {
    if (!e.target || e.target.id !== 'save-select') return;
    window.__chosenAt = performance.now();
    window.__answerAt = window.__shownAt = window.__paintAt = 0;
    window.__slices = [];
  }, true);
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      if (window.__shownAt || !window.__answerAt || !document.getElementById('career-tabpanel')) return;
      window.__shownAt = performance.now();
      requestAnimationFrame(() => requestAnimationFrame(() => { window.__paintAt = performance.now(); }));
    }).observe(document.getElementById('career-body'), { childList: true, subtree: true });
  });
}

const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => x.toFixed(1) + ' ms';

// The analyze_save answer's bytes as the program sends them to a browser: its body and its
// content encoding.
function rawAnswer(program, savePath) {
  return new Promise((resolve, reject) => {
    const body = JSON.stringify({ path: savePath });
    const req = http.request(program.origin + '/ipc/analyze_save', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Vantora-Token': program.token,
                 'Accept-Encoding': 'gzip, deflate, br, zstd', 'Content-Length': Buffer.byteLength(body) }
    }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => res.statusCode === 200
        ? resolve({ bytes: Buffer.concat(parts), encoding: res.headers['content-encoding'] })
        : reject(new Error('analyze_save answered ' + res.statusCode)));
    });
    req.on('error', reject);
    req.end(body);
  });
}

// A bare local server of those bytes, and of an empty page to fetch them from (the program's
// page may fetch from its own host only).
function bareServer(answer) {
  const server = http.createServer((req, res) => {
    if (req.url !== '/answer') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!doctype html><title>floor</title>');
      return;
    }
    const headers = { 'Content-Type': 'application/json', 'Content-Length': answer.bytes.length,
                      'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' };
    if (answer.encoding) headers['Content-Encoding'] = answer.encoding;
    res.writeHead(200, headers);
    res.end(answer.bytes);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function main() {
  const local = fs.mkdtempSync(path.join(os.tmpdir(), 'vnk-career-bench-'));
  const payload = execFileSync(WRITER, [local]).toString().trim();
  const program = await startProgram({ LOCALAPPDATA: local });
  const browser = await launchBrowser();
  let server = null;
  try {
    const page = await browser.newPage({ viewport: { width: 1180, height: 760 } });
    await page.addInitScript(stampAnswers);
    await page.goto(program.address.replace('/#', '/?tab=career#'));
    await page.waitForFunction(() => window.__paintAt && window.__answerSize && !window.__idlePending, null, { timeout: 120000, polling: 100 });
    const saves = await page.evaluate(() => Array.from(document.querySelectorAll('#save-select option')).map((o) => o.value));
    if (saves.length < 2) throw new Error('the career view lists ' + saves.length + ' saves, not two');
    const answer = await rawAnswer(program, saves[0]);
    server = await bareServer(answer);
    const bareOrigin = `http://127.0.0.1:${server.address().port}`;
    const bareUrl = bareOrigin + '/answer';
    const barePage = await browser.newPage({ viewport: { width: 1180, height: 760 } });
    await barePage.goto(bareOrigin + '/');
    const bareFetch = (url) => new Promise((resolve, reject) => {
      const t0 = performance.now();
      fetch(url, { cache: 'no-store' }).then((r) => r.text()).then((text) => {
        if (!JSON.parse(text)) throw new Error('empty');
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - t0)));
      }).catch(reject);
    });
    await barePage.evaluate(bareFetch, bareUrl);  // warm-up
    const paints = [], answered = [], floors = [], shown = [], slices = [], builds = [];
    let size = 0;
    for (let i = 0; i < 5; i++) {
      const current = await page.evaluate(() => document.getElementById('save-select').value);
      await page.selectOption('#save-select', saves.find((s) => s !== current));
      await page.waitForFunction(() => window.__paintAt && window.__answerSize && window.__slices.length && !window.__idlePending, null, { timeout: 120000, polling: 100 });
      const r = await page.evaluate(() => ({
        paint: window.__paintAt - window.__chosenAt, answered: window.__answerAt - window.__chosenAt,
        shown: window.__shownAt - window.__answerAt, size: window.__answerSize, slices: window.__slices }));
      paints.push(r.paint);
      answered.push(r.answered);
      shown.push(r.shown);
      slices.push(Math.max(...r.slices));
      builds.push(r.slices.reduce((x, y) => x + y, 0));
      floors.push(await barePage.evaluate(bareFetch, bareUrl));
      size = r.size;
    }
    // A name of the answer on screen (asking again would leave a second answer to collect while typing).
    const pick = await page.evaluate(() => {
      const stats = window.__answer.career.player_stats;
      const r = stats.find((x) => x.name && x.name.length > 8) || stats[0];
      return { name: r.name, team: r.team };
    });
    const name = pick.name + ' ' + pick.team;
    const idleFloor = await page.evaluate(async () => {
      const from = window.__slices.length;
      for (let i = 0; i < 20; i++) await new Promise((r) => window.requestIdleCallback(r));
      return Math.max(...window.__slices.slice(from));
    });
    const query = (name + ' ' + name).slice(0, 30);
    const clubQuery = [pick.team, pick.team, pick.team].join(' ').slice(0, 30);
    const keys = await page.evaluate(async (queries) => {
      const input = document.getElementById('career-search');
      const list = document.getElementById('career-search-list');
      const bare = document.createElement('input');
      document.body.appendChild(bare);
      const times = [], floor = [];
      let t0 = 0;
      document.addEventListener('input', () => { t0 = performance.now(); }, true);
      input.addEventListener('input', () => { void list.offsetHeight; times.push(performance.now() - t0); });
      bare.addEventListener('input', () => { void document.body.offsetHeight; floor.push(performance.now() - t0); });
      input.focus();
      const runs = [];
      for (const q of queries) {
        input.value = '';
        bare.value = '';
        const from = times.length + 1;
        for (const ch of q) {
          input.value += ch;
          input.dispatchEvent(new Event('input', { bubbles: true }));
          bare.value += ch;
          bare.dispatchEvent(new Event('input', { bubbles: true }));
          await new Promise((r) => requestAnimationFrame(r));
        }
        // The first keystroke of each query searches nothing (one letter).
        runs.push(times.slice(from));
      }
      return { runs, floor };
    }, [query, clubQuery]);
    const first = keys.runs[0][0];
    const all = keys.runs.flat();
    const paintMed = median(paints), keyMed = median(all), keyWorst = Math.max(...all), floorKey = median(keys.floor);
    console.log(`career view, ${payload} bytes of save payload, answer ${(size / 1048576).toFixed(2)} MiB of JSON`);
    console.log(`save to paint (choice of a save to the career view painted): median ${ms(paintMed)} of ${paints.map(ms).join(', ')}; the answer in the page after ${ms(median(answered))}, the body built ${ms(median(shown))} later`);
    console.log(`floor (fetch of the same ${(answer.bytes.length / 1048576).toFixed(2)} MiB answer, ${answer.encoding || 'not compressed'}, from a bare server, its parse, two frames): median ${ms(median(floors))} of ${floors.map(ms).join(', ')}; ratio ${(paintMed / median(floors)).toFixed(1)}`);
    console.log(`search index built in idle callbacks after the first paint: longest ${ms(median(slices))} (of ${slices.map(ms).join(', ')}), in all ${ms(median(builds))}; floor ${ms(idleFloor)}; ratio ${(median(slices) / Math.max(idleFloor, 0.01)).toFixed(1)}`);
    console.log(`first query (second keystroke): ${ms(first)}`);
    console.log(`search as you type (${all.length} keystrokes of "${query}" and "${clubQuery}"): median ${ms(keyMed)}, worst ${ms(keyWorst)} (name ${ms(Math.max(...keys.runs[0]))}, club ${ms(Math.max(...keys.runs[1]))}); floor ${ms(floorKey)}; ratio ${(keyMed / Math.max(floorKey, 0.01)).toFixed(1)}; target < 16 ms: ${keyWorst < 16 ? 'met' : 'MISSED'}`);
  } finally {
    await browser.close();
    if (server) server.close();
    await program.stop();
    fs.rmSync(local, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
