// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ApiError } from './api';
import { errorDetail, errorMessage, replyDetail } from './errors';

describe('failure texts', () => {
  it.each([
    ['a rejected request', new ApiError('UNIQUE constraint failed'), 'UNIQUE constraint failed', 'UNIQUE constraint failed'],
    ['a request rejected without text', new ApiError(''), '', ''],
    ['a thrown error', new Error('boom'), '', 'boom'],
    ['a bare text', 'database lock poisoned', '', 'database lock poisoned'],
    ['nothing', null, '', 'null'],
    ['a detail that is no text', { response: { data: { detail: 7 } }, message: 'm' }, '', 'm'],
  ])('%s', (_, error, detail, shown) => {
    expect(replyDetail(error)).toBe(detail);
    expect(errorDetail(error)).toBe(shown);
  });

  it.each([
    [new Error('boom'), 'boom'],
    ['bare', ''],
    [undefined, ''],
  ])('message of %j', (error, text) => {
    expect(errorMessage(error)).toBe(text);
  });
});
