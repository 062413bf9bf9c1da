import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launch, TODAY } from '../support.mjs';

const MENU = [
  ['대시보드', '/'],
  ['헌금관리', '/donations'],
  ['지출관리', '/expenses'],
  ['분개장', '/journal'],
  ['현금출납부', '/cashbook'],
  ['개인별헌금', '/individual-donations'],
  ['가족별헌금', '/family-donations'],
  ['기간별집계', '/period-summary'],
  ['항목별집계', '/item-summary'],
  ['월간집계', '/monthly-summary'],
  ['연간집계', '/annual-summary'],
  ['결산', '/settlement'],
  ['연말정산', '/tax-receipt'],
  ['예산관리', '/budget'],
  ['관항목관리', '/accounts'],
  ['교인관리', '/members'],
  ['보고서', '/reports'],
  ['교회설정', '/church-settings'],
  ['시스템설정', '/settings'],
];

const menuState = (page) =>
  page.$$eval('.app-sidebar [data-path]', (buttons) =>
    buttons.map((b) => ({
      text: b.textContent,
      path: b.getAttribute('data-path'),
      selected: b.classList.contains('Mui-selected'),
    })),
  );
const selectedTexts = async (page) => (await menuState(page)).filter((m) => m.selected).map((m) => m.text);
const waitSelected = (page, path) =>
  page.waitForFunction(
    (p) => document.querySelector(`.app-sidebar [data-path="${p}"]`)?.classList.contains('Mui-selected'),
    path,
  );
const contentHtml = (page) => page.$eval('.app-content', (e) => e.innerHTML);

describe('application shell', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(() => browser.close());

  it('starts with the title, the sidebar in order and the header with today', async () => {
    const page = await browser.page('/');
    assert.equal(await page.title(), '셀바네(Selvane) 교회재정 프로그램 v4.0');
    await page.waitForSelector('.app-sidebar [data-path]');
    const menu = await menuState(page);
    assert.deepEqual(
      menu.map((m) => [m.text, m.path]),
      MENU,
    );
    assert.deepEqual(await selectedTexts(page), ['대시보드']);
    const sidebar = await page.textContent('.app-sidebar');
    assert.ok(sidebar.startsWith('셀바네교회재정프로그램 V4.2.3'), sidebar);
    assert.equal(await page.getAttribute('.app-sidebar-logo', 'alt'), '교회 로고');
    assert.equal(await page.getAttribute('.app-sidebar-logo', 'src'), '/prayer_bible.png');
    await page.waitForFunction(() => document.querySelector('.app-sidebar-logo').complete);
    const logo = await page.$eval('.app-sidebar-logo', (img) => {
      const box = img.getBoundingClientRect();
      return { loaded: img.naturalWidth > 0, size: [box.width, box.height], fit: getComputedStyle(img).objectFit };
    });
    assert.deepEqual(logo, { loaded: true, size: [88, 88], fit: 'cover' });
    assert.equal(await page.textContent('.app-header h1'), '셀바네 교회재정관리시스템');
    const [y, m, d] = TODAY.split('-').map(Number);
    const today = `${y}년 ${m}월 ${d}일`;
    assert.equal(await page.textContent('.app-header .MuiChip-label'), `오늘: ${today}`);
    const colors = await page.evaluate(() => ({
      header: getComputedStyle(document.querySelector('.app-header')).backgroundColor,
      sidebar: getComputedStyle(document.querySelector('.app-sidebar .MuiDrawer-paper')).backgroundColor,
      selected: getComputedStyle(document.querySelector('.app-sidebar .Mui-selected')).borderLeft,
      font: getComputedStyle(document.querySelector('.app-sidebar .MuiListItemText-primary')).fontFamily,
    }));
    assert.deepEqual(colors, {
      header: 'rgb(76, 175, 80)',
      sidebar: 'rgb(44, 62, 80)',
      selected: '4px solid rgb(76, 175, 80)',
      font: '"Malgun Gothic", Arial, sans-serif',
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('loads the script and style sheet with crossorigin', async () => {
    const page = await browser.page('/');
    const head = await page.$$eval('script[src], link[rel=stylesheet]', (els) =>
      els.map((e) => [e.tagName, e.getAttribute('crossorigin')]),
    );
    assert.deepEqual(head, [
      ['SCRIPT', ''],
      ['LINK', ''],
    ]);
    await page.close();
  });

  it('navigates through every entry and selects exactly that one', async () => {
    const page = await browser.page('/');
    await page.waitForSelector('.app-sidebar [data-path]');
    for (const [text, path] of [...MENU.slice(1), MENU[0]]) {
      await page.click(`.app-sidebar [data-path="${path}"]`);
      await page.waitForURL((url) => url.pathname === path);
      await waitSelected(page, path);
      assert.deepEqual(await selectedTexts(page), [text]);
    }
    await page.close();
  });

  it('survives a reload on a client route and goes back in history', async () => {
    const page = await browser.page('/');
    await page.click('.app-sidebar [data-path="/members"]');
    await page.waitForURL((url) => url.pathname === '/members');
    await page.reload();
    await page.waitForSelector('.app-sidebar .Mui-selected');
    assert.deepEqual(await selectedTexts(page), ['교인관리']);
    await page.goBack();
    await page.waitForURL((url) => url.pathname === '/');
    await waitSelected(page, '/');
    assert.deepEqual(await selectedTexts(page), ['대시보드']);
    await page.close();
  });

  it('selects nothing on an unknown path, or on a screen reached with a trailing slash or other letter case', async () => {
    for (const path of ['/no-such-screen', '/donations/', '/Members']) {
      const page = await browser.page(path);
      await page.waitForSelector('.app-sidebar [data-path]');
      assert.deepEqual(await selectedTexts(page), [], path);
      if (path === '/no-such-screen') assert.equal(await contentHtml(page), '', path);
      else await page.waitForFunction(() => document.querySelector('.app-content')?.textContent?.length > 0);
      assert.equal(await page.textContent('.app-header h1'), '셀바네 교회재정관리시스템');
      await page.close();
    }
  });

  it('opens another screen at its top, however far the last one was scrolled', async () => {
    const page = await browser.page('/church-settings');
    await page.setViewportSize({ width: 960, height: 620 });
    await page.getByRole('button', { name: '저장' }).scrollIntoViewIfNeeded();
    assert.ok(await page.$eval('.app-content', (content) => content.scrollTop > 0), 'the settings are scrolled down');
    await page.locator('.app-sidebar [data-path="/settings"]').click();
    await page.getByRole('heading', { name: '시스템설정' }).waitFor();
    assert.equal(await page.$eval('.app-content', (content) => content.scrollTop), 0);
    await page.close();
  });

  it('keeps the sidebar 216px wide at the minimum window and scrolls only inside', async () => {
    const page = await browser.page('/');
    await page.setViewportSize({ width: 960, height: 620 });
    await page.waitForSelector('.app-sidebar [data-path]');
    const layout = await page.evaluate(() => {
      const paper = document.querySelector('.app-sidebar .MuiDrawer-paper');
      const content = document.querySelector('.app-content');
      content.appendChild(Object.assign(document.createElement('div'), { style: 'height: 3000px' }));
      return {
        sidebar: document.querySelector('.app-sidebar').getBoundingClientRect().width,
        paper: paper.getBoundingClientRect().width,
        sidebarScrolls: paper.scrollHeight > paper.clientHeight && getComputedStyle(paper).overflowY === 'auto',
        contentScrolls: content.scrollHeight > content.clientHeight && getComputedStyle(content).overflowY === 'auto',
        pageScrolls: document.scrollingElement.scrollHeight > window.innerHeight,
        headerTop: document.querySelector('.app-header').getBoundingClientRect().top,
      };
    });
    assert.deepEqual(layout, {
      sidebar: 216,
      paper: 216,
      sidebarScrolls: true,
      contentScrolls: true,
      pageScrolls: false,
      headerTop: 0,
    });
    await page.close();
  });
});
