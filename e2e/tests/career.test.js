'use strict';
// The career view in a plain browser with the preview backend.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, waitReady, previewPage } = require('../lib/harness');

const fx = useFixtures({ server: true });
const openPage = (query, options) => previewPage(fx, query, options);

test('a save-changed notice shows the career badge until the career view opens', async () => {
  const { context, page, go } = await openPage('?demo=save-changed&demoDelay=50');
  await go();
  await waitReady(page);
  await page.waitForSelector('#nav-career-badge:not([hidden])');
  await page.click('.nav-btn[data-tab="career"]');
  assert.equal(await page.isHidden('#nav-career-badge'), true);
  await context.close();
});
