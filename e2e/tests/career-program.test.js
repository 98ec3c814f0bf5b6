'use strict';
// The career view inside the program on its loopback host, over the fixture machine's
// synthetic career saves: the save list, every tab, the search, a newer save, an unreadable
// save, pictures; and screenshots of every tab at both sizes and in both themes.

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useFixtures, useMachineProgram, previewPage, waitReady, shootSizes } = require('../lib/harness');

const fx = useFixtures({ server: true });
const m = useMachineProgram();

const fold = (s) => s.replace(/[đĐ]/g, 'd').replace(/[øØ]/g, 'o').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
const tabIds = (page) => page.$$eval('[role="tab"]', (t) => t.map((x) => x.id.replace('subtab-', '')));

// Every tab of the scope on screen, then of the other scope when there is one: `each` runs on
// each tab once its panel is drawn.
async function everyTab(page, each) {
  const scopes = (await page.$('#career-scope-club')) ? ['club', 'career'] : [null];
  for (const scope of scopes) {
    if (scope) await page.click('#career-scope-' + scope);
    for (const id of await tabIds(page)) {
      await page.click('#subtab-' + id);
      await page.waitForSelector(`#career-tabpanel[aria-labelledby="subtab-${id}"]`, ANALYSIS);
      await each(id);
    }
  }
}

// The analyses of the program under test run with the sanitizers on: waits for one are long.
const ANALYSIS = { timeout: 120000 };

describe('career view in the program', () => {
  test('the newest save analysed, every tab drawn, a name typed without accents, a newer save, an unreadable one', async () => {
    const { context, page } = await m.open(fx, '?tab=career');
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const saves = m.machine.saves;
    await page.waitForSelector('#career-tabpanel', ANALYSIS);
    assert.deepEqual(await page.$$eval('#save-select option', (o) => o.map((x) => x.value)), saves);
    assert.equal(await page.inputValue('#save-select'), saves[0]);
    await everyTab(page, async (id) => {
      const panel = await page.$('#career-tabpanel');
      assert.ok((await panel.textContent()).trim().length > 0, id);
    });
    assert.deepEqual(errors, []);

    const a = await page.evaluate((p) => window.VNKApi.call('analyze_save', { path: p }), saves[0]);
    const named = (a.career.player_stats || []).filter((r) => /[^\x00-\x7f]/.test(r.name || '') && !String(r.name).startsWith('#'));
    const pick = (named.length ? named : a.career.player_stats).slice().sort((x, y) => y.app - x.app)[0];
    await page.fill('#career-search', fold(pick.name));
    await page.waitForSelector('#career-search-list:not([hidden]) [role="option"]');
    const options = await page.$$eval('#career-search-list [role="option"] strong', (s) => s.map((x) => x.textContent));
    const at = options.indexOf(pick.name);
    assert.ok(at >= 0, `${pick.name} is among ${options.join(', ')}`);
    await page.click(`#cs-opt-${at}`);
    await page.waitForSelector('#player-dialog[open]');
    assert.equal(await page.textContent('#player-dialog-title'), pick.name);
    await page.click('#player-dialog-close');

    const newer = path.join(path.dirname(saves[0]), 'CmMgrC20261211090000001');
    fs.copyFileSync(saves[0], newer);
    await page.click('#btn-career-refresh');
    await page.waitForFunction((p) => document.querySelector('#save-select option')?.value === p, newer, ANALYSIS);
    await page.waitForSelector('#career-tabpanel', ANALYSIS);

    await page.selectOption('#save-select', saves[1]);
    await page.waitForSelector('#career-body .state-box.is-error', ANALYSIS);
    assert.match(await page.textContent('#career-body'), /^Không đọc được save \(game có thể đang ghi, thử lại sau vài giây\): .+Thử lại$/);
    await page.click('#btn-career-retry');
    await page.waitForSelector('#career-body .state-box.is-error', ANALYSIS);
    fs.unlinkSync(newer);
    await context.close();
  });

  test('the club tabs and the history drawn from the program\'s answer', async () => {
    const { context, page } = await m.open(fx, '?tab=career');
    await page.waitForSelector('#career-scope-club', ANALYSIS);
    const a = await page.evaluate((p) => window.VNKApi.call('analyze_save', { path: p }), m.machine.saves[0]);
    const club = a.club, fin = club.finance, money = (v) => page.evaluate((x) => window.VNKClub.fmtMoney(x), v);
    // What each tab must show of the answer, and how many rows of which kind.
    const expected = {
      overview: [[club.name, 'OVR ' + club.ratings.ovr, await money(fin.transfer_budget), club.injuries.length + ' chấn thương',
        'Vòng ' + club.league.played + '/' + club.league.total_rounds], {}],
      next: [[club.next_match.opp, club.next_match.comp], {}],
      medical: [[club.injuries.length + ' cầu thủ', ...club.injuries.map((i) => i.name), ...club.fitness.players.map((p) => p.name)],
        { '.club-fit-row': club.fitness.players.length, '.club-fit-row.is-out': club.fitness.players.filter((p) => p.out).length }],
      finance: [['Ngân sách chuyển nhượng' + await money(fin.transfer_budget), ...fin.prize.map((x) => x.label)], { '.data-table tbody tr': fin.prize.length }],
      manager: [[club.manager.name, ...club.board.objectives.map((o) => o.label), ...club.trophy_shelf, a.history.club_records.goals[0].name],
        { '.club-objective': club.board.objectives.length, '.club-trophy.is-won': new Set(club.trophies.map((t) => t.comp)).size }]
    };
    const seasons = a.history.seasons;
    expected.history = [[seasons.length + ' mùa', ...seasons.map((s) => 'Mùa ' + s.season_label), ...seasons.map((s) => s.user_top_scorer.name),
      ...a.history.club_records.apps.map((r) => r.name)], { '.career-season-card': seasons.length, '#history-player-select option': a.history.growth.length }];
    await page.click('#career-scope-club');
    assert.deepEqual(await tabIds(page), ['overview', 'next', 'medical', 'finance', 'manager', 'players']);
    for (const [id, [texts, counts]] of Object.entries(expected)) {
      if (id === 'history') await page.click('#career-scope-career');
      await page.click('#subtab-' + id);
      await page.waitForSelector(`#career-tabpanel[aria-labelledby="subtab-${id}"]`, ANALYSIS);
      const text = await page.textContent('#career-tabpanel');
      for (const t of texts) assert.ok(text.includes(t), `${id} shows ${t}`);
      for (const [sel, n] of Object.entries(counts)) assert.equal((await page.$$(`#career-tabpanel ${sel}`)).length, n, `${id}: ${sel}`);
    }
    await context.close();
  });

  test('faces and crests come from the image host; a crest it lacks turns to initials', async () => {
    const { context, page } = await m.open(fx, '?tab=career');
    const r = await page.evaluate(() => ({ base: window.__VNK_SHELL__.imageBase, face: window.VNKImg.faceUrl(201), crest: window.VNKImg.crestUrl(5) }));
    assert.deepEqual([r.face, r.crest], [r.base + '/face/201', r.base + '/crest/5']);
    await page.evaluate(() => {
      window.__known = window.VNKImg.crest(5, 'Năm', 'md');
      window.__unknown = window.VNKImg.crest(404, 'Không Có', 'md');
      document.body.append(window.__known, window.__unknown);
    });
    await page.waitForFunction(() => window.__known.classList.contains('has-img') && window.__unknown.classList.contains('ph'));
    assert.equal(await page.evaluate(() => window.__unknown.textContent), 'KC');
    await context.close();
  });

  test('screenshots of every tab, from the program and from the preview\'s club panels', async () => {
    const overflows = [];
    const shoot = async (page, prefix) => everyTab(page, async (id) => {
      overflows.push(...await shootSizes(page, `${prefix}-${id}`));
    });
    const program = await m.open(fx, '?tab=career');
    await program.page.waitForSelector('#career-tabpanel', ANALYSIS);
    await shoot(program.page, 'career-program');
    await program.context.close();
    const preview = await previewPage(fx, '?tab=career');
    await preview.go();
    await waitReady(preview.page);
    await preview.page.waitForSelector('#career-scope-club');
    await everyTab(preview.page, async (id) => {
      if (['overview', 'next', 'medical', 'finance', 'manager'].includes(id)) overflows.push(...await shootSizes(preview.page, `career-preview-${id}`));
    });
    await preview.context.close();
    assert.deepEqual(overflows, []);
  });
});
