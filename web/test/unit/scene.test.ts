import { afterEach, describe, expect, it } from 'vitest';
import { bus } from '../../src/companionBus';
import { IS_HOME, NEIGHBORS, WIN, applyRole, readAdmin } from '../../src/scene';

afterEach(() => applyRole({ label: 'main', isHome: true, neighbors: { left: null, right: null } }));

describe('window role', () => {
  it('sets the label, IS_HOME, the bus flag and the neighbours', () => {
    applyRole({ label: 'overlay-1', isHome: false, neighbors: { left: 'main', right: null } });
    expect([WIN.label, IS_HOME, bus.isHome]).toEqual(['overlay-1', false, false]);
    expect(NEIGHBORS).toEqual({ left: 'main', right: null });
    applyRole({ label: 'main', isHome: true, neighbors: { left: null, right: 'overlay-1' } });
    expect([IS_HOME, bus.isHome]).toEqual([true, true]);
    expect(NEIGHBORS).toEqual({ left: null, right: 'overlay-1' });
  });
});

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
