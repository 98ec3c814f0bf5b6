'use strict';
// The career view in a plain browser with the preview backend.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, waitReady, previewPage } = require('../lib/harness');

const fx = useFixtures({ server: true });
const openPage = (query, options) => previewPage(fx, query, options);

test('a save-changed notice of another career shows the career badge until the career view opens', async () => {
  const { context, page, go } = await openPage('?tab=career');
  await go();
  await waitReady(page);
  await page.waitForSelector('#career-tabpanel');
  const other = await page.$eval('#save-select', (s) => s.options[1].value);
  await page.click('.nav-btn[data-tab="play"]');
  await page.evaluate((p) => window.VNKMock.emit('save-changed', { path: p }), other);
  await page.waitForSelector('#nav-career-badge:not([hidden])');
  await page.click('.nav-btn[data-tab="career"]');
  assert.equal(await page.isHidden('#nav-career-badge'), true);
  await context.close();
});
