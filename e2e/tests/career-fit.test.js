'use strict';
// The career view at the window's usual size (1180 × 760) and at its smallest (640 × 420): the
// tab bar, the first screen, the save selector's text, whole names in the search list, and rows
// that open a card reached with the keyboard; in a plain browser with the preview backend.

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, openPreview, shootSizes } = require('../lib/harness');

const fx = useFixtures({ server: true });
const SMALL = { context: { viewport: { width: 640, height: 420 } } };

// The tab bar's overflow and the tabs that stand even partly outside it.
const tabBar = (page) => page.$eval('.career-tabs', (bar) => {
  const box = bar.getBoundingClientRect();
  return { overflow: bar.scrollWidth - bar.clientWidth,
    outside: [...bar.children].filter((t) => { const r = t.getBoundingClientRect(); return r.left < box.left || r.right > box.right + 0.5; }).map((t) => t.id) };
});

// The main area is not scrolled and at least 40 px of the panel's first content are on screen.
async function assertFirstScreen(page, what) {
  const first = await page.evaluate(() => {
    const content = document.getElementById('career-tabpanel').firstElementChild;
    return { scrolled: document.getElementById('main-content').scrollTop, visible: Math.round(innerHeight - content.getBoundingClientRect().top) };
  });
  assert.equal(first.scrolled, 0, what);
  assert.ok(first.visible >= 40, `${what}: ${first.visible} px of the panel's content on the first screen`);
}

describe('career view sizes and keys', { concurrency: 4 }, () => {
  test('the tab bar fits the window at 1180 × 760, in both scopes and for an answer without career data', async () => {
    const cases = [['?tab=career', 'overview'], ['?tab=career&subtab=standings', 'standings'], ['?tab=career&career=empty&club=none', 'standings']];
    for (const [query, tab] of cases) {
      const { context, page } = await openPreview(fx, query);
      await page.waitForSelector(`#career-tabpanel[aria-labelledby="subtab-${tab}"]`);
      assert.deepEqual(await tabBar(page), { overflow: 0, outside: [] }, query);
      await context.close();
    }
  });

  test('at 640 × 420 every tab is on screen and the first screen shows the panel\'s content', async () => {
    for (const tab of ['overview', 'standings', 'scorers', 'top_players', 'history']) {
      const { context, page } = await openPreview(fx, '?tab=career&subtab=' + tab, SMALL);
      await page.waitForSelector(`#career-tabpanel[aria-labelledby="subtab-${tab}"]`);
      assert.deepEqual(await tabBar(page), { overflow: 0, outside: [] }, tab);
      await assertFirstScreen(page, tab);
      if (tab === 'scorers') {
        // A quiet refresh adds its time to the date line.
        await page.evaluate(() => window.VNKMock.emit('save-changed', { path: document.getElementById('save-select').value }));
        await page.waitForSelector('.career-auto');
        await assertFirstScreen(page, tab + ' after a refresh');
      }
      if (tab === 'overview' || tab === 'scorers') assert.deepEqual(await shootSizes(page, 'career-fit-' + tab), []);
      await context.close();
    }
  });

  test('the save selector shows the whole text of the chosen save, its age included, at 1180 × 760', async () => {
    const { context, page } = await openPreview(fx, '?tab=career');
    await page.waitForSelector('#career-tabpanel');
    const r = await page.$eval('#save-select', (s) => {
      const style = getComputedStyle(s);
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = style.font;
      const text = s.options[s.selectedIndex].text;
      // The room for the text: the box less its padding and the drop-down arrow.
      const room = s.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 24;
      return { text, width: Math.ceil(ctx.measureText(text).width), room };
    });
    assert.match(r.text, / — \d+ phút trước$| — vừa xong$/);
    assert.ok(r.width <= r.room, `"${r.text}" needs ${r.width} px and has ${r.room}`);
    await context.close();
  });

  test('the search list shows whole names beside whole figures at 1180 × 760', async () => {
    const names = ['Heltinho Marcelino', 'Heltinho Bernardo da Silva', 'Heltinho Nguyễn Văn Quyết'];
    const stats = names.map((name, i) => ({ playerid: 700 + i, name, teamid: 70, team: 'Câu Lạc Bộ Bóng Đá Thành Phố', position: 'ST', compobjid: 1,
      app: 23 + i, rated_app: 20, goals: 12 + i, assists: 10 + i, motm: 1, clean_sheets: 0, avg_rating: 7.1 }));
    const answer = { user_team: { teamid: 70, name: 'Câu Lạc Bộ Bóng Đá Thành Phố' },
      career: { date: '2026-12-01', season_label: '2026/27', user_teamid: 70, competitions: [{ compobjid: 1, name: 'Giải Một', kind: 'league', region: '' }],
        standings: [], player_stats: stats },
      directory: names.map((name, i) => [700 + i, name, 70, 84, 88, '2000-01-01', 14, 'Brasil']), directory_teams: { 70: 'Câu Lạc Bộ Bóng Đá Thành Phố' } };
    const { context, page } = await openPreview(fx, '?tab=career&subtab=scorers', { init: { content: `window.__vnkTest.answers.analyze_save = ${JSON.stringify(answer)};` } });
    await page.waitForSelector('#career-search');
    await page.type('#career-search', 'heltinho');
    await page.waitForSelector('#career-search-list [role="option"]');
    const shown = await page.$$eval('#career-search-list [role="option"]', (opts) => opts.map((o) => {
      const cut = (n) => n.scrollWidth > n.clientWidth;
      const name = o.querySelector('strong'), meta = o.querySelector('.cs-meta');
      return { name: name.textContent, nameCut: cut(name), meta: meta.textContent, metaCut: cut(meta) };
    }));
    assert.deepEqual(shown.map((o) => o.name).sort(), [...names].sort());
    for (const o of shown) {
      assert.match(o.meta, /^OVR 84 · \d+ trận · \d+ bàn · \d+ KT$/);
      assert.deepEqual([o.nameCut, o.metaCut], [false, false], `${o.name} and ${o.meta} are shown whole`);
    }
    await context.close();
  });

  test('Tab reaches a row that opens a player\'s card, and Enter or Space opens it', async () => {
    const cases = [['top_players', 'Enter'], ['prospects', ' '], ['players', 'Enter']];
    for (const [tab, key] of cases) {
      const { context, page } = await openPreview(fx, '?tab=career&subtab=' + tab);
      await page.waitForSelector(`#career-tabpanel[aria-labelledby="subtab-${tab}"] tr.is-clickable`);
      await page.focus('#subtab-' + tab);
      let row = null;
      for (let i = 0; i < 40 && !row; i++) {
        await page.keyboard.press('Tab');
        row = await page.evaluate(() => {
          const a = document.activeElement;
          return a && a.matches('tr.is-clickable') ? a.querySelector('td:nth-child(2) strong').textContent : null;
        });
      }
      assert.ok(row, `${tab}: Tab reaches a row`);
      await page.keyboard.press(key);
      await page.waitForSelector('#player-dialog[open]');
      assert.equal(await page.textContent('#player-dialog-title'), row, tab);
      await context.close();
    }
  });
});
