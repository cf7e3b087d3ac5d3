import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { trackActiveChampion } from '../activeChampion';
import type { Role } from '../types';
import { type ChampionId, createBus } from '../companionBus';
import { REVEAL_GLOW, REVEAL_SAFETY_MS, type RevealUnit, startReveal, unlockChampion } from './unlock';

function revealUnit() {
  const plays: [Role, number | undefined][] = [];
  const u: RevealUnit = {
    aiState: 'aim',
    locked: { target: 1 },
    element: { color: 0x9b6bff },
    champ: { onFinish: null, play: (role, fade) => void plays.push([role, fade]) },
  };
  return { u, plays };
}

describe('startReveal', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it('plays ascend, celebrate, then idle, with both bursts', () => {
    const { u, plays } = revealUnit();
    const bursts: number[] = [];
    startReveal(u, (_, c) => void bursts.push(c));
    expect(u).toMatchObject({ aiState: 'reveal', locked: null });
    u.champ.onFinish?.('ascend');
    u.champ.onFinish?.('celebrate');
    expect(plays).toEqual([
      ['ascend', 0.15],
      ['celebrate', 0.2],
      ['idle', 0.5],
    ]);
    expect(u.aiState).toBe('idle');
    expect(u.champ.onFinish).toBeNull();
    expect(bursts).toEqual([0x9b6bff, REVEAL_GLOW]);
  });

  it('returns to idle after the safety time when no clip ever finishes', () => {
    const { u } = revealUnit();
    startReveal(u, () => {});
    vi.advanceTimersByTime(REVEAL_SAFETY_MS - 1);
    expect(u.aiState).toBe('reveal');
    vi.advanceTimersByTime(1);
    expect(u.aiState).toBe('idle');
    expect(u.champ.onFinish).toBeNull();
  });

  it('a failing burst does not stop the reveal', () => {
    const { u, plays } = revealUnit();
    startReveal(u, () => {
      throw new Error('no effects');
    });
    expect(plays).toEqual([['ascend', 0.15]]);
    vi.advanceTimersByTime(REVEAL_SAFETY_MS);
    expect(u.aiState).toBe('idle');
  });

  it('the safety time leaves a unit that has moved on alone', () => {
    const { u } = revealUnit();
    startReveal(u, () => {});
    u.champ.onFinish?.('ascend');
    u.champ.onFinish?.('celebrate');
    u.aiState = 'aim';
    const later = (): void => {};
    u.champ.onFinish = later;
    vi.advanceTimersByTime(REVEAL_SAFETY_MS);
    expect(u.aiState).toBe('aim');
    expect(u.champ.onFinish).toBe(later);
  });
});

describe('unlockChampion', () => {
  function rig(owned: ChampionId[], mount: (id: ChampionId) => Promise<unknown> = () => Promise.resolve()) {
    const b = createBus();
    const active = trackActiveChampion(b);
    const calls: string[] = [];
    const rosters: unknown[] = [];
    b.on((type, d) => void (type === 'roster-state' && rosters.push(d)));
    const warnings: unknown[] = [];
    const deps = {
      owned,
      held: new Set<ChampionId>(),
      bus: b,
      mountUnit: (id: ChampionId) => (calls.push(`mount ${id}`), mount(id)),
      findUnit: () => revealUnit().u,
      placeUnplacedOnRibbon: () => void calls.push('place'),
      startReveal: () => void calls.push('reveal'),
      save: () => void calls.push('save'),
      warn: (...a: unknown[]) => void warnings.push(a[0]),
    };
    return { b, active, calls, rosters, deps, warnings };
  }

  it('owns and saves, then mounts, activates, places, reveals, saves and reports, in that order', async () => {
    const r = rig(['archer']);
    await unlockChampion({ id: 'wizard', first: false }, r.deps);
    expect(r.deps.owned).toEqual(['archer', 'wizard']);
    expect(r.active.get()).toBe('wizard');
    expect(r.calls).toEqual(['save', 'mount wizard', 'place', 'reveal', 'save']);
    expect(r.rosters).toEqual([{ owned: ['archer', 'wizard'], active: 'wizard', needsOnboard: false }]);
  });

  it.each<[string, unknown]>([
    ['no detail', undefined],
    ['no id', {}],
    ['an id outside the roster', { id: 'knight' }],
    ['an inherited property name', { id: 'toString' }],
    ['an owned id', { id: 'archer' }],
  ])('ignores %s', async (_, detail) => {
    const r = rig(['archer']);
    await unlockChampion(detail, r.deps);
    expect(r.deps.owned).toEqual(['archer']);
    expect(r.calls).toEqual([]);
    expect(r.rosters).toEqual([]);
  });

  it('a repeat while the first is still loading is ignored', async () => {
    let done!: () => void;
    const r = rig([], () => new Promise<void>((res) => (done = res)));
    const first = unlockChampion({ id: 'mage' }, r.deps);
    await unlockChampion({ id: 'mage' }, r.deps);
    done();
    await first;
    expect(r.deps.owned).toEqual(['mage']);
    expect(r.calls.filter((c) => c.startsWith('mount'))).toHaveLength(1);
  });

  it('a failed mount keeps the champion owned and saved, and skips reveal and report', async () => {
    const r = rig([], () => Promise.reject(new Error('base mesh GLB missing')));
    await unlockChampion({ id: 'rogue', first: true }, r.deps);
    expect(r.deps.owned).toEqual(['rogue']);
    expect(r.calls).toEqual(['save', 'mount rogue']);
    expect(r.rosters).toEqual([]);
    expect(r.warnings).toEqual(['unlock failed']);
  });

  it('a held unlock is owned and saved at once and shown only when asked again without hold', async () => {
    const r = rig(['archer']);
    await unlockChampion({ id: 'mage', hold: true }, r.deps);
    expect(r.deps.owned).toEqual(['archer', 'mage']);
    expect(r.calls).toEqual(['save']);
    expect(r.rosters).toEqual([]);
    // A second held request, or a plain one for a champion that was never held, changes nothing.
    await unlockChampion({ id: 'mage', hold: true }, r.deps);
    await unlockChampion({ id: 'archer' }, r.deps);
    expect(r.calls).toEqual(['save']);
    await unlockChampion({ id: 'mage' }, r.deps);
    expect(r.calls).toEqual(['save', 'mount mage', 'place', 'reveal', 'save']);
    expect(r.rosters).toEqual([{ owned: ['archer', 'mage'], active: 'mage', needsOnboard: false }]);
    // Shown once only.
    await unlockChampion({ id: 'mage' }, r.deps);
    expect(r.calls.filter((c) => c.startsWith('mount'))).toHaveLength(1);
  });
});
