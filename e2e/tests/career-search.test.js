'use strict';
// The career search box, the season card and the growth chart in a plain browser with the
// preview backend.

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, openPreview } = require('../lib/harness');

const fx = useFixtures({ server: true });

const row = (pos, teamid, team, extra) => Object.assign({ pos, teamid, team, p: 5, w: 3, d: 1, l: 1, gf: 8, ga: 4, gd: 4, pts: 10 - pos }, extra);
const ANSWER = {
  user_team: { teamid: 13, name: 'Đà Nẵng Sông Hàn' },
  career: {
    date: '2026-12-01', season_label: '2026/27', user_teamid: 13,
    competitions: [{ compobjid: 1, name: 'Giải Một', kind: 'league', region: '' }, { compobjid: 2, name: 'Cúp Khác', kind: 'cup', region: '' }],
    standings: [
      { compobjid: 1, name: 'Giải Một', played: 10, total: 20, rows: [row(1, 11, 'Bodø Nordlys'), row(2, 12, 'Münster Adler'), row(3, 13, 'Đà Nẵng Sông Hàn', { is_user: true })] },
      { compobjid: 2, name: 'Cúp Khác', played: 0, total: 0, rows: [row(1, 14, 'Leo City')] }
    ],
    player_stats: [{ playerid: 101, name: 'Đặng Văn Lâm', teamid: 13, team: 'Đà Nẵng Sông Hàn', position: 'GK', compobjid: 1, is_user_team: true,
      app: 5, rated_app: 5, goals: 0, assists: 1, motm: 1, clean_sheets: 3, avg_rating: 7.25 }]
  },
  directory: [[201, 'Anna Kim', 11, 70, 72, '2000-01-01', 14, 'Hàn Quốc'], [202, 'Kimberly Ross', 12, 90, 91, '1999-01-01', 25, 'Anh'],
    [203, '#203', 12, 95, 95, '2001-01-01', 3, ''], [204, 'Jürgen Müller', 12, 75, 76, '1998-02-02', 5, 'Đức'], [101, 'Đặng Văn Lâm', 13, 74, 75, '1993-08-13', 0, 'Việt Nam']],
  directory_teams: { '11': 'Bodø Nordlys', '12': 'Münster Adler', '13': 'Đà Nẵng Sông Hàn' }
};
const withAnswer = { content: `window.__vnkTest.answers.analyze_save = ${JSON.stringify(ANSWER)};` };

const options = (page) => page.$$eval('#career-search-list [role="option"]', (o) => o.map((x) => x.querySelector('strong').textContent));
async function type(page, text) {
  await page.fill('#career-search', '');
  await page.type('#career-search', text);
}

describe('career search', { concurrency: 3 }, () => {
  test('plain letters find Đ, ø and ü; whole words rank first; clubs lead when typed from their start', async () => {
    const { context, page } = await openPreview(fx, '?tab=career', { init: withAnswer });
    await page.waitForSelector('#career-search');
    const cases = [
      ['bodo', 'Bodø Nordlys'], ['munster', 'Münster Adler'], ['da nang', 'Đà Nẵng Sông Hàn'], ['dang van', 'Đặng Văn Lâm'],
      ['kim', 'Anna Kim'], ['muller', 'Jürgen Müller'], ['leo', 'Leo City']
    ];
    for (const [q, first] of cases) {
      await type(page, q);
      assert.equal((await options(page))[0], first, q);
    }
    await type(page, 'kim');
    assert.deepEqual(await options(page), ['Anna Kim', 'Kimberly Ross']);
    await type(page, '#203');
    assert.equal(await page.textContent('#career-search-list'), 'Không tìm thấy cầu thủ hay đội nào.');
    await type(page, '  a ');
    assert.equal(await page.isHidden('#career-search-list'), true, 'one character shows nothing');
    await type(page, 'dang');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#player-dialog[open]');
    assert.equal(await page.textContent('#player-dialog-title'), 'Đặng Văn Lâm');
    assert.deepEqual(await page.$$eval('.pc-fig span', (s) => s.map((x) => x.textContent)),
      ['Trận', 'Sạch lưới', 'Kiến tạo', 'Hay nhất trận', 'Điểm TB', 'Bàn thắng']);
    assert.equal(await page.$eval('.pc-fig strong', () => document.querySelectorAll('.pc-fig strong')[4].textContent), '7.25');
    await context.close();
  });

  test('ten players at most, by kind of hit then overall; a shorter query after a longer one finds what it finds typed afresh', async () => {
    // Eight whole-word hits, a name beginning with the query, a word beginning with it, and three
    // with the letters only inside a name or a club: those rate highest and are cut.
    const sons = [63, 71, 58, 80, 66, 75, 69, 61].map((ovr, i) => [300 + i, 'Son A' + i, 21, ovr, ovr, '2000-01-01', 25, '']);
    const dir = sons.concat([[310, 'Sonny Page', 21, 50, 50, '2000-01-01', 25, ''], [311, 'Ray Sonny', 21, 51, 51, '2000-01-01', 25, ''],
      [312, 'Jackson Ray', 21, 99, 99, '2000-01-01', 25, ''], [313, 'Tom Hill', 22, 98, 98, '2000-01-01', 25, '']]);
    const answer = Object.assign({}, ANSWER, { directory: dir, directory_teams: { '21': 'Leo City', '22': 'Sonderborg' } });
    const { context, page } = await openPreview(fx, '?tab=career', { init: { content: `window.__vnkTest.answers.analyze_save = ${JSON.stringify(answer)};` } });
    await page.waitForSelector('#career-search');
    const expected = ['Son A3', 'Son A5', 'Son A1', 'Son A6', 'Son A4', 'Son A0', 'Son A7', 'Son A2', 'Sonny Page', 'Ray Sonny', 'Đà Nẵng Sông Hàn'];
    await type(page, 'son');
    assert.deepEqual(await options(page), expected);
    await page.keyboard.type('ny');
    assert.deepEqual(await options(page), ['Ray Sonny', 'Sonny Page']);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    assert.deepEqual(await options(page), expected);
    await type(page, 'son a');
    assert.deepEqual((await options(page)).slice(0, 2), ['Son A3', 'Son A5'], 'a query with a blank is no word');
    await type(page, 'kson');
    assert.deepEqual(await options(page), ['Jackson Ray']);
    await context.close();
  });

  test('Escape three times, Ctrl+F and a club pick that highlights its row for 6 s', async () => {
    const { context, page } = await openPreview(fx, '?tab=career', { init: withAnswer, paused: true });
    await page.waitForSelector('#career-search');
    await page.click('#career-tabpanel');
    await page.keyboard.press('Control+f');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'career-search');
    await page.keyboard.type('kim');
    await page.waitForSelector('#career-search-list:not([hidden])');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('career-search-list').hidden, document.activeElement.value]), [true, 'kim']);
    await page.keyboard.press('Escape');
    assert.equal(await page.inputValue('#career-search'), '');
    await page.keyboard.press('Escape');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'career-search');
    await page.focus('#career-search');
    await page.keyboard.type('bodo');
    await page.keyboard.press('Enter');
    await page.waitForSelector('tr.is-search-hit');
    assert.equal(await page.getAttribute('#subtab-standings', 'aria-selected'), 'true');
    assert.match(await page.textContent('tr.is-search-hit'), /Bodø Nordlys/);
    await page.clock.runFor(5900);
    assert.ok(await page.$('tr.is-search-hit'));
    await page.clock.runFor(200);
    assert.equal(await page.$('tr.is-search-hit'), null);
    await type(page, 'leo');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#sim-note');
    assert.match(await page.textContent('#sim-note'), /^Game chưa có kết quả của Cúp Khác\. FC 27 chỉ mô phỏng/);
    assert.match(await page.$eval('#career-standings-select', (s) => s.selectedOptions[0].textContent), /Cúp Khác · chưa có kết quả/);
    await context.close();
  });

  test('typing survives a quiet refresh: text, focus, caret and the open list', async () => {
    const { context, page } = await openPreview(fx, '?tab=career', { init: withAnswer });
    await page.waitForSelector('#career-search');
    await page.focus('#career-search');
    await page.keyboard.type('kim');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    const path = await page.inputValue('#save-select');
    await page.evaluate((p) => window.VNKMock.emit('save-changed', { path: p }), path);
    await page.waitForSelector('.career-auto');
    const s = await page.evaluate(() => {
      const i = document.getElementById('career-search');
      return [document.activeElement === i, i.value, i.selectionStart, document.getElementById('career-search-list').hidden];
    });
    assert.deepEqual(s, [true, 'kim', 1, false]);
    await context.close();
  });
});
