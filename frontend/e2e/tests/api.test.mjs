import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { fixturePath, launch } from '../support.mjs';

/** Runs `call` in the page and returns what it posted to /__invoke and what it settled with. */
async function traced(page, call, arg) {
  const posted = [];
  const listener = (request) => {
    if (request.url().endsWith('/__invoke')) posted.push(JSON.parse(request.postData()));
  };
  page.on('request', listener);
  const outcome = await page.evaluate(call, arg);
  page.off('request', listener);
  return { posted, outcome };
}

describe('API client against the bridge', () => {
  let browser;
  let page;
  before(async () => {
    browser = await launch();
    page = await browser.page(fixturePath('none'));
    await page.waitForFunction(() => window.fixture);
  });
  after(() => browser.close());

  it('sends the exact api_request payload of a GET and resolves with the data', async () => {
    const { posted, outcome } = await traced(page, () =>
      window.fixture.ApiClient.get('/api/donations/count', { params: { start_date: '2024-01-01', end_date: '2024-12-31' } }),
    );
    assert.deepEqual(posted, [
      {
        cmd: 'api_request',
        args: {
          request: {
            method: 'GET',
            path: '/api/donations/count',
            params: { start_date: '2024-01-01', end_date: '2024-12-31' },
            body: {},
            files: [],
          },
        },
      },
    ]);
    assert.deepEqual(outcome, { data: { count: 0, end_date: '2024-12-31', start_date: '2024-01-01' }, status: 200 });
  });

  it('sends a form with a file as one file and an object of the text fields', async () => {
    const { posted, outcome } = await traced(page, async () => {
      const form = new FormData();
      form.append('name', '홍길동');
      form.append('file', new File([new Uint8Array([1, 2, 3, 250])], 'photo.png', { type: 'image/png' }));
      form.append('phone', '010-1234-5678');
      try {
        return await window.fixture.ApiClient.post('/api/no-such-upload/', form);
      } catch (error) {
        return { name: error.name, message: error.message, detail: error.response.data.detail };
      }
    });
    assert.deepEqual(posted[0].args.request, {
      method: 'POST',
      path: '/api/no-such-upload/',
      params: {},
      body: { name: '홍길동', phone: '010-1234-5678' },
      files: [{ filename: 'photo.png', content_base64: 'AQID+g==' }],
    });
    // The native error text reaches the screen unchanged.
    assert.deepEqual(outcome, {
      name: 'ApiError',
      message: 'Unsupported API route: POST /api/no-such-upload',
      detail: 'Unsupported API route: POST /api/no-such-upload',
    });
  });

  it('rejects invokeCommand with the bare error text of an unknown command', async () => {
    const outcome = await page.evaluate(() => window.fixture.invokeCommand('no_such_command').catch((e) => ({ e })));
    assert.deepEqual(outcome, { e: 'command no_such_command not found' });
  });
});
