'use strict';
// The settings view in a plain browser with the preview backend.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, waitReady, previewPage } = require('../lib/harness');

const fx = useFixtures({ server: true });
const openPage = (query, options) => previewPage(fx, query, options);
const visibleView = (page) => page.evaluate(() => ['play', 'career', 'settings'].filter((t) => !document.getElementById('view-' + t).hidden));
const themeAttr = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));

test('the theme parameter overrides the setting until a theme is picked', async () => {
  const { context, page, go } = await openPage('?tab=settings&theme=dark', { colorScheme: 'light' });
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('vnk-mock-settings-v1', JSON.stringify({ theme: 'light' }));
      sessionStorage.setItem('seeded', '1');
    }
  });
  await go();
  await waitReady(page);
  assert.deepEqual(await visibleView(page), ['settings']);
  assert.equal(await themeAttr(page), 'dark');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(9, 13, 10)');
  await page.click('#theme-light');
  assert.equal(await themeAttr(page), 'light');
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.waitForTimeout(50);
  assert.equal(await themeAttr(page), 'light');
  await page.waitForTimeout(400);  // the mock stores the choice
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vnk-mock-settings-v1')).theme);
  assert.equal(stored, 'light');
  await context.close();
});
