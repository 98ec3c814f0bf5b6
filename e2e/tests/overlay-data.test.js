'use strict';
// The in-game panel's data through the program on its loopback host: over the fixture
// machine's synthetic career, `overlay_snapshot` answers the panel's eleven members and the
// test switch --thu-lop-phu-du-lieu writes the same object into its file; on a machine
// without a Career save the command fails with the panel's text.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { PROGRAM, useFixtures, useMachineProgram, startProgram, waitReady, bridgeCall, programEnv } = require('../lib/harness');

const fx = useFixtures({});
// No current pack, as the test switch runs: both read the same save with the same names.
const m = useMachineProgram({ noPack: true });

const MEMBERS = ['assists', 'ballon', 'date', 'golden_shoe', 'kopa', 'league', 'live', 'my_team', 'scorers', 'season', 'team'];

async function pageOf(program) {
  const context = await fx.browser.newContext();
  const page = await context.newPage();
  await page.goto(program.address);
  await waitReady(page);
  return { context, page };
}

test('the snapshot of the newest career, and the test switch writing the same', { timeout: 240000 }, async () => {
  const { context, page } = await m.open(fx);
  try {
    const snap = await bridgeCall(page, 'overlay_snapshot');
    assert.ok(snap.ok, snap.error);
    const data = snap.value;
    assert.deepEqual(Object.keys(data), MEMBERS);
    assert.equal(data.live, false);
    assert.equal(typeof data.team, 'string');
    assert.match(data.date, /^\d{4}-\d{2}-\d{2}$/);
    assert.ok(data.league && data.league.rows.length > 0, JSON.stringify(data.league));
    assert.ok(data.league.rows.some((r) => r.is_user), 'the user\'s table');
    assert.ok(data.my_team.length > 0 && data.my_team.length <= 26);
    for (const [list, cap] of [['scorers', 10], ['assists', 5], ['ballon', 10], ['kopa', 5], ['golden_shoe', 10]]) {
      assert.ok(Array.isArray(data[list]) && data[list].length <= cap, list);
    }

    const out = path.join(m.machine.dir, 'lop_phu.json');
    const env = programEnv(Object.assign({}, m.machine.env));
    delete env.VNK_PACK;
    execFileSync(PROGRAM, ['--thu-lop-phu-du-lieu', out], { env, timeout: 180000 });
    const written = fs.readFileSync(out, 'utf8');
    assert.ok(written.startsWith('{\n  "assists": '), written.slice(0, 40));
    assert.deepEqual(JSON.parse(written), data);
  } finally {
    await context.close();
  }
});

test('without a Career save the snapshot fails with the panel\'s text', { timeout: 120000 }, async () => {
  const program = await startProgram({});
  const { context, page } = await pageOf(program);
  try {
    assert.deepEqual(await bridgeCall(page, 'overlay_snapshot'), { ok: false, error: 'Chưa có save Career.' });
  } finally {
    await context.close();
    await program.stop();
  }
});
