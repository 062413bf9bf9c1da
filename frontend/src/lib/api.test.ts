import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ApiClient,
  ApiError,
  base64ToBlob,
  bytesToBase64,
  fileToUploadPayload,
  formDataToPayload,
  invokeCommand,
  sendApiRequest,
} from './api';

const text = (s: string) => new TextEncoder().encode(s);

// jsdom's Blob has no arrayBuffer(); read it the way the page reads files.
function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

interface Sent {
  cmd: string;
  args: any;
}

/** Replaces the loopback channel with a function of the posted command. */
function loopback(answer: (sent: Sent) => unknown) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      expect(url).toBe('/__invoke');
      expect(init.method).toBe('POST');
      const message = JSON.parse(String(init.body)) as Sent;
      sent.push(message);
      return new Response(JSON.stringify(answer(message)));
    }),
  );
  return sent;
}

afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as any).webkit;
  vi.restoreAllMocks();
});

describe('bytesToBase64 and base64ToBlob', () => {
  it.each([
    ['', ''],
    ['f', 'Zg=='],
    ['fo', 'Zm8='],
    ['foo', 'Zm9v'],
  ])('%j -> %j', (input, output) => {
    expect(bytesToBase64(text(input))).toBe(output);
  });

  it('round-trips a buffer larger than one slice', async () => {
    const bytes = new Uint8Array(100_000).map((_, k) => (k * 31) % 256);
    const blob = base64ToBlob(bytesToBase64(bytes), 'image/png');
    expect(blob.type).toBe('image/png');
    expect(await blobBytes(blob)).toEqual(bytes);
  });

  it('turns a missing text into an empty octet-stream blob', () => {
    const blob = base64ToBlob(undefined);
    expect(blob.size).toBe(0);
    expect(blob.type).toBe('application/octet-stream');
  });
});

describe('formDataToPayload', () => {
  it('splits a form into fields and files, later fields winning', async () => {
    const form = new FormData();
    form.append('name', '홍길동');
    form.append('file', new File([text('abc')], 'photo.jpg'));
    form.append('memo', 'first');
    form.append('memo', 'second');
    expect(await formDataToPayload(form)).toEqual({
      body: { name: '홍길동', memo: 'second' },
      files: [{ filename: 'photo.jpg', content_base64: 'YWJj' }],
    });
  });

  it.each([undefined, null, 0, '', false])('sends %j as an empty object', async (body) => {
    expect(await formDataToPayload(body)).toEqual({ body: {}, files: [] });
  });

  it('passes an object through', async () => {
    const body = { amount: '1,000' };
    expect(await formDataToPayload(body)).toEqual({ body, files: [] });
  });

  it('names a nameless file upload.bin', async () => {
    expect(await fileToUploadPayload(new File([text('x')], ''))).toEqual({
      filename: 'upload.bin',
      content_base64: 'eA==',
    });
  });
});

describe('sendApiRequest over the loopback channel', () => {
  it('sends all five request keys and resolves with the reply data', async () => {
    const sent = loopback(() => ({ ok: true, value: { data: [{ id: 1 }] } }));
    const reply = await ApiClient.get('/api/members/');
    expect(reply).toEqual({ data: [{ id: 1 }], status: 200 });
    expect(sent).toEqual([
      {
        cmd: 'api_request',
        args: { request: { method: 'GET', path: '/api/members/', params: {}, body: {}, files: [] } },
      },
    ]);
  });

  it.each([
    ['post', 'POST'],
    ['put', 'PUT'],
  ] as const)('%s sends its body and params', async (method, wire) => {
    const sent = loopback(() => ({ ok: true, value: { data: { message: 'ok' } } }));
    await ApiClient[method]('/api/x/1', { a: 1 }, { params: { year: 2024 } });
    expect(sent[0].args.request).toEqual({ method: wire, path: '/api/x/1', params: { year: 2024 }, body: { a: 1 }, files: [] });
  });

  it('delete sends no body', async () => {
    const sent = loopback(() => ({ ok: true, value: { data: null } }));
    await ApiClient.delete('/api/x/2');
    expect(sent[0].args.request.body).toEqual({});
  });

  it('turns a native error text into ApiError with the same detail', async () => {
    loopback(() => ({ ok: false, error: 'Unsupported API route: GET /api/nope' }));
    const failure = await ApiClient.get('/api/nope').catch((e) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure.message).toBe('Unsupported API route: GET /api/nope');
    expect(failure.response).toEqual({ data: { detail: 'Unsupported API route: GET /api/nope' } });
  });

  it('turns a channel failure into ApiError', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    const failure = await sendApiRequest('GET', '/api/x').catch((e) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure.response.data.detail).toBe('Failed to fetch');
  });

  it('returns a binary reply as a blob of its type', async () => {
    loopback(() => ({ ok: true, value: { data: null, binary_base64: 'YWJj', content_type: 'image/png' } }));
    const { data } = await ApiClient.get('/api/photo', { responseType: 'blob' });
    expect(data).toBeInstanceOf(Blob);
    expect(data.type).toBe('image/png');
    expect(new TextDecoder().decode(await blobBytes(data))).toBe('abc');
  });

  it('returns an empty octet-stream blob when the reply has no binary part', async () => {
    loopback(() => ({ ok: true, value: { data: {} } }));
    const { data } = await ApiClient.get('/api/photo', { responseType: 'blob' });
    expect(data.size).toBe(0);
    expect(data.type).toBe('application/octet-stream');
  });
});

describe('invokeCommand through the window message handler', () => {
  let postMessage: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    postMessage = vi.fn();
    (window as any).webkit = { messageHandlers: { selvane: { postMessage } } };
    vi.stubGlobal('fetch', vi.fn(() => Promise.reject(new Error('the loopback must not be used'))));
  });

  it('posts {cmd, args} and parses the JSON text result', async () => {
    postMessage.mockResolvedValue('{"path":"C:\\\\Users\\\\a.xlsx"}');
    expect(await invokeCommand('read_file_as_base64', { path: 'x' })).toEqual({ path: 'C:\\Users\\a.xlsx' });
    expect(postMessage).toHaveBeenCalledWith({ cmd: 'read_file_as_base64', args: { path: 'x' } });
  });

  it('resolves null results', async () => {
    postMessage.mockResolvedValue('null');
    expect(await invokeCommand('open_folder', { path: '/tmp' })).toBeNull();
  });

  it('rejects with the bare error text', async () => {
    postMessage.mockRejectedValue('database lock poisoned');
    await expect(invokeCommand('api_request', {})).rejects.toBe('database lock poisoned');
    postMessage.mockRejectedValue(new Error('boom'));
    await expect(invokeCommand('api_request', {})).rejects.toBe('boom');
  });
});
