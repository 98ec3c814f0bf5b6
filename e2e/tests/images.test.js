'use strict';
// Faces and crests of the game's data, loaded by the page from the shell's image base under
// the page's content security policy.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, useMachineProgram } = require('../lib/harness');

const fx = useFixtures();
const m = useMachineProgram();

test('a face and a crest load from the image base; an unknown id does not', async () => {
  const { context, page } = await m.open(fx);
  const violations = [];
  page.on('console', (msg) => { if (/Content Security Policy/.test(msg.text())) violations.push(msg.text()); });
  const r = await page.evaluate(async () => {
    const seen = [];
    document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
    const load = (path) => new Promise((resolve) => {
      const img = document.createElement('img');
      img.onload = () => resolve(img.naturalWidth + 'x' + img.naturalHeight);
      img.onerror = () => resolve('error');
      img.src = window.__VNK_SHELL__.imageBase + path;
      document.body.appendChild(img);
    });
    return { face: await load('/face/201'), crest: await load('/crest/5.png'), missing: await load('/face/202'), seen };
  });
  assert.equal(r.face, '8x8');
  assert.equal(r.crest, '4x4');
  assert.equal(r.missing, 'error');
  assert.deepEqual(r.seen, []);
  assert.deepEqual(violations, []);
  await context.close();
});
