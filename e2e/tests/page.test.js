'use strict';
// The page's shell in a plain browser with the preview backend: bridge, navigation, theme,
// layout, fonts and icons. Each view has its own test file.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFixtures, waitReady, screenshotPath, previewPage } = require('../lib/harness');

const fx = useFixtures({ server: true });
const openPage = (query, options) => previewPage(fx, query, options);

const visibleView = (page) => page.evaluate(() => ['play', 'career', 'settings'].filter((t) => !document.getElementById('view-' + t).hidden));
const themeAttr = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));

test('the preview backend stands in for the shell', async () => {
  const { context, page, go } = await openPage('');
  await go();
  await waitReady(page);
  const bridge = await page.evaluate(() => ({ isShell: window.VNKApi.isShell, hasMock: !!window.VNKMock }));
  assert.deepEqual(bridge, { isShell: false, hasMock: true });
  assert.equal(await page.textContent('#sidebar-pack-name'), 'Sao Vàng FC 27');
  assert.match(await page.textContent('#play-main'), /Sao Vàng FC 27/);
  assert.deepEqual(page.errors, []);
  // The controller publishes nothing.
  const globals = await page.evaluate(() => ['state', 'el', 'setActiveTab', 'applyTheme'].filter((n) => n in window));
  assert.deepEqual(globals, []);
  await context.close();
});

test('without shell and preview backend every view fails with the connection text', async () => {
  const { context, page, go } = await openPage('');
  await page.route('**/mock.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  await go();
  await waitReady(page);
  const text = 'Không tìm thấy kết nối ứng dụng.';
  assert.equal(await page.evaluate(() => window.VNKApi.isShell), false);
  assert.equal(await page.textContent('#play-main .alert-banner'), 'Không kiểm tra được bản Mod' + text + 'Thử lại');
  await page.click('.nav-btn[data-tab="career"]');
  await page.waitForFunction((t) => document.querySelector('#career-body .state-box.is-error')?.textContent === t, text);
  await page.click('.nav-btn[data-tab="settings"]');
  await page.waitForSelector('#settings-le-error');
  assert.equal(await page.textContent('#settings-le-error'), text);
  const rejected = await page.evaluate(() => window.VNKApi.call('get_settings').then(() => null, (e) => e.message));
  assert.equal(rejected, text);
  // Subscriptions give a do-nothing unsubscribe.
  assert.equal(await page.evaluate(() => window.VNKApi.listen('save-changed', () => {}).then((u) => typeof u)), 'function');
  await context.close();
});

test('navigation and the tab parameter', async () => {
  const { context, page, go } = await openPage('?tab=nowhere');
  await go();
  await waitReady(page);
  assert.deepEqual(await visibleView(page), ['play']);
  for (const tab of ['career', 'settings', 'play']) {
    await page.click(`.nav-btn[data-tab="${tab}"]`);
    assert.deepEqual(await visibleView(page), [tab]);
    const current = await page.$$eval('.nav-btn[aria-current="page"]', (b) => b.map((x) => x.dataset.tab));
    assert.deepEqual(current, [tab]);
  }
  await page.goto(fx.server.base + '/index.html?tab=career');
  await waitReady(page);
  assert.deepEqual(await visibleView(page), ['career']);
  await page.waitForFunction(() => document.querySelectorAll('#save-select option').length === 2);
  await context.close();
});

test('the system theme is followed when the setting says system', async () => {
  const { context, page, go } = await openPage('', { colorScheme: 'dark' });
  await go();
  await waitReady(page);
  assert.equal(await themeAttr(page), 'dark');
  await page.emulateMedia({ colorScheme: 'light' });
  await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'light');
  // On light the accent is dark green text, never the lime.
  const link = await page.evaluate(() => getComputedStyle(document.querySelector('.sidebar-link')).color);
  assert.equal(link, 'rgb(63, 122, 11)');
  await context.close();
});

test('before any script runs the page follows a dark system', async () => {
  const { context, page, go } = await openPage('', { colorScheme: 'dark', javaScriptEnabled: false });
  await go();
  assert.equal(await page.evaluate(() => document.documentElement.hasAttribute('data-theme')), false);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(9, 13, 10)');
  await context.close();
});

test('at 700 x 500 the navigation is a top row and nothing scrolls sideways', async () => {
  const { context, page, go } = await openPage('', { viewport: { width: 700, height: 500 } });
  await go();
  await waitReady(page);
  const layout = await page.evaluate(() => {
    const nav = document.getElementById('nav-list').getBoundingClientRect();
    const buttons = Array.from(document.querySelectorAll('.nav-btn')).map((b) => b.getBoundingClientRect());
    const main = document.getElementById('main-content');
    return {
      row: buttons.every((b) => Math.abs(b.top - buttons[0].top) < 1) && buttons[1].left > buttons[0].left,
      navOnTop: nav.bottom <= document.getElementById('main-content').getBoundingClientRect().top + 1,
      footerHidden: getComputedStyle(document.getElementById('sidebar-footer')).display === 'none',
      mainFits: main.scrollWidth <= main.clientWidth,
      pageFits: document.documentElement.scrollWidth <= window.innerWidth
    };
  });
  assert.deepEqual(layout, { row: true, navOnTop: true, footerHidden: true, mainFits: true, pageFits: true });
  await context.close();
});

test('Vietnamese text renders in Be Vietnam Pro in every weight', async () => {
  const { context, page, go } = await openPage('');
  await go();
  await waitReady(page);
  const result = await page.evaluate(async () => {
    await document.fonts.ready;
    const out = {};
    for (const w of [400, 500, 600, 700]) {
      await document.fonts.load(`${w} 14px "Be Vietnam Pro"`, 'Cài đặt Phân tích Career');
      out[w] = document.fonts.check(`${w} 14px "Be Vietnam Pro"`, 'Cài đặt Phân tích Career');
    }
    const loaded = Array.from(document.fonts).filter((f) => f.status === 'loaded' && /1EA0-1EF9/i.test(f.unicodeRange));
    out.vietnameseFaces = loaded.map((f) => String(f.weight)).sort();
    out.bodyFont = getComputedStyle(document.body).fontFamily;
    return out;
  });
  assert.deepEqual(result.vietnameseFaces, ['400', '500', '600', '700']);
  for (const w of [400, 500, 600, 700]) assert.equal(result[w], true, `weight ${w}`);
  assert.match(result.bodyFont, /^"Be Vietnam Pro"/);
  await page.screenshot({ path: screenshotPath('play-view.png') });
  await page.click('.nav-btn[data-tab="settings"]');
  await page.screenshot({ path: screenshotPath('settings-view.png') });
  await page.goto(fx.server.base + '/index.html?theme=dark');
  await waitReady(page);
  await page.screenshot({ path: screenshotPath('play-view-dark.png') });
  await context.close();
});

test('icons: slots filled, fallback, classes, distinct elements', async () => {
  const { context, page, go } = await openPage('');
  await go();
  await waitReady(page);
  const r = await page.evaluate(() => {
    const I = window.VNKIcons;
    const draw = (svg) => Array.from(svg.children).map((c) => c.outerHTML).join('');
    const unknown = I.create('no-such-icon');
    const loader = I.create('loader', 'spin');
    const a = I.create('play');
    const b = I.create('play');
    return {
      slotsEmpty: Array.from(document.querySelectorAll('[data-icon]')).filter((s) => !s.querySelector('svg.ico')).length,
      unknownIsInfo: draw(unknown) === draw(I.create('info')) && unknown.getAttribute('class') === 'ico',
      ns: unknown.namespaceURI,
      attrs: ['viewBox', 'fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'aria-hidden'].map((n) => unknown.getAttribute(n)),
      loaderClass: loader.getAttribute('class'),
      arrows: draw(I.create('arrowDown')) === draw(I.create('chevronDown')) && draw(I.create('arrowUp')) !== draw(I.create('arrowDown')),
      distinct: a !== b && !a.isSameNode(b) && draw(a) === draw(b)
    };
  });
  assert.deepEqual(r, {
    slotsEmpty: 0,
    unknownIsInfo: true,
    ns: 'http://www.w3.org/2000/svg',
    attrs: ['0 0 24 24', 'none', 'currentColor', '1.75', 'round', 'round', 'true'],
    loaderClass: 'ico spin',
    arrows: true,
    distinct: true
  });
  await context.close();
});
