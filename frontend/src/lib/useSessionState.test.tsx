import { act, renderHook } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useSessionState } from './useSessionState';

beforeEach(() => sessionStorage.clear());

describe('useSessionState', () => {
  it('starts from the default and stores each change as JSON', () => {
    const { result } = renderHook(() => useSessionState('period', { start: '2024-01-01' }));
    expect(result.current[0]).toEqual({ start: '2024-01-01' });
    act(() => result.current[1]({ start: '2024-02-01' }));
    expect(result.current[0]).toEqual({ start: '2024-02-01' });
    expect(sessionStorage.getItem('period')).toBe('{"start":"2024-02-01"}');
  });

  it('reads a stored value and applies updater functions in turn', () => {
    sessionStorage.setItem('page', '3');
    const { result } = renderHook(() => useSessionState('page', 0));
    expect(result.current[0]).toBe(3);
    act(() => {
      result.current[1]((n) => n + 1);
      result.current[1]((n) => n + 1);
    });
    expect(result.current[0]).toBe(5);
    expect(sessionStorage.getItem('page')).toBe('5');
  });

  it('falls back to the default on text that is not JSON, then overwrites it', () => {
    sessionStorage.setItem('broken', '{oops');
    const { result } = renderHook(() => useSessionState('broken', 'x'));
    expect(result.current[0]).toBe('x');
    act(() => result.current[1]('y'));
    expect(sessionStorage.getItem('broken')).toBe('"y"');
  });

  it('keeps the same setter across renders', () => {
    const { result, rerender } = renderHook(() => useSessionState('k', 1));
    const first = result.current[1];
    act(() => first(2));
    rerender();
    expect(result.current[1]).toBe(first);
  });
});
