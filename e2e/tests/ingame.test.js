'use strict';
// The in-game panel (the main page with embed=ingame) in the preview: its top bar, Escape,
// and the gamepad navigator on a stand-in Gamepad API with the page clock stopped.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, openPreview, mockCalls } = require('../lib/harness');

const fx = useFixtures({ server: true });
const QUERY = '?embed=ingame&tab=career&theme=dark';

// navigator.getGamepads answers one standard pad from window.__pad ({down: [indices], axes}),
// none while it is null; focus changes are counted in window.__moves.
function padStandIn() {
  window.__pad = null;
  window.__moves = 0;
  document.addEventListener('focusin', () => { window.__moves += 1; });
  navigator.getGamepads = () => {
    const p = window.__pad;
    if (!p) return [null, null, null, null];
    const buttons = Array.from({ length: 17 }, (_, i) => ({ pressed: p.down.includes(i), value: p.down.includes(i) ? 1 : 0 }));
    return [{ connected: true, buttons, axes: p.axes || [0, 0, 0, 0] }, null, null, null];
  };
}

function bar(page) {
  return page.evaluate(() => ({
    first: document.body.firstElementChild.id,
    brand: document.querySelector('.ingame-brand').innerText.replace(/\s+/g, ' ').trim(),
    back: document.querySelector('#ingame-back > span').textContent,
    keys: [...document.querySelectorAll('#ingame-keys kbd')].map((k) => k.textContent),
    help: document.getElementById('ingame-pad-help').hidden,
    helpText: document.getElementById('ingame-pad-help').textContent,
    sidebar: getComputedStyle(document.getElementById('sidebar')).display,
    search: !!document.querySelector('#ingame-search-host #career-search')
  }));
}

async function runUntil(page, fn) {
  for (let i = 0; i < 100 && !(await page.evaluate(fn)); i++) await page.clock.runFor(100);
  assert.ok(await page.evaluate(fn), String(fn));
}

test('the top bar, Escape back to the game, and Escape left to the dialog and lists', async () => {
  const { context, page } = await openPreview(fx, QUERY);
  try {
    await page.waitForSelector('#ingame-search-host #career-search');
    const b = await bar(page);
    assert.deepEqual(b, {
      first: 'ingame-bar', brand: 'VANTORA Thống kê Career Mode', back: 'Quay lại game', keys: ['Phím ~', 'Esc'],
      help: true, helpText: 'LB / RBđổi mụcAchọnBquay lạiYtìm kiếmCần phảicuộn', sidebar: 'none', search: true
    });
    await page.evaluate(() => document.querySelector('.career-tab').focus());
    await page.keyboard.press('Escape');
    assert.equal((await mockCalls(page, 'overlay_close')).length, 1);
    await page.click('#ingame-back');
    assert.equal((await mockCalls(page, 'overlay_close')).length, 2);

    // Escape in the search box stays there; on a drop-down list or with the dialog open it
    // does not close the panel.
    await page.focus('#career-search');
    await page.keyboard.press('Escape');
    await page.evaluate(() => {
      const list = document.createElement('select');
      list.id = 'test-list';
      list.appendChild(new Option('một'));
      document.getElementById('career-body').appendChild(list);
    });
    await page.focus('#test-list');
    await page.keyboard.press('Escape');
    await page.evaluate(() => document.getElementById('player-dialog').showModal());
    await page.keyboard.press('Escape');
    assert.equal((await mockCalls(page, 'overlay_close')).length, 2);
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
  }
});

test('the pad navigator: armed after release on each showing, 380/110 ms repeats, tabs wrap, B closes on release', async () => {
  const { context, page } = await openPreview(fx, QUERY, { init: padStandIn, paused: true });
  try {
    await runUntil(page, () => !!document.querySelector('.career-tab[aria-selected="true"]'));
    const set = (down, axes) => page.evaluate(([d, a]) => { window.__pad = { down: d, axes: a }; }, [down, axes]);
    const moves = () => page.evaluate(() => window.__moves);

    // A showing with View + Menu held: A pressed meanwhile is not taken; the saves are read again.
    const lists = (await mockCalls(page, 'list_saves')).length;
    await set([8, 9, 0]);
    await page.evaluate(() => window.VNKMock.emit('ingame-shown', {}));
    await page.clock.runFor(1000);
    assert.equal((await mockCalls(page, 'list_saves')).length, lists + 1);
    assert.deepEqual((await bar(page)).keys, ['B']);
    assert.equal((await bar(page)).help, false);
    assert.equal(await moves(), 0);
    await set([]);
    await page.clock.runFor(40);

    // Down held: one move, another at 380 ms, then every 110 ms.
    await set([13]);
    await page.clock.runFor(20);
    assert.equal(await moves(), 1);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-selected')), 'true');
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains('is-pad')));
    await page.clock.runFor(360);
    assert.equal(await moves(), 1);
    await page.clock.runFor(20);
    assert.equal(await moves(), 2);
    await page.clock.runFor(100);
    assert.equal(await moves(), 2);
    await page.clock.runFor(20);
    assert.equal(await moves(), 3);
    await set([]);
    await page.clock.runFor(40);

    // LB from the first tab of the order wraps to the last, RB back to the first.
    const order = await page.evaluate(() => [...document.querySelectorAll('.career-tab')].map((t) => t.id));
    await page.evaluate((id) => document.getElementById(id).click(), order[0]);
    const selected = () => page.evaluate(() => [document.querySelector('.career-tab[aria-selected="true"]').id, document.activeElement.id]);
    await set([4]);
    await page.clock.runFor(20);
    const last = await selected();
    assert.notEqual(last[0], order[0]);
    assert.equal(last[1], last[0]);
    await set([]);
    await page.clock.runFor(20);
    await set([5]);
    await page.clock.runFor(20);
    assert.deepEqual(await selected(), [order[0], order[0]]);
    await set([]);
    await page.clock.runFor(20);

    // B with X held: the panel closes only once every button is up.
    await set([1, 2]);
    await page.clock.runFor(40);
    await set([2]);
    await page.clock.runFor(40);
    assert.equal((await mockCalls(page, 'overlay_close')).length, 0);
    await set([]);
    await page.clock.runFor(20);
    assert.equal((await mockCalls(page, 'overlay_close')).length, 1);

    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
  }
});
