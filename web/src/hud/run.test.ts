import { describe, expect, it } from 'vitest';
import { dayKey } from '../storage';
import { RUN_KEY, type RunStore, createRunTime } from './run';

function memStore(init?: string): RunStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  if (init !== undefined) data.set(RUN_KEY, init);
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
  };
}

const at = (y: number, mo: number, d: number, h = 12, mi = 0): number => new Date(y, mo - 1, d, h, mi).getTime();

function clock(start: number): { now: () => number; advance(ms: number): void } {
  let t = start;
  return { now: () => t, advance: (ms) => void (t += ms) };
}

describe('dayKey', () => {
  it.each([
    [new Date(2026, 11, 4), '2026-12-4'],
    [new Date(2027, 0, 1, 0, 0, 1), '2027-1-1'],
    [new Date(2026, 9, 31, 23, 59, 59), '2026-10-31'],
  ])('%s gives %s', (d, key) => {
    expect(dayKey(d)).toBe(key);
  });
});

describe('run record', () => {
  it('continues a record from today and starts a record from another day at 0', () => {
    const c = clock(at(2026, 12, 4));
    const today = createRunTime({
      isHome: true,
      store: memStore(JSON.stringify({ date: '2026-12-4', ms: 90_000, peek: false })),
      now: c.now,
    });
    const yesterday = createRunTime({
      isHome: true,
      store: memStore(JSON.stringify({ date: '2026-12-3', ms: 90_000, peek: false })),
      now: c.now,
    });
    c.advance(5_000);
    expect(today.todayRunMs()).toBe(95_000);
    expect(yesterday.todayRunMs()).toBe(5_000);
  });

  it('keeps the peek flag on any date', () => {
    const store = memStore(JSON.stringify({ date: '2020-1-1', ms: 5, peek: true }));
    expect(createRunTime({ isHome: false, store, now: () => at(2026, 12, 4) }).peek).toBe(true);
  });

  it.each([
    ['missing', undefined],
    ['not JSON', '{oops'],
    ['not an object', '[1,2]'],
    ['a bad total', JSON.stringify({ date: '2026-12-4', ms: 'lots', peek: 'yes' })],
    ['a negative total', JSON.stringify({ date: '2026-12-4', ms: -4, peek: 1 })],
  ])('a record that is %s counts as empty', (_, raw) => {
    const rt = createRunTime({ isHome: true, store: memStore(raw), now: () => at(2026, 12, 4) });
    expect(rt.runBaseMs).toBe(0);
    expect(rt.peek).toBe(false);
  });

  it('counts as empty when storage cannot be read, and ignores a failed write', () => {
    const broken: RunStore = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    const rt = createRunTime({ isHome: true, store: broken, now: () => at(2026, 12, 4) });
    expect(rt.runBaseMs).toBe(0);
    expect(() => rt.persistRun()).not.toThrow();
  });

  it('writes the date of the moment of writing, carrying the total past midnight', () => {
    const store = memStore(JSON.stringify({ date: '2026-12-4', ms: 60_000, peek: false }));
    const c = clock(at(2026, 12, 4, 23, 59));
    const rt = createRunTime({ isHome: true, store, now: c.now });
    rt.peek = true;
    c.advance(120_000);
    rt.persistRun();
    expect(JSON.parse(store.data.get(RUN_KEY) ?? '')).toEqual({
      date: '2026-12-5',
      ms: 180_000,
      peek: true,
    });
  });

  it('is never written by a satellite, nor by the home window once stopped', () => {
    const sat = memStore();
    createRunTime({ isHome: false, store: sat, now: () => 1 }).persistRun();
    expect(sat.data.has(RUN_KEY)).toBe(false);

    const home = memStore();
    const rt = createRunTime({ isHome: true, store: home, now: () => 1 });
    rt.stop();
    rt.persistRun();
    expect(home.data.has(RUN_KEY)).toBe(false);
  });
});
