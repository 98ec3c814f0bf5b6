'use strict';
// The whole-career panels and the growth chart, drawn from answers made by the test, in a
// plain browser with the preview backend.

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, openPreview } = require('../lib/harness');

const fx = useFixtures({ server: true });

const stat = (playerid, compobjid, extra) => Object.assign({ playerid, name: 'Cầu thủ ' + playerid, teamid: 20 + (playerid % 5), team: 'CLB ' + (20 + (playerid % 5)),
  position: 'ST', compobjid, app: 1, rated_app: 1, goals: 0, assists: 0, motm: 0, yellow: 0, red: 0, clean_sheets: 0, goals_conceded: 0, avg_rating: 7 }, extra);
const rows = [];
for (let i = 1; i <= 60; i++) rows.push(stat(i, 1, { goals: i, app: 3 }));
rows.push(stat(100, 2, { app: 12 }), stat(101, 3, { app: 20 }), stat(102, 4, { app: 3 }));
rows.push(stat(103, 1, { position: 0, clean_sheets: 4, name: 'Thủ Môn Số Không' }));
rows.push(stat(104, 1, { teamid: 21, team: 'CLB 21', yellow: 2, name: 'Hai Thẻ Vàng' }), stat(105, 1, { teamid: 22, team: 'CLB 22', red: 1, name: 'Một Thẻ Đỏ' }));

const points = (list) => list.map(([date, overall, potential]) => ({ date, overall, potential }));
const forty = Array.from({ length: 40 }, (_, i) => [`${2020 + Math.floor(i / 12)}-${String(i % 12 + 1).padStart(2, '0')}-01`, 60 + (i % 5), 80]);
const CAREER = {
  user_team: { teamid: 21, name: 'CLB 21' },
  career: {
    date: '2026-12-01', season_start: 2026, user_teamid: 21,
    competitions: [{ compobjid: 1, name: 'Cúp châu Âu', kind: 'cup', region: 'europe' }, { compobjid: 2, name: 'Giải Mười Hai', kind: 'league', region: 'world' },
      { compobjid: 3, name: 'Giải Hai Mươi', kind: 'league', region: 'world' }, { compobjid: 4, name: 'Giải Ba', kind: 'league', region: 'world' },
      { compobjid: 5, name: 'Giải Chưa Đá', kind: 'league', region: '' }, { compobjid: 6, name: 'Giải Ẩn', kind: 'league', region: '' }],
    standings: [{ compobjid: 5, name: 'Giải Chưa Đá', played: 0, total: 90, rows: [{ pos: 1, teamid: 21, team: 'CLB 21', is_user: true }, { pos: 2, teamid: 22, team: 'CLB 22' }] },
      { compobjid: 6, name: 'Giải Ẩn', played: 0, total: 0, rows: [] }],
    player_stats: rows,
    leaders: { goals: [{ playerid: 5, name: 'Cầu thủ 5', value: 99, app: 1 }, { playerid: 60, name: 'Cầu thủ 60', value: 1, app: 3 }] },
    ballon_dor: [], kopa: []
  },
  generated: [
    { playerid: 1, name: 'Nơi Khác Tám Mươi', position: 25, teamid: 40, team: 'CLB 40', birth_date: '2009-01-01', overall: 60, potential: 80, source: 'other' },
    { playerid: 2, name: 'Không Nguồn', position: 5, teamid: 21, team: 'CLB 21', birth_date: '1890-01-01', overall: 58, potential: 70 }
  ],
  club_coefficients: [{ teamid: 21, team: 'CLB 21', years: [12.5, 0, 1, 2, 3], points: 1234.125 }, { teamid: 22, team: 'CLB 22', points: 0 }],
  history: {
    seasons: [{ season_start: 2026, season_label: '', final: false }],
    growth: [
      { playerid: 1, name: 'Bằng Bảy Mươi', points: points([['2026-01-01', 70, 70], ['2026-03-01', 70, 70], ['2026-06-01', 70, 70]]) },
      { playerid: 2, name: 'Cùng Ngày', points: points([['2026-01-01', 70, 72], ['2026-01-01', 71, 72], ['2026-01-01', 72, 72]]) },
      { playerid: 3, name: 'Bốn Mươi', points: points(forty) },
      { playerid: 4, name: 'Một Mốc', position: 'CB', points: points([['2026-05-04', 71, 77]]) }
    ]
  }
};
const LEGACY = {
  user_team: { teamid: 7, name: 'Bảy' },
  leagues: [{ leagueid: 13, name: 'Giải Cũ', country: 'Anh', level: 1, has_stats: true, rows: [
    { pos: 1, teamid: 7, team: 'Bảy', played: 3, prev_pos: 1, prev_league_id: 14, champion: true },
    { pos: 2, teamid: 8, team: 'Tám', played: 3, prev_pos: 4, prev_league_id: 13 }] }]
};
const answers = { content: `window.__vnkTest.answers.analyze_save = (a) => a.path.indexOf('20261204') >= 0 ? ${JSON.stringify(LEGACY)} : ${JSON.stringify(CAREER)};` };

const cells = (page, sel) => page.$$eval(sel, (n) => n.map((x) => x.textContent.trim()));
async function tab(page, id) {
  await page.click('#subtab-' + id);
  await page.waitForSelector('#subtab-' + id + '[aria-selected="true"]');
}

describe('career panels', { concurrency: 3 }, () => {
  test('standings, statistics boards and awards', async () => {
    const { context, page } = await openPreview(fx, '?tab=career&subtab=standings', { init: answers });
    await page.waitForSelector('#career-standings-select');
    assert.deepEqual(await cells(page, '#career-standings-select option'), ['Giải Chưa Đá · chưa đá']);
    assert.match(await page.textContent('#career-tabpanel'), /Chưa đá.*1 giải chưa có kết quả.*Mùa giải chưa bắt đầu \(0\/90 trận\)/);
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:first-child'), ['–', '–']);
    assert.match(await page.textContent('.career-date-line'), /Mùa 2026\/27/);

    await tab(page, 'scorers');
    assert.equal(await page.inputValue('#career-stats-comp-select'), 'europe');
    assert.equal((await cells(page, '#career-tabpanel tbody tr')).length, 50, 'aggregated and cut to 50');
    assert.equal((await cells(page, '#career-tabpanel tbody tr td:nth-child(5)'))[0], '60');
    await page.selectOption('#career-stats-comp-select', 'all');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:nth-child(2) strong'), ['Cầu thủ 5', 'Cầu thủ 60'], 'the backend list as it comes');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:nth-child(5)'), ['99', '1']);
    await page.click('#seg-stats-avg_rating');
    for (const [comp, min] of [['2', 5], ['3', 6], ['4', 1]]) {
      await page.selectOption('#career-stats-comp-select', comp);
      assert.match(await page.textContent('.career-meta'), new RegExp(`Chỉ tính cầu thủ đá từ ${min} trận có chấm điểm trở lên\\.`), comp);
    }
    await page.click('#seg-stats-clean_sheets');
    await page.selectOption('#career-stats-comp-select', 'europe');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:nth-child(2) strong'), ['Thủ Môn Số Không']);

    // The filter and the formula toggle redraw the panel: the focus stays on what was pressed.
    const focused = () => page.evaluate(() => document.activeElement.id);
    await tab(page, 'discipline');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:nth-child(2) strong'), ['Một Thẻ Đỏ', 'Hai Thẻ Vàng']);
    await page.click('#seg-disc-user');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:nth-child(2) strong'), ['Hai Thẻ Vàng']);
    assert.deepEqual(await page.$$eval('#career-tabpanel tbody tr', (r) => r.map((x) => x.className)), ['is-user-team']);
    assert.equal(await focused(), 'seg-disc-user');

    await tab(page, 'ballon_dor');
    assert.equal(await page.$('#seg-award-golden_shoe'), null);
    assert.match(await page.textContent('#career-tabpanel'), /Chưa có dữ liệu Quả bóng vàng \(chưa đủ trận\)\./);
    assert.equal(await page.$('#career-formula-box'), null);
    await page.click('#btn-formula-toggle');
    assert.match(await page.textContent('#career-formula-box'), /^Điểm được tính từ bàn thắng, kiến tạo, MOTM/);
    assert.deepEqual([await page.getAttribute('#btn-formula-toggle', 'aria-expanded'), await focused()], ['true', 'btn-formula-toggle']);
    await page.keyboard.press('Enter');
    assert.equal(await page.$('#career-formula-box'), null);
    assert.deepEqual([await page.getAttribute('#btn-formula-toggle', 'aria-expanded'), await focused()], ['false', 'btn-formula-toggle']);
    await context.close();
  });

  test('talents, coefficients, history and the growth chart', async () => {
    const { context, page } = await openPreview(fx, '?tab=career&subtab=prospects', { init: answers });
    await page.waitForSelector('#seg-wksrc-other');
    const names = () => cells(page, '#career-tabpanel tbody tr td:nth-child(2) strong');
    assert.deepEqual(await names(), ['Nơi Khác Tám Mươi', 'Không Nguồn']);
    assert.match(await page.textContent('.career-filter-bar:nth-of-type(2)'), /2 cầu thủ · 1 wonderkid \(tiềm năng từ 80\)/);
    assert.equal(await page.$eval('#career-tabpanel tbody tr', (r) => r.className), 'is-clickable is-wonderkid');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:nth-child(6)'), ['17', '—']);
    await page.click('#seg-wksrc-other');
    assert.deepEqual(await names(), ['Nơi Khác Tám Mươi']);
    await page.click('#seg-wksrc-mine');
    assert.deepEqual(await names(), ['Không Nguồn']);

    await tab(page, 'coefficients');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr:first-child td'), ['1', 'CLB 21', '12,5', '0', '1', '2', '3', '1.234,125']);
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr:nth-child(2) td'), ['2', 'CLB 22', '0', '0', '0', '0', '0', '0']);

    await tab(page, 'history');
    assert.match(await page.textContent('.career-season-head'), /^Mùa 2026\/27Đang diễn ra/);
    const grid = () => page.$$eval('.growth-chart text.gc-label:not(.gc-date)', (t) => t.map((x) => x.textContent));
    assert.deepEqual(await grid(), ['66', '68', '69', '71', '72']);
    await page.selectOption('#history-player-select', '2');
    assert.deepEqual((await grid()).filter((_, i, a) => i === 0 || i === a.length - 1), ['68', '74']);
    const xs = await page.$$eval('.gc-ovr-dot', (d) => d.map((c) => Number(c.getAttribute('cx'))));
    assert.ok(Math.abs((xs[1] - xs[0]) - (xs[2] - xs[1])) < 0.01, 'equal dates are evenly spaced');
    // The read-out under the chart names the point under the pointer or the focus, else the newest.
    const readout = () => page.textContent('.gc-readout');
    const newest = 'Mốc mới nhất (01/01/2026): OVR 72 · Tiềm năng 72';
    assert.equal(await readout(), newest);
    await page.hover('.gc-hit >> nth=1');
    assert.equal(await readout(), '01/01/2026: OVR 71 · Tiềm năng 72');
    await page.mouse.move(0, 0);
    assert.equal(await readout(), newest);
    await page.focus('.gc-hit >> nth=0');
    assert.equal(await readout(), '01/01/2026: OVR 70 · Tiềm năng 72');
    await page.keyboard.press('Tab');
    assert.equal(await readout(), '01/01/2026: OVR 71 · Tiềm năng 72');
    await page.selectOption('#history-player-select', '3');
    assert.deepEqual(await page.$$eval('.gc-ovr-dot, .gc-pot-dot', (d) => [...new Set(d.map((c) => c.getAttribute('r')))].sort()), ['2.2', '2.6']);
    const labels = await page.$$eval('.growth-chart text.gc-date', (t) => t.map((x) => Number(x.getAttribute('x'))));
    assert.ok(labels.length > 2);
    labels.slice(1).forEach((x, i) => assert.ok(x - labels[i] >= 84, `labels ${i} and ${i + 1} are ${x - labels[i]} apart`));
    assert.match(await page.textContent('.gc-legend'), /40 mốc/);
    await page.selectOption('#history-player-select', '4');
    assert.equal(await page.$('.growth-chart'), null);
    assert.deepEqual(await cells(page, '.career-growth-one .career-tile'), ['Ngày ghi nhận04/05/2026', 'OVR hiện tại71', 'Tiềm năng (POT)77']);
    await context.close();
  });

  test('league tables of an answer without career data: a club that changed division', async () => {
    const { context, page } = await openPreview(fx, '?tab=career', { init: answers });
    await page.waitForSelector('#career-tabpanel');
    const other = await page.$eval('#save-select', (s) => s.options[1].value);
    await page.selectOption('#save-select', other);
    await page.waitForSelector('#career-league-select');
    assert.deepEqual(await cells(page, '#career-tabpanel tbody tr td:last-child'), ['Đổi hạng', '4']);
    assert.doesNotMatch(await page.textContent('#career-tabpanel tbody'), /ĐKVĐ/);
    await context.close();
  });
});
