'use strict';
// The overlay window's page: its hint faces and its five-page panel in the preview, the
// shell's events and answers through a stand-in shell object, and the program's own hint
// after the demo career event.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, previewPage, startProgram } = require('../lib/harness');

const fx = useFixtures({ server: true });

async function overlayPage(query, init) {
  const p = await previewPage(fx, '', { viewport: { width: 900, height: 760 } });
  if (init) await p.page.addInitScript(init.fn, init.arg);
  await p.page.goto(fx.server.base + '/overlay.html' + query);
  return p;
}

// What the hint shows: mode, notice, the word and cap, and the text a reader sees.
function hintFace(page) {
  return page.evaluate(() => {
    const live = document.getElementById('ov-hint-live');
    const key = document.getElementById('ov-hint-key');
    return {
      mode: document.body.dataset.mode,
      notice: document.body.dataset.notice,
      nokey: live.dataset.nokey,
      word: document.getElementById('ov-hint-word').textContent,
      key: key.textContent,
      char: key.classList.contains('is-char'),
      shown: document.getElementById('ov-hint').getBoundingClientRect().height > 0,
      text: live.innerText.replace(/\s+/g, ' ').trim(),
      ready: getComputedStyle(live, '::after').content
    };
  });
}

test('the hint names the key, the pad combination or nothing, and the notice', async () => {
  const cases = [
    ['?mock=hint&keys=F8', { word: 'phím', key: 'F8', char: false, nokey: '0', text: 'Bấm phím F8 để mở lớp phủ', ready: 'none' }],
    ['?mock=hint&keys=View%20%2B%20Menu', { word: 'nút', key: 'View + Menu', char: false, text: 'Bấm nút View + Menu để mở lớp phủ' }],
    ['?mock=hint', { word: 'phím', key: '~', char: true, text: 'Bấm phím ~ để mở lớp phủ' }],
    ['?mock=hint&keys=', { nokey: '1', text: '', ready: '"Lớp phủ Vantora đã sẵn sàng"' }],
    ['?mock=notice&keys=', { notice: '1', nokey: '1', text: 'Chưa vào Career · vào Career để xem thống kê', ready: 'none' }],
    ['?mock=notice&keys=F8', { notice: '1', text: 'Chưa vào Career · vào Career để xem thống kê' }]
  ];
  const { context, page } = await overlayPage('');
  try {
    assert.deepEqual((({ mode, shown }) => ({ mode, shown }))(await hintFace(page)), { mode: 'hidden', shown: false });
    for (const [query, want] of cases) {
      await page.goto(fx.server.base + '/overlay.html' + query);
      const face = await hintFace(page);
      assert.equal(face.mode, 'hint', query);
      assert.equal(face.shown, true, query);
      for (const k of Object.keys(want)) assert.equal(face[k], want[k], `${query}: ${k}`);
      if (!('notice' in want)) assert.equal(face.notice, '0', query);
    }
  } finally {
    await context.close();
  }
});

function panelView(page) {
  return page.evaluate(() => {
    const body = document.getElementById('ov-body');
    const text = (n) => n.textContent;
    return {
      active: text(document.querySelector('.ov-tab.is-active')),
      tabs: [...document.querySelectorAll('.ov-tab')].map(text),
      meta: document.getElementById('ov-meta').innerText.replace(/\s+/g, ' ').trim(),
      title: [...body.querySelectorAll('.ov-title')].map((t) => [...t.children].map(text)),
      subheads: [...body.querySelectorAll('.ov-subhead')].map(text),
      tables: [...body.querySelectorAll('table')].map((t) => [...t.querySelectorAll('tbody tr')].map((r) =>
        [...r.cells].map((c) => c.querySelector('.ov-team') ? [...c.children].map(text).join(' | ')
          : c.innerText.replace(/\s+/g, ' ').trim()).concat(r.classList.contains('is-user') ? ['*'] : []))),
      gold: [...body.querySelectorAll('td.is-gold')].map(text),
      empty: [...body.querySelectorAll('.ov-empty')].map(text),
      fits: body.scrollHeight <= body.clientHeight + 1,
      foot: document.querySelector('.ov-foot').innerText.replace(/\s+/g, ' ').trim()
    };
  });
}

test('the preview panel: the sample snapshot on five pages, F9 turning them', async () => {
  const { context, page } = await overlayPage('?mock=panel');
  try {
    await page.waitForSelector('.ov-table');
    let v = await panelView(page);
    assert.deepEqual(v.tabs, ['Bảng xếp hạng', 'Vua phá lưới', 'Quả bóng vàng', 'Giày vàng', 'Đội của bạn']);
    assert.equal(v.active, 'Bảng xếp hạng');
    assert.equal(v.meta, 'Trực tiếp 09/12/2026 · Mùa 2026/27 Phượng Hoàng');
    assert.deepEqual(v.title, [['Giải Vô địch Mẫu', 'Đã đá 30/380 trận']]);
    assert.equal(v.tables[0].length, 20);
    assert.deepEqual(v.tables[0][0], ['1', 'Sao Biển', '3', '3', '0', '0', '+7', '9']);
    assert.deepEqual(v.tables[0][2], ['3', 'Phượng Hoàng', '3', '3', '0', '0', '+5', '9', '*']);
    assert.deepEqual(v.tables[0].slice(7, 9).map((r) => r[6]), ['0', '-1']);
    assert.ok(v.fits, 'twenty clubs and the header fit without scrolling');
    assert.match(v.foot, /^F9 trang sau Cập nhật \d\d:\d\d$/);

    await page.keyboard.press('F9');
    v = await panelView(page);
    assert.equal(v.active, 'Vua phá lưới');
    assert.deepEqual(v.title, [['Vua phá lưới', 'Giải Vô địch Mẫu']]);
    assert.deepEqual(v.subheads, ['Kiến tạo']);
    assert.deepEqual(v.tables.map((t) => t.length), [5, 2]);
    assert.deepEqual(v.tables[0][0], ['1', 'Lê Văn An | Phượng Hoàng', '3', '5', '*']);
    assert.deepEqual(v.gold, ['1', '1']);

    await page.keyboard.press('F9');
    v = await panelView(page);
    assert.deepEqual(v.title, [['Quả bóng vàng', 'tạm tính theo mùa này']]);
    assert.deepEqual(v.subheads, ['Golden Boy (dưới 21 tuổi)']);
    assert.deepEqual(v.tables[0][0], ['1', 'Lê Văn An | Phượng Hoàng', '3', '5', '1', '8,10', '83,7', '*']);
    assert.deepEqual(v.tables[0][3].slice(5), ['7,10', '60,4']);

    await page.keyboard.press('F9');
    v = await panelView(page);
    assert.deepEqual(v.title, [['Giày vàng châu Âu', 'bàn VĐQG × hệ số UEFA']]);
    assert.deepEqual(v.tables[0][1], ['2', 'Lê Văn An | Phượng Hoàng', '5', '×2', '10', '*']);

    await page.keyboard.press('F9');
    v = await panelView(page);
    assert.deepEqual(v.title, [['Phượng Hoàng', 'trận chính thức mùa này']]);
    assert.deepEqual(v.tables[0][4], ['GK', 'Tạ Minh Sơn', '2', '0', '0', '0', '–']);

    await page.keyboard.press('F9');
    assert.equal((await panelView(page)).active, 'Bảng xếp hạng');
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
  }
});

test('the preview panel: a snapshot without league, scorers, shoe or squad', async () => {
  const edge = {
    live: false, date: '09.12.2026', season: '2026/27', team: '',
    league: null, scorers: [], assists: [], golden_shoe: 'none', my_team: [],
    ballon: [{ rank: 2, name: 'A', team: 'T', app: 3, goals: 1, assists: 0, avg_rating: null, points: 5, is_user: false }],
    kopa: [1, 2, 3, 4, 5].map((i) => ({ rank: i, name: 'K' + i, team: 'T', app: 1, goals: 0, assists: 0, avg_rating: 6.5, points: i, is_user: false }))
  };
  const fn = (snap) => Object.defineProperty(window, 'VNKOverlayMock', { get: () => snap, set: () => {}, configurable: true });
  const { context, page } = await overlayPage('?mock=panel', { fn, arg: edge });
  try {
    await page.waitForSelector('.ov-empty:not(:empty)');
    const pages = [];
    for (let i = 0; i < 5; i++) {
      await page.waitForFunction(() => !document.getElementById('ov-updated').textContent.startsWith('Đang'));
      pages.push(await panelView(page));
      await page.keyboard.press('F9');
    }
    assert.equal(pages[0].meta, '· Mùa 2026/27');
    assert.deepEqual([pages[0].title, pages[0].empty], [[], ['Chưa có bảng xếp hạng giải của bạn.']]);
    assert.deepEqual([pages[1].title, pages[1].empty, pages[1].subheads],
      [[['Vua phá lưới', 'Giải của bạn']], ['Chưa có bàn thắng nào.'], []]);
    assert.deepEqual(pages[2].tables.map((t) => t.length), [1, 3]);
    assert.deepEqual(pages[2].tables[0][0].slice(5), ['–', '5']);
    assert.deepEqual(pages[2].gold, ['1']);  // rank 2 is no gold; Golden Boy's rank 1 is
    assert.deepEqual([pages[3].title, pages[3].empty],
      [[['Giày vàng châu Âu', 'bàn VĐQG × hệ số UEFA']], ['Chưa có bàn thắng ở các giải VĐQG châu Âu.']]);
    assert.deepEqual([pages[4].title, pages[4].empty], [[], ['Đội bạn chưa đá trận chính thức nào mùa này.']]);
  } finally {
    await context.close();
  }
});

test('within the program: the shell sets the face, live changes load the panel, hidden hides it', async () => {
  const stand = () => {
    window.__handlers = {};
    window.__calls = [];
    window.__snap = null;
    window.__VNK_SHELL__ = {
      invoke: (cmd) => {
        window.__calls.push(cmd);
        if (cmd === 'overlay_state') return Promise.resolve({ keys: 'Phím ~', mode: 'hint', notice: false });
        if (cmd === 'overlay_snapshot') return window.__snap ? Promise.resolve(window.__snap) : Promise.reject('Chưa có save Career.');
        return Promise.reject('?');
      },
      listen: (name, cb) => { (window.__handlers[name] = window.__handlers[name] || []).push(cb); return Promise.resolve(() => {}); }
    };
    window.__emit = (name, payload) => (window.__handlers[name] || []).forEach((cb) => cb({ event: name, payload }));
  };
  const { context, page } = await overlayPage('?mock=panel', { fn: stand });
  try {
    await page.waitForFunction(() => document.body.dataset.mode === 'hint');
    let face = await hintFace(page);
    assert.deepEqual([face.word, face.key, face.char, face.text], ['phím', 'Phím ~', false, 'Bấm phím Phím ~ để mở lớp phủ']);

    // A payload without keys keeps the label; entering the panel loads nothing by itself.
    await page.evaluate(() => window.__emit('overlay-mode', { mode: 'panel', notice: false }));
    face = await hintFace(page);
    assert.deepEqual([face.mode, face.key], ['panel', 'Phím ~']);
    assert.deepEqual(await page.evaluate(() => window.__calls), ['overlay_state']);
    assert.deepEqual((await panelView(page)).empty, ['Đang đọc số liệu Career…']);

    await page.evaluate(() => window.__emit('career-live-changed', { live: true }));
    await page.waitForFunction(() => document.getElementById('ov-body').textContent === 'Chưa có save Career.');

    await page.evaluate(() => {
      window.__snap = { live: true, date: '2026-08-01', season: '2026/27', team: 'X', league: { name: 'L', played: 1, total: 2, rows: [] },
        scorers: [], assists: [], ballon: [], kopa: [], golden_shoe: [], my_team: [] };
      window.__emit('career-live-changed', { live: true });
    });
    await page.waitForFunction(() => document.querySelector('.ov-title'));
    assert.equal((await panelView(page)).meta, 'Trực tiếp 01/08/2026 · Mùa 2026/27 X');

    // A failed load keeps the snapshot on screen; outside the panel live changes load nothing.
    await page.evaluate(() => { window.__snap = null; window.__emit('career-live-changed', { live: true }); });
    await page.waitForFunction(() => window.__calls.length === 4);
    assert.deepEqual((await panelView(page)).title, [['L', 'Đã đá 1/2 trận']]);
    await page.evaluate(() => window.__emit('overlay-mode', { mode: 'hidden', notice: false, keys: 'F8' }));
    await page.evaluate(() => window.__emit('career-live-changed', { live: true }));
    face = await hintFace(page);
    assert.deepEqual([face.mode, face.key, face.shown], ['hidden', 'F8', false]);
    assert.equal(await page.evaluate(() => window.__calls.length), 4);
    assert.equal(await page.evaluate(() => document.getElementById('ov-panel').getBoundingClientRect().height), 0);
  } finally {
    await context.close();
  }
});

test('the program shows the hint with its key after the demo career event', async () => {
  // The hint shows from 3 s to 11 s after the start: the browser's page is ready before the
  // program starts, so a slow machine's context start cannot make it come too late.
  const context = await fx.browser.newContext({ viewport: { width: 400, height: 64 } });
  const page = await context.newPage();
  const program = await startProgram({}, ['--thu-lop-phu']);
  try {
    const url = new URL(program.address);
    url.pathname = '/overlay.html';
    url.searchParams.set('window', 'overlay');
    await page.goto(url.href);
    await page.waitForFunction(() => document.body.dataset.mode === 'hint', null, { timeout: 20000 });
    const face = await hintFace(page);
    assert.deepEqual([face.notice, face.word, face.key, face.shown], ['0', 'phím', 'Phím ~', true]);
  } finally {
    await context.close();
    await program.stop();
  }
});
