'use strict';
// The career view's frame in a plain browser with the preview backend: the save list, the
// newest-answer rule, the quiet refresh and the notice of another career, the scopes and tabs.

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, openPreview, mockCalls } = require('../lib/harness');

const fx = useFixtures({ server: true });

// Answers analyze_save from the test: each call waits in window.__pend until resolved.
function holdAnalyses() {
  window.__pend = [];
  window.__vnkTest.answers.analyze_save = (args) => new Promise((resolve) => window.__pend.push({ path: args.path, resolve }));
}

const bodyText = (page) => page.textContent('#career-body');
const countCalls = async (page, cmd) => (await mockCalls(page, cmd)).length;

describe('career view', { concurrency: 4 }, () => {
  test('no saves: a disabled selector, the empty-folder text and no analysis asked for', async () => {
    const { context, page } = await openPreview(fx, '?tab=career&demo=empty-saves');
    await page.waitForSelector('#career-body .state-box');
    assert.equal(await page.$eval('#save-select', (s) => s.disabled + ':' + s.textContent), 'true:Chưa có file save Career');
    assert.match(await bodyText(page), /Chưa thấy save Career nào\. Vào game, chơi Career và lưu lại, rồi quay lại đây\./);
    assert.equal(await countCalls(page, 'analyze_save'), 0);
    await context.close();
  });

  test('two quick selections: the placeholder stays until the second answer, which alone is shown', async () => {
    const { context, page } = await openPreview(fx, '?tab=career', { init: holdAnalyses });
    await page.waitForFunction(() => window.__pend.length === 1);
    await page.evaluate(() => window.__pend[0].resolve({ save: { title: 'Lần đầu' } }));
    await page.waitForSelector('.career-strip >> text=Lần đầu');
    const paths = await page.$$eval('#save-select option', (o) => o.map((x) => x.value));
    await page.selectOption('#save-select', paths[1]);
    await page.selectOption('#save-select', paths[0]);
    await page.waitForFunction(() => window.__pend.length === 3);
    await page.evaluate(() => window.__pend[1].resolve({ save: { title: 'Cũ' } }));
    await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    assert.ok(await page.$('#career-body .skeleton-box'), 'the placeholder stays');
    await page.evaluate(() => window.__pend[2].resolve({ save: { title: 'Mới' } }));
    await page.waitForSelector('.career-strip >> text=Mới');
    assert.doesNotMatch(await bodyText(page), /Cũ/);
    await context.close();
  });

  test('save-changed of the same career refreshes quietly; of another career it shows the notice and the badge', async () => {
    const { context, page } = await openPreview(fx, '?tab=career&subtab=scorers');
    await page.waitForSelector('#seg-stats-assists');
    await page.click('#seg-stats-assists');
    await page.selectOption('#career-stats-comp-select', 'all');
    const saves = await page.$$eval('#save-select option', (o) => o.map((x) => x.value));
    await page.evaluate(() => {
      window.__sawPlaceholder = false;
      new MutationObserver(() => { if (document.querySelector('#career-body .skeleton-box')) window.__sawPlaceholder = true; })
        .observe(document.getElementById('career-body'), { childList: true, subtree: true });
    });
    await page.evaluate((p) => window.VNKMock.emit('save-changed', { path: p }), saves[0]);
    await page.waitForSelector('.career-auto >> text=/^Tự cập nhật theo lần lưu game lúc \\d\\d:\\d\\d$/');
    assert.equal(await page.evaluate(() => window.__sawPlaceholder), false);
    assert.equal(await page.getAttribute('#seg-stats-assists', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('#subtab-scorers', 'aria-selected'), 'true');
    assert.equal(await page.inputValue('#career-stats-comp-select'), 'all');
    assert.equal(await countCalls(page, 'analyze_save'), 2);

    await page.click('.nav-btn[data-tab="play"]');
    await page.evaluate((p) => window.VNKMock.emit('save-changed', { path: p }), saves[1]);
    await page.waitForSelector('#nav-career-badge:not([hidden])');
    assert.equal(await countCalls(page, 'analyze_save'), 2);
    await page.click('.nav-btn[data-tab="career"]');
    await page.waitForSelector('#career-save-changed:not([hidden]) >> text=/Có dữ liệu mới từ lần lưu game lúc \\d\\d:\\d\\d/');
    assert.equal(await page.isHidden('#nav-career-badge'), true);
    await page.click('#btn-career-apply');
    await page.waitForFunction((p) => document.getElementById('save-select').value === p && document.getElementById('career-stats-comp-select'), saves[1]);
    assert.equal(await page.inputValue('#career-stats-comp-select'), 'europe', 'the per-save selection is reset');
    assert.equal(await page.isHidden('#career-save-changed'), true);
    await context.close();
  });

  test('career-live-changed refreshes only while the newest save is on screen', async () => {
    const { context, page } = await openPreview(fx, '?tab=career');
    await page.waitForSelector('#career-tabpanel');
    const saves = await page.$$eval('#save-select option', (o) => o.map((x) => x.value));
    const lists = await countCalls(page, 'list_saves');
    await page.evaluate(() => window.VNKMock.emit('career-live-changed', { live: true, date: '2026-12-10' }));
    assert.equal(await countCalls(page, 'list_saves'), lists + 1, 'the newest save refreshes');
    await page.waitForSelector('.career-auto');
    await page.selectOption('#save-select', saves[1]);
    await page.waitForSelector('#career-tabpanel');
    await page.waitForFunction(() => !document.querySelector('#career-body .skeleton-box'));
    const before = (await mockCalls(page)).length;
    await page.evaluate(() => window.VNKMock.emit('career-live-changed', { live: true, date: '2026-12-11' }));
    assert.equal((await mockCalls(page)).length, before, 'an older save asks for nothing');
    await context.close();
  });

  test('an answer without career and club: the strip, the old tab list and the muted line', async () => {
    const { context, page } = await openPreview(fx, '?tab=career&career=empty&club=none');
    await page.waitForSelector('.career-strip');
    assert.match(await page.textContent('.career-strip'), /Hà Nội Xanh - Mùa 3.*Đội của bạn: Hà Nội Xanh.*6 giải đấu/);
    assert.equal(await page.$('#career-scope-club'), null);
    const tabs = await page.$$eval('[role="tab"]', (t) => t.map((x) => x.id.replace('subtab-', '') + ':' + x.textContent));
    assert.deepEqual(tabs, ['standings:Bảng xếp hạng', 'scorers:Vua phá lưới', 'discipline:Thẻ phạt', 'top_players:Cầu thủ hay nhất',
      'prospects:Wonderkid', 'coefficients:Hệ số', 'my_team:Đội của tôi', 'history:Lịch sử']);
    assert.equal(await page.getAttribute('#subtab-standings', 'aria-selected'), 'true', 'overview falls back to the first tab');
    assert.equal(await page.textContent('.career-date-line'), 'Save này chưa có thống kê trận (chưa đá trận nào)');
    await context.close();
  });

  test('subtab=my_team opens the club players; arrows wrap, Home and End jump', async () => {
    const { context, page } = await openPreview(fx, '?tab=career&subtab=my_team');
    await page.waitForSelector('#subtab-players[aria-selected="true"]');
    assert.equal(await page.getAttribute('#career-scope-club', 'aria-pressed'), 'true');
    await page.focus('#subtab-players');
    const steps = [['ArrowRight', 'overview'], ['ArrowLeft', 'players'], ['Home', 'overview'], ['End', 'players'], ['ArrowLeft', 'manager']];
    for (const [key, id] of steps) {
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'subtab-' + id, key);
      assert.equal(await page.getAttribute('#subtab-' + id, 'aria-selected'), 'true');
    }
    await page.click('#career-scope-career');
    assert.equal(await page.getAttribute('#subtab-standings', 'aria-selected'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'career-scope-career');
    await page.click('#career-scope-club');
    assert.equal(await page.getAttribute('#subtab-manager', 'aria-selected'), 'true', 'the scope keeps its last tab');
    await context.close();
  });
});
