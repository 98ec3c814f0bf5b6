'use strict';
// The preview backend's sample answers have the keys of the program's answers to the same
// commands, so the two cannot drift apart: every command the views read is called on both,
// the program on its loopback host with the fixture machine, and the keys of the answers
// (objects at every depth, the first item of lists) are compared.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { useFixtures, useMachineProgram, makeRar, bridgeCall } = require('../lib/harness');

const fx = useFixtures({ server: true });
const m = useMachineProgram();

// Keys only one side has on purpose: [command (or '*'), path of the key, reason].
const KNOWN = [
  ['get_settings', '.overlay', 'the preview has no in-game overlay'],
  ['get_settings', '.overlay_key', 'the preview has no in-game overlay'],
  ['get_settings', '.overlay_pad', 'the preview has no in-game overlay'],
  ['*', 'compat.checked', 'compatibility details the views do not read'],
  ['*', 'compat.game_build', 'compatibility details the views do not read'],
  ['*', 'compat.installer_version', 'compatibility details the views do not read'],
  ['*', 'compat.older_mods_in_pack', 'compatibility details the views do not read'],
  ['*', 'compat.pack_build', 'compatibility details the views do not read'],
  ['inspect_rar', '.volumes', 'archive details the dialog does not read'],
  ['inspect_rar', '.has_root_folder', 'archive details the dialog does not read']
];

// [command, preview arguments, program arguments]
function calls(machine) {
  const [fc27, fc26] = machine.packs;
  return [
    ['get_settings', {}, {}],
    ['pack_info', {}, {}],
    ['list_packs', {}, {}],
    ['list_live_editors', { rescan: false }, { rescan: false }],
    ['list_saves', {}, {}],
    ['get_update_status', {}, {}],
    ['add_pack_folder', { path: 'D:\\Vantora\\Biển Xanh' }, { path: fc26 }],
    ['select_pack', { root: 'D:\\Vantora\\Sao Vàng FC 27' }, { root: fc27 }],
    ['remove_pack', { root: 'D:\\Vantora\\Biển Xanh' }, { root: fc26 }],
    ['fix_display_mode', {}, {}],
    ['launch', { mode: 'no_le', dryRun: true }, { mode: 'no_le', dryRun: true }],
    ['collect_report', { note: '' }, { note: '' }],
    ['pick_live_editor_folder', {}, {}],
    ['forget_live_editor_folder', {}, {}],
    ['inspect_rar', { path: 'D:\\Tải về\\Ngôi Sao FC 27.rar' }, { path: machine.archive }],
    ['import_rar', { path: 'D:\\Tải về\\Ngôi Sao FC 27.rar', destParent: 'D:\\Vantora' },
      { path: machine.archive, destParent: path.join(machine.dir, 'imported') }]
  ];
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function keyDiffs(preview, real, at, out) {
  if (isObject(preview) && isObject(real)) {
    for (const k of Object.keys(preview)) if (!(k in real)) out.push([at + '.' + k, 'only in the preview']);
    for (const k of Object.keys(real)) if (!(k in preview)) out.push([at + '.' + k, 'only in the program']);
    for (const k of Object.keys(preview)) if (k in real) keyDiffs(preview[k], real[k], at + '.' + k, out);
  } else if (Array.isArray(preview) && Array.isArray(real) && preview.length && real.length) {
    keyDiffs(preview[0], real[0], at + '[]', out);
  }
  return out;
}

const used = new Set();
function known(cmd, at) {
  const hit = KNOWN.find(([c, key]) => (c === '*' || c === cmd) && at.endsWith(key));
  if (hit) used.add(hit);
  return !!hit;
}

async function previewAnswer(page, cmd, args) {
  await page.evaluate(([c, a]) => {
    window.__answer = null;
    window.VNKMock.invoke(c, a).then((value) => { window.__answer = { ok: true, value }; },
      (err) => { window.__answer = { ok: false, error: typeof err === 'string' ? err : err.message }; });
  }, [cmd, args]);
  await page.clock.runFor(10000);
  return page.evaluate(() => window.__answer);
}

test('the preview answers with the program\'s keys', { timeout: 120000 }, async () => {
  const machine = m.machine;
  machine.archive = makeRar(machine.source, path.join(machine.dir, 'Ngôi Sao FC 27.rar'))[0];
  m.answerDialogs([machine.live_editor]);
  const context = await fx.browser.newContext();
  const preview = await context.newPage();
  await preview.clock.install();
  await preview.route('**/app.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  await preview.goto(fx.server.base + '/index.html');
  const { context: appContext, page: app } = await m.open(fx);

  const drift = [];
  for (const [cmd, previewArgs, programArgs] of calls(machine)) {
    const a = await previewAnswer(preview, cmd, previewArgs);
    const b = await bridgeCall(app, cmd, programArgs);
    assert.ok(a && a.ok, `${cmd} in the preview: ${a && a.error}`);
    assert.ok(b.ok, `${cmd} in the program: ${b.error}`);
    assert.equal(Array.isArray(a.value), Array.isArray(b.value), `${cmd}: list on one side only`);
    assert.equal(a.value === null, b.value === null, `${cmd}: null on one side only`);
    for (const [at, side] of keyDiffs(a.value, b.value, '', [])) {
      if (!known(cmd, at)) drift.push(`${cmd}: ${at || '.'} ${side}`);
    }
  }
  assert.deepEqual(drift, []);
  assert.deepEqual(KNOWN.filter((k) => !used.has(k)), [], 'known differences that no longer occur');
  await context.close();
  await appContext.close();
});
