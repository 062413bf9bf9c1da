import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { BASE, SEAL_PNG, THIS_YEAR, api, handPause, invoke, launch } from '../support.mjs';

// A 1 x 1 JPEG.
const SEAL_JPEG = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBD/wAARCAABAAEDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAAAAAAAAAAAAAHCf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ADoDFU3/2Q==',
  'base64',
);

/** The form opens once the stored profile has filled it. */
const formReady = (page) => page.waitForFunction(() => document.querySelector('fieldset')?.disabled === false);

const tag = `e2e${Date.now().toString(36)}`;

describe('church settings screen', () => {
  let browser;
  before(async () => {
    browser = await launch();
    await browser.warm('/church-settings');
  });
  after(() => browser.close());

  it('saves the profile with a seal and shows both again', async () => {
    const page = await browser.page('/church-settings');
    await page.getByRole('heading', { name: '교회 설정' }).waitFor();
    await formReady(page);
    const name = page.getByLabel('교회명');
    await name.fill('   ');
    await page.getByRole('button', { name: '저장' }).click();
    await page.getByRole('alert').filter({ hasText: '교회명을 입력해 주세요.' }).waitFor();

    await name.fill(`${tag}교회`);
    await page.getByLabel('담임목사 / 기부금 수령인').fill('김목사');
    await page.getByLabel('사업자등록번호 (고유번호)').fill('123-56-789');
    await page.getByLabel('주소').fill('강원도 춘천시');
    const legal = page.getByLabel('기부금공제대상 공익법인등 근거법령');
    await legal.fill('');
    await page.getByRole('combobox', { name: '회계연도' }).click();
    const year = THIS_YEAR;
    await page.getByRole('option').first().waitFor();
    const options = await page.getByRole('option').allInnerTexts();
    assert.deepEqual(options, Array.from({ length: 10 }, (_, k) => `${year - 2 + k}년`));
    await page.getByRole('option', { name: `${year + 1}년` }).click();
    await page.setInputFiles('[data-testid=seal-input]', { name: 'seal.png', mimeType: 'image/png', buffer: SEAL_PNG });
    await page.getByRole('img', { name: '교회 도장' }).waitFor();
    await page.getByRole('button', { name: '저장' }).click();
    await page.getByRole('alert').filter({ hasText: '교회 정보가 저장됐습니다.' }).waitFor();

    const profile = await api(BASE, 'GET', '/api/settings/church');
    assert.equal(profile.name, `${tag}교회`);
    assert.equal(profile.pastor, '김목사');
    assert.equal(profile.registration_number, '123-56-789');
    assert.equal(profile.legal_basis, '');
    assert.equal(profile.fiscal_year, year + 1);
    const seal = await invoke(BASE, 'GET', '/api/settings/church-seal');
    assert.equal(Buffer.from(seal.binary_base64, 'base64').compare(SEAL_PNG), 0);

    // A stored empty legal basis comes back as the default; 제거 sends nothing.
    const again = await browser.page('/church-settings');
    await again.getByRole('img', { name: '교회 도장' }).waitFor();
    await formReady(again);
    assert.equal(await again.getByLabel('교회명').inputValue(), `${tag}교회`);
    assert.equal(await again.getByLabel('기부금공제대상 공익법인등 근거법령').inputValue(), '「법인세법 시행령」 제39조제1항제1호마목');
    await again.getByRole('button', { name: '제거' }).click();
    await again.getByRole('img', { name: '교회 도장' }).waitFor({ state: 'detached' });
    await again.getByRole('button', { name: '저장' }).click();
    await again.getByRole('alert').filter({ hasText: '교회 정보가 저장됐습니다.' }).waitFor();
    assert.equal((await api(BASE, 'GET', '/api/settings/church')).legal_basis, '「법인세법 시행령」 제39조제1항제1호마목');
    assert.ok((await invoke(BASE, 'GET', '/api/settings/church-seal')).binary_base64);
    assert.deepEqual([...page.errors, ...again.errors], []);
    await page.close();
    await again.close();
  });

  it('refuses a seal the window cannot draw, and draws a stored JPEG seal on the settings and receipt screens', async () => {
    // The seal screens read: a picture drawn at its own size, not a broken image.
    const drawn = (page, selector) =>
      page.waitForFunction((css) => {
        const img = document.querySelector(css);
        return img?.complete && img.naturalWidth > 0;
      }, selector);
    const before = (await invoke(BASE, 'GET', '/api/settings/church-seal')).binary_base64;
    const refusal = '저장 실패: 화면에 표시할 수 없는 파일입니다. PNG, JPEG, GIF, WebP, BMP 그림 파일만 올릴 수 있습니다.';
    const page = await browser.page('/church-settings');
    await formReady(page);
    for (const file of [
      { name: 'seal.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><circle r="4"/></svg>') },
      { name: 'seal.png', mimeType: 'image/png', buffer: Buffer.from('교회 도장입니다\n') },
    ]) {
      await page.setInputFiles('[data-testid=seal-input]', file);
      await handPause(page);
      await page.getByRole('button', { name: '저장' }).click();
      const shown = page.getByRole('alert').filter({ hasText: refusal });
      await shown.waitFor();
      // Closed, so that the next refusal is one of its own.
      await shown.getByRole('button').click();
      await shown.waitFor({ state: 'detached' });
      assert.equal((await invoke(BASE, 'GET', '/api/settings/church-seal')).binary_base64, before);
    }

    await page.setInputFiles('[data-testid=seal-input]', { name: 'seal.jpg', mimeType: 'image/jpeg', buffer: SEAL_JPEG });
    await handPause(page);
    await page.getByRole('button', { name: '저장' }).click();
    await page.getByRole('alert').filter({ hasText: '교회 정보가 저장됐습니다.' }).waitFor();
    const stored = await invoke(BASE, 'GET', '/api/settings/church-seal');
    assert.equal(stored.content_type, 'image/jpeg');

    const again = await browser.page('/church-settings');
    await drawn(again, 'img[alt="교회 도장"]');
    const member = `도장${tag}`;
    await api(BASE, 'POST', '/api/members', { body: { name: member } });
    const receipt = await browser.page('/tax-receipt');
    await receipt.getByRole('combobox').first().click();
    await receipt.getByRole('option', { name: new RegExp(member) }).click();
    await drawn(receipt, '.receipt-seal-img');
    assert.deepEqual([...page.errors, ...again.errors, ...receipt.errors], []);
    await page.close();
    await again.close();
    await receipt.close();
  });

  it('keeps the saved profile and the chosen seal when the seal upload fails', async () => {
    const page = await browser.page('/church-settings', {
      answers: {
        '/api/settings/church-seal': (request) =>
          request.method === 'POST' ? { ok: false, error: 'No space left on device (os error 28)' } : null,
      },
    });
    await formReady(page);
    assert.equal(await page.getByLabel('교회명').inputValue(), `${tag}교회`);
    await page.getByLabel('교회명').fill(`${tag}교회2`);
    await page.setInputFiles('[data-testid=seal-input]', { name: 'seal.png', mimeType: 'image/png', buffer: SEAL_PNG });
    await page.getByRole('button', { name: '저장' }).click();
    await page.getByRole('alert').filter({ hasText: '저장 실패: No space left on device (os error 28)' }).waitFor();
    assert.equal((await api(BASE, 'GET', '/api/settings/church')).name, `${tag}교회2`);
    await page.close();
  });
});
