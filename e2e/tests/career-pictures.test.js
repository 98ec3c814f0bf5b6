'use strict';
// Faces and crests of the name cells against a picture server of the test, and the club
// panels' money, decimals and mini standings, in a plain browser with the preview backend.

const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { useFixtures, openPreview } = require('../lib/harness');

const fx = useFixtures({ server: true });
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

// Pictures: ids listed in `missing` always answer 404, those in `flaky` fail their first request;
// under /none/ the server has no picture at all (a career of a game without pictures).
const pics = { seen: [], missing: new Set(['/crest_77.png']), flaky: new Set(['/crest_78.png']) };
before(async () => {
  pics.server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    pics.seen.push(url.pathname + url.search);
    const firstTry = !url.searchParams.has('r');
    if (pics.missing.has(url.pathname) || (pics.flaky.has(url.pathname) && firstTry) || url.pathname.startsWith('/none/')) {
      res.writeHead(404, { 'Access-Control-Allow-Origin': '*' });
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'image/png', 'Cache-Control': 'no-store' });
    res.end(PNG);
  });
  await new Promise((r) => pics.server.listen(0, '127.0.0.1', r));
  pics.base = `http://127.0.0.1:${pics.server.address().port}`;
});
after(() => new Promise((r) => pics.server.close(r)));

const requests = (p) => pics.seen.filter((s) => s.startsWith(p)).length;

// Moves the stopped page clock on in small steps until the condition holds (server or page).
async function runUntil(page, cond) {
  for (let i = 0; i < 400; i++) {
    if (await cond()) return;
    await page.clock.runFor(100);
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('condition not met');
}

function table(rows, userPos) {
  return Array.from({ length: rows }, (_, i) => ({ pos: i + 1, teamid: 500 + i, team: 'Đội ' + (i + 1), is_user: i + 1 === userPos,
    p: 10, w: 5, d: 2, l: 3, gf: 12, ga: 9, gd: 3, pts: 30 - i }));
}
function clubAnswer(userPos) {
  return { user_team: { teamid: 499 + userPos, name: 'Đội ' + userPos },
    career: { date: '2026-12-01', season_label: '2026/27', user_teamid: 499 + userPos, competitions: [{ compobjid: 13, name: 'Giải A', kind: 'league', region: '' }],
      standings: [{ compobjid: 13, name: 'Giải A', played: 100, total: 380, rows: table(20, userPos) }], player_stats: [] },
    club: { teamid: 499 + userPos, name: 'Đội ' + userPos, league: { compobjid: 13, name: 'Giải A' } } };
}

describe('career pictures and club panels', { concurrency: 3 }, () => {
  test('a face of id 0 asks nothing; a crest failing twice turns to initials or nothing and is never asked again', async () => {
    const { context, page } = await openPreview(fx, '?img=' + encodeURIComponent(pics.base), { paused: true });
    const r = await page.evaluate(() => {
      const f = window.VNKImg.face(0, 'Nguyễn Văn An', 'sm');
      return { url: window.VNKImg.faceUrl(0), crest0: window.VNKImg.crestUrl(0), imgs: f.querySelectorAll('img').length, text: f.textContent };
    });
    assert.deepEqual(r, { url: '', crest0: pics.base + '/crest_0.png', imgs: 0, text: 'NA' });
    await page.evaluate(() => {
      window.__c1 = window.VNKImg.crest(77, 'Câu Lạc Bộ', 'sm');
      window.__c2 = window.VNKImg.crest(78, 'Flaky', 'sm');
      document.body.append(window.__c1, window.__c2);
    });
    await runUntil(page, () => requests('/crest_77.png?r=1') === 1 && requests('/crest_78.png?r=1') === 1);
    await runUntil(page, () => page.evaluate(() => window.__c1.classList.contains('ph') && window.__c2.classList.contains('has-img')));
    assert.equal(await page.evaluate(() => window.__c1.textContent), 'CB');
    const again = await page.evaluate(() => {
      const ph = window.VNKImg.crest(77, 'Câu Lạc Bộ', 'md');
      const gone = window.VNKImg.crest(77, 'Câu Lạc Bộ', 'sm', { hideOnFail: true });
      const back = window.VNKImg.crest(78, 'Flaky', 'sm');
      return { ph: ph.className + ':' + ph.textContent, gone: gone.hidden, back: back.querySelectorAll('img').length };
    });
    assert.deepEqual(again, { ph: 'vnk-crest is-md ph:CB', gone: true, back: 1 });
    await page.clock.runFor(2000);
    assert.equal(requests('/crest_77.png'), 2, 'a failed crest is never asked again');
    await context.close();
  });

  test('money reads in millions and billions; mini standings of the 11th and the 4th of 20', async () => {
    const answers = [clubAnswer(11), clubAnswer(4)];
    const { context, page } = await openPreview(fx, '?tab=career', {
      init: { content: `window.__vnkTest.answers.analyze_save = (a) => (${JSON.stringify(answers)})[a.path.indexOf('20261204') >= 0 ? 1 : 0];` }
    });
    const money = await page.evaluate(() => [58400000, 175000000, 5200000000, 280000, 999, 1500, -2500000, 12000000000, null]
      .map(window.VNKClub.fmtMoney));
    assert.deepEqual(money, ['58,4 tr€', '175 tr€', '5,20 tỷ €', '280k€', '999 €', '2k€', '−2,5 tr€', '12,0 tỷ €', '—']);
    await page.waitForSelector('.club-mini');
    const rows = () => page.$$eval('.club-mini > div', (d) => d.map((x) => x.classList.contains('club-mini-gap') ? '…' : x.firstChild.textContent));
    assert.deepEqual(await rows(), ['1', '…', '9', '10', '11', '12']);
    assert.equal(await page.textContent('.club-mini-row.is-user .club-mini-pos'), '11');
    const other = await page.$eval('#save-select', (s) => s.options[1].value);
    await page.selectOption('#save-select', other);
    await page.waitForFunction(() => document.querySelector('.club-mini-row.is-user .club-mini-pos')?.textContent === '4');
    assert.deepEqual(await rows(), ['1', '2', '3', '4', '5']);
    await page.click('.club-card >> text=Cả bảng →');
    assert.equal(await page.getAttribute('#subtab-standings', 'aria-selected'), 'true');
    await context.close();
  });

  // Opens the career view from the play view and samples its first panel 50, 300 and 700 ms after
  // it appears: pictures in the broken state, and those of them that show. Crests beside a name
  // that were asked for and in view at 50 ms are watched, and every frame is sampled too, until
  // each of them has its picture or none; the names beside them are measured at 50 ms and then.
  function openAndSample(page) {
    return page.evaluate(() => new Promise((resolve) => {
      const shows = (n) => n.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true, opacityProperty: true, visibilityProperty: true });
      const sample = () => {
        const broken = [...document.querySelectorAll('#career-tabpanel img')].filter((i) => i.complete && i.naturalWidth === 0);
        return { broken: broken.length, shown: broken.filter(shows).length };
      };
      const out = { at: [], frames: { broken: 0, shown: 0 }, watched: 0, moved: [] };
      let watch = null;
      const done = () => watch && out.at.length === 3 && watch.every((x) => x.w.hidden || x.w.classList.contains('has-img'));
      const frame = () => {
        const s = sample();
        out.frames.broken = Math.max(out.frames.broken, s.broken);
        out.frames.shown = Math.max(out.frames.shown, s.shown);
        if (!done()) { requestAnimationFrame(frame); return; }
        out.moved = watch.map((x) => Math.round(x.label.getBoundingClientRect().left - x.left)).filter((d) => d !== 0);
        resolve(out);
      };
      const opened = () => {
        requestAnimationFrame(frame);
        for (const ms of [50, 300, 700]) {
          setTimeout(() => {
            if (ms === 50) {
              watch = [...document.querySelectorAll('#career-tabpanel .vnk-crest')].filter((w) => {
                const r = w.getBoundingClientRect();
                return w.querySelector('img') && w.parentNode.matches('.crest-name, .club-mini-team') && r.top >= 0 && r.bottom <= innerHeight;
              }).map((w) => ({ w, label: w.nextElementSibling, left: w.nextElementSibling.getBoundingClientRect().left }));
              out.watched = watch.length;
            }
            out.at.push(sample());
          }, ms);
        }
      };
      const seen = new MutationObserver(() => {
        if (!document.getElementById('career-tabpanel')) return;
        seen.disconnect();
        opened();
      });
      seen.observe(document.getElementById('view-career'), { childList: true, subtree: true });
      document.querySelector('.nav-btn[data-tab="career"]').click();
    }));
  }

  test('on a career without pictures no broken picture shows while a panel opens, and no name moves when its crest is dropped', async () => {
    for (const subtab of ['scorers', 'standings', 'overview']) {
      const { context, page } = await openPreview(fx, `?tab=play&subtab=${subtab}&img=` + encodeURIComponent(pics.base + '/none'));
      const r = await openAndSample(page);
      assert.equal(await page.getAttribute('#subtab-' + subtab, 'aria-selected'), 'true');
      assert.deepEqual(r.at.map((s) => s.shown), [0, 0, 0], `${subtab}: no broken picture shows at 50, 300 and 700 ms (${JSON.stringify(r)})`);
      assert.equal(r.frames.shown, 0, `${subtab}: nor in any frame until the pictures are dropped`);
      assert.ok(r.frames.broken > 0 && r.watched > 0, `${subtab}: pictures beside names were asked for and failed (${JSON.stringify(r)})`);
      assert.deepEqual(r.moved, [], `${subtab}: the names beside the dropped crests stay where they were`);
      await context.close();
    }
  });

  test('the club panels write every decimal with a comma', async () => {
    const { context, page } = await openPreview(fx, '?tab=career');
    await page.waitForSelector('#career-scope-club[aria-pressed="true"]');
    const seen = [];
    for (const tab of ['overview', 'next', 'medical', 'finance', 'manager']) {
      await page.click('#subtab-' + tab);
      await page.waitForSelector(`#career-tabpanel[aria-labelledby="subtab-${tab}"]`);
      const text = await page.textContent('#career-tabpanel');
      const decimals = text.match(/\d+[.,]\d+/g) || [];
      seen.push(...decimals);
      assert.deepEqual(decimals.filter((d) => d.includes('.')), [], `${tab} writes its decimals with a comma`);
    }
    assert.ok(seen.length >= 5, 'the panels show decimals: ' + seen.join(' '));
    await page.click('#subtab-overview');
    assert.match(await page.textContent('#career-tabpanel .club-cards'), /\d,\d\dđiểm TB/, 'the best average rating');
    await context.close();
  });
});
