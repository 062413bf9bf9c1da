// The one road to the native side. In the desktop window the page talks to
// the program through the window's script-message handler; when it is served
// by the loopback bridge (browser tests) it posts to /__invoke instead.

import { errorText } from './errors';

export interface UploadFilePayload {
  filename: string;
  content_base64: string;
}

export interface ApiRequest {
  method: string;
  path: string;
  params: Record<string, unknown>;
  body: unknown;
  files: UploadFilePayload[];
}

export interface ApiResponse<T = unknown> {
  data: T;
  status: number;
}

export interface RequestConfig {
  params?: Record<string, unknown>;
  responseType?: 'json' | 'blob';
}

interface NativeReply {
  data?: unknown;
  binary_base64?: string;
  content_type?: string;
}

interface ScriptMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { selvane?: ScriptMessageHandler } };
  }
}

export class ApiError extends Error {
  response: { data: { detail: string } };

  constructor(text: string) {
    super(text);
    this.name = 'ApiError';
    this.response = { data: { detail: text } };
  }
}

function nativeHandler(): ScriptMessageHandler | undefined {
  return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.selvane;
}

/** Whether the page runs in the program's own window (not in a browser on the loopback bridge). */
export function inProgramWindow(): boolean {
  return nativeHandler() !== undefined;
}

async function invokeThroughWindow(handler: ScriptMessageHandler, cmd: string, args: Record<string, unknown>) {
  const reply = await handler.postMessage({ cmd, args });
  return typeof reply === 'string' ? JSON.parse(reply) : reply;
}

async function invokeThroughLoopback(cmd: string, args: Record<string, unknown>) {
  const response = await fetch('/__invoke', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ cmd, args }),
  });
  const reply = (await response.json()) as { ok: boolean; value?: unknown; error?: string };
  if (!reply.ok) throw reply.error ?? 'command failed';
  return reply.value;
}

/**
 * Calls one of the program's commands. Resolves with the command's result;
 * rejects with its error text.
 */
export async function invokeCommand<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  try {
    const handler = nativeHandler();
    const value = handler ? await invokeThroughWindow(handler, cmd, args) : await invokeThroughLoopback(cmd, args);
    return value as T;
  } catch (error) {
    throw errorText(error);
  }
}

const SLICE = 32768;

/** Standard padded base64 of the bytes, built in slices to stay within argument limits. */
export function bytesToBase64(bytes: Uint8Array): string {
  let text = '';
  for (let k = 0; k < bytes.length; k += SLICE) {
    text += String.fromCharCode.apply(null, Array.from(bytes.subarray(k, k + SLICE)));
  }
  return btoa(text);
}

export function base64ToBlob(base64: string | null | undefined, type = 'application/octet-stream'): Blob {
  const text = atob(base64 ?? '');
  const bytes = new Uint8Array(text.length);
  for (let k = 0; k < text.length; k += 1) bytes[k] = text.charCodeAt(k);
  return new Blob([bytes], { type });
}

function readBytes(file: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error('file could not be read'));
    reader.readAsArrayBuffer(file);
  });
}

export async function fileToUploadPayload(file: File): Promise<UploadFilePayload> {
  const bytes = await readBytes(file);
  return { filename: file.name || 'upload.bin', content_base64: bytesToBase64(bytes) };
}

/** Splits a request body into the JSON body and the attached files. */
export async function formDataToPayload(body: unknown): Promise<{ body: unknown; files: UploadFilePayload[] }> {
  if (typeof FormData !== 'undefined' && body instanceof FormData) {
    const fields: Record<string, string> = {};
    const files: UploadFilePayload[] = [];
    for (const [name, value] of body.entries()) {
      if (typeof value === 'string') fields[name] = value;
      else files.push(await fileToUploadPayload(value));
    }
    return { body: fields, files };
  }
  return { body: body || {}, files: [] };
}

export async function sendApiRequest<T = unknown>(
  method: string,
  path: string,
  body?: unknown,
  config: RequestConfig = {},
): Promise<ApiResponse<T>> {
  try {
    const payload = await formDataToPayload(body);
    const request: ApiRequest = {
      method,
      path,
      params: config.params || {},
      body: payload.body,
      files: payload.files,
    };
    const reply = (await invokeCommand<NativeReply>('api_request', { request })) ?? {};
    if (config.responseType === 'blob') {
      return { data: base64ToBlob(reply.binary_base64, reply.content_type || undefined) as T, status: 200 };
    }
    return { data: reply.data as T, status: 200 };
  } catch (error) {
    throw new ApiError(errorText(error));
  }
}

/** A GET whose reply is JSON of type T. */
function get<T = unknown>(path: string, config?: RequestConfig & { responseType?: 'json' }): Promise<ApiResponse<T>>;
/** A GET whose reply is a binary, returned as a blob of its type. */
function get(path: string, config: RequestConfig & { responseType: 'blob' }): Promise<ApiResponse<Blob>>;
function get(path: string, config?: RequestConfig) {
  return sendApiRequest('GET', path, {}, config);
}

export const ApiClient = {
  get,
  post<T = unknown>(path: string, body?: unknown, config?: RequestConfig) {
    return sendApiRequest<T>('POST', path, body, config);
  },
  put<T = unknown>(path: string, body?: unknown, config?: RequestConfig) {
    return sendApiRequest<T>('PUT', path, body, config);
  },
  delete<T = unknown>(path: string, config?: RequestConfig) {
    return sendApiRequest<T>('DELETE', path, {}, config);
  },
};
