import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { askToCross, CROSS_TIMEOUT_MS } from './crossing';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('asking the host to take a champion across', () => {
  it.each<[string, () => Promise<unknown>, boolean, boolean]>([
    ['true', () => Promise.resolve(true), true, false],
    ['false', () => Promise.resolve(false), false, false],
    ['a truthy non-boolean', () => Promise.resolve('yes'), false, false],
    ['a rejection', () => Promise.reject(new Error('bridge gone')), false, true],
    [
      'a throw',
      () => {
        throw new Error('no bridge');
      },
      false,
      true,
    ],
  ])('an answer of %s', async (_, call, want, warned) => {
    const warn = vi.fn();
    await expect(askToCross(call, { warn })).resolves.toBe(want);
    expect(warn.mock.calls.length > 0).toBe(warned);
    if (warned) expect(warn.mock.calls[0]?.[0]).toBe('cross_drag failed');
  });

  it('counts an answer that never comes as a refusal after a second, and ignores a late one', async () => {
    const warn = vi.fn();
    let answer: (v: boolean) => void = () => {};
    const asked = askToCross(() => new Promise<boolean>((r) => (answer = r)), { warn });
    let result: boolean | undefined;
    void asked.then((v) => (result = v));
    await vi.advanceTimersByTimeAsync(CROSS_TIMEOUT_MS - 1);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toBe(false);
    expect(warn).toHaveBeenCalledWith('cross_drag failed', expect.any(Error));
    answer(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(result).toBe(false);
    expect(warn).toHaveBeenCalledTimes(1);
  });
});
