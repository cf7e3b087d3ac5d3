import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Rect, TravelState, WindowRole } from '../bridge';
import type { ChampionId } from '../companionBus';
import type { MountOptions } from '../units/record';
import { View, LIFT_MAX } from '../world';
import type { AwayRecord } from './away';
import { createTravel, SEND_HOME_TIMEOUT_MS, type TravelUnit } from './travelScene';

interface FakeUnit extends TravelUnit {
  x: number;
}

const view = new View(1024, 600);
const { halfW } = view.B;

/** A unit as mounting makes it: options over defaults. */
function makeUnit(id: ChampionId, o: MountOptions & { farCost?: number }): FakeUnit {
  const color = typeof o.element?.color === 'string' ? parseInt(o.element.color.slice(1), 16) : 0x86c05a;
  return {
    id,
    x: o.x ?? 0,
    userPlaced: o.x !== undefined,
    score: o.score ?? 0,
    mana: o.mana ?? 100,
    farCost: o.farCost ?? 8,
    liftFrac: o.liftFrac ?? 0.04,
    curH: 0.28,
    element: { name: o.element?.name ?? 'Nature', color },
    region: `avatar_${id}`,
    hitEl: { getBoundingClientRect: () => ({ left: 10, right: 50, top: 500 }) },
  };
}

const state = (over: Partial<TravelState> = {}): TravelState => ({
  id: 'mage',
  score: 12,
  element: { name: 'Fire', color: '#e07a3a' },
  liftFrac: 0.07,
  curH: 0.3,
  ...over,
});

const flush = async (): Promise<void> => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

function rig(o: { isHome?: boolean; label?: string; away?: Record<string, AwayRecord> } = {}) {
  const list: FakeUnit[] = [];
  const log = {
    mounts: [] as { id: ChampionId; opts: MountOptions & { farCost?: number } }[],
    removed: [] as FakeUnit[],
    drags: [] as [FakeUnit, number, number, boolean][],
    hosted: 0,
    ended: 0,
    recalled: 0,
    refits: 0,
    steps: [] as string[],
    regions: new Map<string, Rect | null>(),
    notes: [] as string[],
    sent: [] as TravelState[],
  };
  // Mounts wait until the test lets them load, in any order.
  const loading: { resolve(): void; reject(e: Error): void }[] = [];
  const role: WindowRole = {
    label: o.label ?? (o.isHome ? 'main' : 'overlay-1'),
    isHome: o.isHome ?? false,
    neighbors: { left: 'main', right: null },
  };
  const host = {
    crossDrag: vi.fn(() => Promise.resolve(true as unknown)),
    sendHome: vi.fn((p: TravelState) => {
      log.sent.push(p);
      return Promise.resolve(null as unknown);
    }),
    arrived: vi.fn((_id: string) => Promise.resolve(null as unknown)),
    windowConfig: vi.fn(() =>
      Promise.resolve({ label: 'x', isHome: false, neighbors: { left: null, right: 'overlay-2' } } as unknown),
    ),
  };
  const bus = {
    activeChampion: 'archer' as ChampionId,
    emit(_type: 'switch-champion', id: ChampionId) {
      bus.activeChampion = id;
    },
  };
  const warn = vi.fn();
  const travel = createTravel<FakeUnit>({
    role,
    view,
    units: {
      list,
      findUnit: (id) => list.find((u) => u.id === id),
      mountUnit(id, opts) {
        log.mounts.push({ id, opts });
        return new Promise((resolve, reject) => {
          loading.push({
            resolve() {
              const u = makeUnit(id, opts);
              list.push(u);
              resolve(u);
            },
            reject,
          });
        });
      },
      removeUnit(u) {
        const i = list.indexOf(u);
        if (i >= 0) list.splice(i, 1);
        log.removed.push(u);
      },
      attachDrag: (u, gx, gy, synthetic) => void log.drags.push([u, gx, gy, synthetic]),
      recallToNameplates: () => void log.recalled++,
      hostCrossDrag: () => void log.hosted++,
      endHostedCrossing: () => void log.ended++,
      clearSeams: () => void log.steps.push('clearSeams'),
    },
    regions: { setRegion: (id, r) => void log.regions.set(id, r) },
    bus,
    note: {
      arrived: () => void log.notes.push('arrived'),
      landed: () => void log.notes.push('landed'),
      emptied: () => void log.notes.push('emptied'),
    },
    host,
    readAway: (id) => o.away?.[id] ?? null,
    refit: () => {
      log.refits++;
      log.steps.push('refit');
    },
    warn,
  });
  const load = async (i = 0): Promise<void> => {
    loading.splice(i, 1)[0]?.resolve();
    await flush();
  };
  return { travel, list, log, host, bus, warn, role, loading, load };
}

describe('arrival', () => {
  it.each<[string, 'left' | 'right', number, number]>([
    ['through the left edge', 'left', -halfW + 0.3, 1],
    ['through the right edge', 'right', halfW - 0.3, 0.5],
  ])('%s: at the entry slot and lift, active, whole window, dragged on from (0, 0)', async (_, edge, x, frac) => {
    const r = rig();
    r.travel.onAdopt({ state: state(), edge, entryFracY: frac, target: 'overlay-1' });
    expect(r.log.hosted).toBe(1);
    await r.load();
    const [m] = r.log.mounts;
    expect(m?.opts.x).toBeCloseTo(x, 9);
    expect(m?.opts.liftFrac).toBeCloseTo(frac * LIFT_MAX, 9);
    expect(m?.opts).toMatchObject({ score: 12, element: { name: 'Fire', color: '#e07a3a' } });
    const u = r.list[0] as FakeUnit;
    expect(r.bus.activeChampion).toBe('mage');
    expect(r.log.regions.get(u.region)).toEqual({ x: 0, y: 0, w: view.W, h: view.H });
    expect(r.log.drags).toEqual([[u, 0, 0, true]]);
    expect(r.log.notes).toEqual(['arrived']);
    expect(r.log.ended).toBe(0);
    expect(r.host.arrived.mock.calls).toEqual([['mage']]);
  });

  it('carries mana and the far-element cost when the state has them', async () => {
    const r = rig();
    r.travel.onAdopt({ state: state({ mana: 33, farCost: 14 }), edge: 'left' });
    await r.load();
    expect(r.log.mounts[0]?.opts).toMatchObject({ mana: 33, farCost: 14 });
  });

  it.each<[string, unknown]>([
    ['for another window', { state: state(), edge: 'left', target: 'overlay-2' }],
    ['without a state', { edge: 'left', target: 'overlay-1' }],
    ['not an object', 'adopt'],
  ])('an adopt %s does nothing here', (_, p) => {
    const r = rig();
    r.travel.onAdopt(p);
    expect(r.log.mounts).toEqual([]);
    expect(r.log.hosted + r.log.ended).toBe(0);
  });

  it.each<[string, Partial<TravelState> | Record<string, unknown>]>([
    ['an unknown id', { id: 'dragon' }],
    ['a text score', { score: '12' }],
    ['a NaN lift', { liftFrac: NaN }],
    ['a colour that is no #rrggbb', { element: { name: 'Fire', color: 'orange' } }],
  ])('an adopt with %s is ignored with a warning and the crossing ends', (_, bad) => {
    const r = rig();
    r.travel.onAdopt({ state: { ...state(), ...bad }, edge: 'left' });
    expect(r.log.mounts).toEqual([]);
    expect(r.warn).toHaveBeenCalledWith(expect.stringMatching(/^adopt ignored/));
    expect(r.log.ended).toBe(1);
  });

  it('two arrivals of one champion leave one unit, whichever loads first', async () => {
    for (const order of [
      [0, 0],
      [1, 0],
    ]) {
      const r = rig();
      r.travel.onAdopt({ state: state({ score: 1 }), edge: 'left' });
      r.travel.onAdopt({ state: state({ score: 2 }), edge: 'left' });
      for (const i of order) await r.load(i);
      expect(r.list.map((u) => [u.id, u.score])).toEqual([['mage', 2]]);
      expect(r.log.drags).toHaveLength(1);
      expect(r.host.arrived).toHaveBeenCalledTimes(1);
    }
  });

  it('a repeated arrival replaces the champion already here', async () => {
    const r = rig();
    r.travel.onAdopt({ state: state(), edge: 'left' });
    await r.load();
    const first = r.list[0];
    r.travel.onAdopt({ state: state(), edge: 'right' });
    expect(r.log.removed).toEqual([first]);
    await r.load();
    expect(r.list).toHaveLength(1);
  });

  it('a failed mount ends the crossing with "adopt failed"; the host then sends the champion home', async () => {
    const r = rig({ isHome: true });
    r.travel.onAdopt({ state: state(), edge: 'left' });
    r.loading[0]?.reject(new Error('no model'));
    await flush();
    expect(r.warn).toHaveBeenCalledWith('adopt failed', expect.any(Error));
    expect(r.log.ended).toBe(1);
    expect(r.log.drags).toEqual([]);
    expect(r.host.arrived).not.toHaveBeenCalled();
    // Unconfirmed, so the host sends it home, and nothing here still waits on the failed mount.
    void r.travel.onIncomingHome({ state: state() });
    expect(r.log.mounts).toHaveLength(2);
  });

  it('the home window shows no note and takes in what the champion earned away', async () => {
    const r = rig({ isHome: true, away: { mage: { score: 20, mana: 7 } } });
    r.travel.onAdopt({ state: state({ mana: 50 }), edge: 'right', target: 'main' });
    await r.load();
    expect(r.log.mounts[0]?.opts).toMatchObject({ score: 20, mana: 7 });
    expect(r.log.notes).toEqual([]);
  });
});

describe('departure and the note', () => {
  it("depart removes that champion; the last one leaving ends the note's visit", async () => {
    const r = rig();
    r.travel.onAdopt({ state: state(), edge: 'left' });
    await r.load();
    r.travel.onDepart({ id: 'rogue' });
    expect(r.list).toHaveLength(1);
    r.travel.onDepart({ id: 'mage' });
    expect(r.list).toHaveLength(0);
    // Its slot was the edge it crossed at: not one to come back to.
    expect(r.log.removed.map((u) => u.userPlaced)).toEqual([false]);
    r.travel.onRemoved();
    expect(r.log.notes).toEqual(['arrived', 'emptied']);
  });

  it('depart calls off an arrival still mounting: it never shows here nor confirms', async () => {
    const r = rig();
    r.travel.onAdopt({ state: state(), edge: 'left' });
    r.travel.onDepart({ id: 'mage' });
    await r.load();
    expect(r.list).toEqual([]);
    expect(r.host.arrived).not.toHaveBeenCalled();
    expect(r.log.drags).toEqual([]);
    expect(r.log.ended).toBe(1);
  });
});

describe('recall', () => {
  it('a satellite sends each champion home and lets it go once the host has it', async () => {
    const r = rig();
    r.travel.onAdopt({ state: state({ mana: 61 }), edge: 'left' });
    await r.load();
    r.travel.onAdopt({ state: state({ id: 'rogue' }), edge: 'left' });
    await r.load();
    r.travel.onRecall();
    r.travel.onRecall(); // a second bell while the first is on its way sends nothing more
    expect(r.log.sent.map((s) => s.id)).toEqual(['mage', 'rogue']);
    expect(r.log.sent[0]).toMatchObject({ score: 12, mana: 61, element: { name: 'Fire', color: '#e07a3a' } });
    expect(r.list).toHaveLength(2);
    await flush();
    expect(r.list).toHaveLength(0);
  });

  it('a failed send_home keeps the champion where it stood', async () => {
    const r = rig();
    r.travel.onAdopt({ state: state(), edge: 'left' });
    await r.load();
    r.host.sendHome.mockImplementationOnce(() => Promise.reject(new Error('host gone')));
    r.travel.onRecall();
    await flush();
    expect(r.list).toHaveLength(1);
    expect(r.warn).toHaveBeenCalledWith('send_home failed', expect.any(Error));
    r.travel.onRecall();
    await flush();
    expect(r.list).toHaveLength(0);
  });

  it('sends home an arrival still mounting, and drops it when its mount finishes', async () => {
    const r = rig();
    r.travel.onAdopt({ state: state({ id: 'rogue' }), edge: 'left' });
    await r.load();
    r.travel.onAdopt({ state: state({ score: 30, mana: 40 }), edge: 'left' });
    r.travel.onRecall(); // an unplug while the mage loads
    expect(r.log.sent.map((s) => s.id)).toEqual(['rogue', 'mage']);
    expect(r.log.sent[1]).toMatchObject({ score: 30, mana: 40, liftFrac: 0.07 });
    await r.load();
    expect(r.list).toEqual([]);
    expect(r.host.arrived.mock.calls).toEqual([['rogue']]);
    expect(r.log.ended).toBe(1); // the crossing it was carrying ends
    expect(r.log.notes).toEqual(['arrived']);
    r.travel.onRecall();
    expect(r.log.sent).toHaveLength(2);
  });

  describe('an answer that never comes', () => {
    afterEach(() => void vi.useRealTimers());

    it('puts the champion back as it was, so the next recall sends it again', async () => {
      vi.useFakeTimers();
      const r = rig();
      r.travel.onAdopt({ state: state(), edge: 'left' });
      await r.load();
      let answer: () => void = () => {};
      r.host.sendHome.mockImplementationOnce(() => new Promise((res) => (answer = () => res(null))));
      r.travel.onRecall();
      vi.advanceTimersByTime(SEND_HOME_TIMEOUT_MS - 1);
      r.travel.onRecall();
      expect(r.host.sendHome).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(1);
      expect(r.warn).toHaveBeenCalledWith('send_home failed', expect.any(Error));
      expect(r.list).toHaveLength(1);
      // A late answer still means the host passed it home: it must not stay here too.
      answer();
      await flush();
      expect(r.list).toHaveLength(0);
    });

    it('is retried by the next recall', async () => {
      vi.useFakeTimers();
      const r = rig();
      r.travel.onAdopt({ state: state(), edge: 'left' });
      await r.load();
      r.host.sendHome.mockImplementationOnce(() => new Promise(() => {}));
      r.travel.onRecall();
      vi.advanceTimersByTime(SEND_HOME_TIMEOUT_MS);
      r.travel.onRecall();
      expect(r.host.sendHome).toHaveBeenCalledTimes(2);
      await flush();
      expect(r.list).toHaveLength(0);
    });
  });

  it('the home window ignores recall', () => {
    const r = rig({ isHome: true });
    r.list.push(makeUnit('mage', {}));
    r.travel.onRecall();
    expect(r.log.sent).toEqual([]);
  });
});

describe('incoming-home', () => {
  it('mounts the returning champion once, with the most it earned, then seats everyone on the nameplates', async () => {
    const r = rig({ isHome: true, away: { mage: { score: 15, mana: 9 } } });
    void r.travel.onIncomingHome({ state: state({ liftFrac: 0.1 }) });
    void r.travel.onIncomingHome({ state: state({ liftFrac: 0.1 }) });
    expect(r.log.mounts).toHaveLength(1);
    expect(r.log.mounts[0]?.opts).toMatchObject({ score: 15, mana: 9, liftFrac: 0.1 });
    expect(r.log.mounts[0]?.opts.x).toBeUndefined();
    await r.load();
    expect(r.log.recalled).toBe(1);
    // Already home: only the seating again.
    await r.travel.onIncomingHome({ state: state() });
    expect(r.log.mounts).toHaveLength(1);
    expect(r.log.recalled).toBe(2);
  });

  it('while an arrival of the champion mounts here, mounts nothing more: one unit only', async () => {
    const r = rig({ isHome: true });
    r.travel.onAdopt({ state: state(), edge: 'right', target: 'main' });
    await r.travel.onIncomingHome({ state: state() }); // the host gave up waiting for the arrival
    expect(r.log.mounts).toHaveLength(1);
    await r.load();
    expect(r.list).toHaveLength(1);
  });

  it.each<[string, boolean, unknown]>([
    ['on a satellite', false, { state: state() }],
    ['without a state', true, {}],
    ['with an unknown id', true, { state: state({ id: 'dragon' }) }],
    ['with a negative score', true, { state: state({ score: -4 }) }],
  ])('is ignored %s', async (_, isHome, p) => {
    const r = rig({ isHome });
    await r.travel.onIncomingHome(p);
    expect(r.log.mounts).toEqual([]);
    expect(r.log.recalled).toBe(0);
  });

  it('a failed mount skips the seating and the save', async () => {
    const r = rig({ isHome: true });
    const done = r.travel.onIncomingHome({ state: state() });
    r.loading[0]?.reject(new Error('no model'));
    await done;
    expect(r.warn).toHaveBeenCalledWith('incoming-home failed', expect.any(Error));
    expect(r.log.recalled).toBe(0);
  });
});

describe('crossing out and the neighbours', () => {
  it('asks the host with the travel state and the lift as the entry fraction', async () => {
    const r = rig();
    const u = makeUnit('wizard', { liftFrac: 0.07, score: 3 });
    await expect(r.travel.cross(u, 'left')).resolves.toBe(true);
    expect(r.host.crossDrag).toHaveBeenCalledWith({
      dir: 'left',
      payload: expect.objectContaining({ id: 'wizard', score: 3, liftFrac: 0.07 }),
      entryFracY: 0.5,
    });
  });

  it('reconfigure replaces the neighbours in place and re-fits; a failure keeps them', async () => {
    const r = rig();
    const neighbors = r.role.neighbors;
    await r.travel.onReconfigure();
    expect(neighbors).toEqual({ left: null, right: 'overlay-2' });
    r.host.windowConfig.mockImplementationOnce(() => Promise.reject(new Error('gone')));
    await r.travel.onReconfigure();
    expect(neighbors).toEqual({ left: null, right: 'overlay-2' });
    expect(r.warn).toHaveBeenCalledWith('reconfigure failed', expect.any(Error));
    expect(r.log.refits).toBe(2);
    // Seams are cleared against the new neighbours and the re-fitted edges.
    expect(r.log.steps).toEqual(['refit', 'clearSeams', 'refit', 'clearSeams']);
  });
});
