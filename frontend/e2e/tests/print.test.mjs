import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { assertA4, countPrints, fixturePath, launch, readPdf, TODAY } from '../support.mjs';

const PRODUCT = '셀바네(Selvane) 교회재정 프로그램';

/** Opens the print scene with the print function replaced by a counter, and clicks print. */
async function startPrint(browser, rows) {
  const page = await browser.page(fixturePath('print', { rows: String(rows), pageRows: '18' }), { scripts: [countPrints] });
  const button = page.getByRole('button', { name: /인쇄/ });
  assert.equal(await button.innerText(), '인쇄 준비중');
  assert.equal(await button.isDisabled(), true);
  const titleBefore = await page.title();
  await page.getByRole('button', { name: '목록 인쇄' }).click({ timeout: 10000 });
  await page.waitForFunction(() => window.printCalls === 1, null, { timeout: 10000 });
  return { page, titleBefore };
}

function liveState(page) {
  return page.evaluate(() => ({
    roots: document.querySelectorAll('#print-root-live').length,
    styles: document.querySelectorAll('style[data-print-button-style="true"]').length,
    printing: document.body.classList.contains('printing-from-button'),
    title: document.title,
    afterPrintCalls: window.fixture.afterPrintCalls,
  }));
}

describe('printing A4 documents', () => {
  let browser;
  let dir;
  before(async () => {
    browser = await launch();
    dir = mkdtempSync(join(tmpdir(), 'selvane-pdf-'));
  });
  after(async () => {
    await browser.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('prints an empty list as one A4 page with its header row and footer 1 / 1', async () => {
    const { page, titleBefore } = await startPrint(browser, 0);
    assert.deepEqual(await liveState(page), {
      roots: 1,
      styles: 1,
      printing: true,
      title: '헌금 목록 인쇄',
      afterPrintCalls: 0,
    });
    const pdf = readPdf(dir, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    assert.equal(pdf.pages, 1);
    assertA4(pdf.size);
    const [only] = pdf.texts;
    for (const part of ['헌금 목록', '2024-01-01 ~ 2024-12-31', '날짜', '이름', '금액', '출력일: ', PRODUCT]) {
      assert.ok(only.includes(part), `${part} missing in:\n${only}`);
    }
    assert.match(only, /\b1\s*\/\s*1\b/);
    assert.ok(!only.includes('대시보드'), 'the screen must not be printed');

    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await page.waitForFunction(() => !document.getElementById('print-root-live'));
    assert.deepEqual(await liveState(page), {
      roots: 0,
      styles: 0,
      printing: false,
      title: titleBefore,
      afterPrintCalls: 1,
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('prints 37 rows at 18 a page as three pages, the summary on the first only', async () => {
    const { page } = await startPrint(browser, 37);
    const seal = await page.getAttribute('#print-root-live img.fixture-seal', 'src');
    assert.match(seal, /^data:image\/png;base64,/);
    const footers = await page.$$eval('#print-root-live .a4-page-footer', (all) =>
      all.map((f) => Array.from(f.children, (c) => c.textContent)),
    );
    const printedOn = `출력일: ${TODAY.split('-').map(Number).join('. ')}.`;
    assert.deepEqual(footers, [1, 2, 3].map((n) => [printedOn, `${n} / 3`, PRODUCT]));
    const pdf = readPdf(dir, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    assert.equal(pdf.pages, 3);
    assertA4(pdf.size);
    pdf.texts.forEach((text, k) => {
      assert.match(text, new RegExp(`\\b${k + 1}\\s*/\\s*3\\b`), `page ${k + 1} footer:\n${text}`);
      assert.ok(text.includes('출력일: '), `page ${k + 1} date`);
      assert.ok(text.includes(PRODUCT), `page ${k + 1} product line`);
      assert.ok(text.includes('헌금 목록'), `page ${k + 1} title`);
      assert.equal(text.includes('합계'), k === 0, `summary on page ${k + 1}`);
    });
    const rowsOn = pdf.texts.map((text) => (text.match(/[\d,]+원/g) ?? []).length);
    assert.deepEqual(rowsOn, [18 + 1, 18, 1]); // the first page also holds the total
    assert.ok(pdf.texts[2].includes('37,000원'));

    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await page.waitForFunction(() => !document.getElementById('print-root-live'));
    assert.equal((await liveState(page)).afterPrintCalls, 1);
    await page.close();
  });

  it('lays the print root out at 210 mm in print media, hiding the screen', async () => {
    const { page } = await startPrint(browser, 3);
    await page.emulateMedia({ media: 'print' });
    const layout = await page.evaluate(() => {
      const mm = 96 / 25.4;
      const root = document.getElementById('print-root-live');
      const pageBox = root.querySelector('.a4-page').getBoundingClientRect();
      const visible = Array.from(document.body.children)
        .filter((e) => getComputedStyle(e).display !== 'none')
        .map((e) => e.id || e.tagName);
      return {
        root: Math.round(root.getBoundingClientRect().width / mm),
        page: [Math.round(pageBox.width / mm), Math.round(pageBox.height / mm)],
        visible,
      };
    });
    assert.deepEqual(layout, { root: 210, page: [210, 297], visible: ['print-root-live'] });
    await page.emulateMedia({ media: 'screen' });
    await page.close();
  });
});
