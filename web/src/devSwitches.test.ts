import { describe, expect, it } from 'vitest';
import { readAdmin } from './devSwitches';

describe('developer flag', () => {
  it.each<[string, string | null | Error, boolean]>([
    ['"1"', '1', true],
    ['"true"', 'true', false],
    ['missing', null, false],
    ['unreadable storage', new Error('denied'), false],
  ])('%s → %s', (_name, stored, want) => {
    const storage = {
      getItem: () => {
        if (stored instanceof Error) throw stored;
        return stored;
      },
    };
    expect(readAdmin(storage)).toBe(want);
  });

  it('storage that cannot even be reached reads as off', () => {
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      get() {
        throw new Error('SecurityError');
      },
    });
    try {
      expect(readAdmin()).toBe(false);
    } finally {
      delete (globalThis as { localStorage?: unknown }).localStorage;
    }
  });
});
