import { describe, expect, it } from 'vitest';
import { updateUnitAI } from './ai';
import { moveTargets, removeTarget } from './targets';
import { addTarget, makeSim, makeUnit, seq } from '../../test/fixtures/sim';
import type { TestSim, TestUnit } from '../../test/fixtures/sim';
import type { AiState, ElementName, Target } from './types';

// With every draw at 0.5, jitter returns its base and animVary 1, so the
// delays below are the manifest's values times the tempo (1.2 here).
const TEMPO = 1.2;

interface Case {
  name: string;
  state: AiState;
  userIdle?: number;
  timer?: number;
  /** Place a target and lock it when `lock` is set. */
  target?: { x: number; y: number; element?: ElementName };
  lock?: boolean;
  /** Something to do to the locked target before the step. */
  spoil?: (sim: TestSim, t: Target, u: TestUnit) => void;
  mana?: number;
  want: {
    state: AiState;
    locked: boolean;
    timer?: number;
    plays: TestUnit['plays'];
    sleeping?: boolean;
    arrows?: number;
  };
}

const inReach = { x: 1, y: 2 };

const cases: Case[] = [
  {
    name: 'idle spots a target: lock, alert, spot delay',
    state: 'idle',
    target: inReach,
    want: { state: 'spot', locked: true, timer: 0.8 * TEMPO, plays: [['alert', 0.25, undefined]] },
  },
  {
    name: 'idle with nothing and the user away falls asleep',
    state: 'idle',
    userIdle: 22,
    want: { state: 'sleep', locked: false, plays: [['sleep', 0.6, undefined]], sleeping: true },
  },
  {
    name: 'idle with nothing and the user here keeps idling',
    state: 'idle',
    userIdle: 21.9,
    want: { state: 'idle', locked: false, plays: [['idle', undefined, undefined]] },
  },
  {
    name: 'sleep startled by a target spots 0.5 · tempo later',
    state: 'sleep',
    userIdle: 30,
    target: inReach,
    want: {
      state: 'spot',
      locked: true,
      timer: (0.8 + 0.5) * TEMPO,
      plays: [['alert', 0.4, undefined]],
      sleeping: false,
    },
  },
  {
    name: 'sleep wakes when the user is back',
    state: 'sleep',
    userIdle: 0,
    want: { state: 'idle', locked: false, plays: [['idle', 0.5, undefined]], sleeping: false },
  },
  {
    name: 'sleep with nothing while the user is away keeps sleeping',
    state: 'sleep',
    userIdle: 22,
    want: { state: 'sleep', locked: false, plays: [['sleep', 0.6, undefined]] },
  },
  {
    name: 'spot waits out its timer',
    state: 'spot',
    timer: 0.5,
    target: inReach,
    lock: true,
    want: { state: 'spot', locked: true, timer: 0.5 - 0.05, plays: [] },
  },
  {
    name: 'spot draws when the timer runs out',
    state: 'spot',
    timer: 0.05,
    target: inReach,
    lock: true,
    want: { state: 'aim', locked: true, timer: 1.2 * TEMPO, plays: [['aim', 0.35, 1]] },
  },
  {
    name: 'spot loses a target that sank to the engage line',
    state: 'spot',
    timer: 0,
    target: inReach,
    lock: true,
    spoil: (sim, t) => (t.position.y = sim.B.floorY + 0.4),
    want: { state: 'idle', locked: false, plays: [], arrows: 0 },
  },
  {
    name: 'aim loses a target another unit popped',
    state: 'aim',
    timer: 0,
    target: inReach,
    lock: true,
    spoil: (_sim, t) => (t.dead = true),
    want: { state: 'idle', locked: false, plays: [], arrows: 0 },
  },
  {
    name: 'aim loses a target that left the list',
    state: 'aim',
    timer: 0,
    target: inReach,
    lock: true,
    spoil: (sim, t) => removeTarget(sim, t),
    want: { state: 'idle', locked: false, plays: [], arrows: 0 },
  },
  {
    name: 'aim loses a target out of reach',
    state: 'aim',
    timer: 0,
    target: inReach,
    lock: true,
    spoil: (sim, t) => (t.position.x = sim.B.halfW),
    want: { state: 'idle', locked: false, plays: [], arrows: 0 },
  },
  {
    name: 'aim keeps a far target it can no longer afford',
    state: 'aim',
    timer: 0.5,
    target: { ...inReach, element: 'Fire' },
    lock: true,
    mana: 0,
    want: { state: 'aim', locked: true, timer: 0.45, plays: [] },
  },
  {
    name: 'aim looses one shot and recovers',
    state: 'aim',
    timer: 0.01,
    target: inReach,
    lock: true,
    want: {
      state: 'recover',
      locked: false,
      timer: 1.1 * TEMPO,
      plays: [['attack', 0.06, 1]],
      arrows: 1,
    },
  },
  {
    name: 'recover waits',
    state: 'recover',
    timer: 0.5,
    target: inReach,
    want: { state: 'recover', locked: false, timer: 0.45, plays: [] },
  },
  {
    name: 'recover returns to idle',
    state: 'recover',
    timer: 0.05,
    target: inReach,
    want: { state: 'idle', locked: false, plays: [] },
  },
];

describe('updateUnitAI state table', () => {
  it.each(cases)('$name', (c) => {
    const u = makeUnit({ tempo: TEMPO, aiState: c.state, aiTimer: c.timer ?? 0, mana: c.mana ?? 100 });
    const sim = makeSim({ units: [u] });
    sim.idle.userIdle = c.userIdle ?? 0;
    const t = c.target ? addTarget(sim, c.target) : null;
    if (t && c.lock) u.locked = t;
    if (t && c.spoil) c.spoil(sim, t, u);

    updateUnitAI(sim, u, 0.05);

    expect(u.aiState).toBe(c.want.state);
    expect(u.locked).toBe(c.want.locked ? t : null);
    if (c.want.timer !== undefined) expect(u.aiTimer).toBeCloseTo(c.want.timer, 9);
    expect(u.plays).toEqual(c.want.plays);
    const sleeps = sim.calls.filter((x) => x[0] === 'setSleeping').map((x) => x[2]);
    expect(sleeps).toEqual(c.want.sleeping === undefined ? [] : [c.want.sleeping]);
    if (c.want.arrows !== undefined) expect(sim.arrows).toHaveLength(c.want.arrows);
  });

  it('leaves a unit in the unlock reveal alone, yaw and timer included', () => {
    const u = makeUnit({ x: 3, aiState: 'reveal', aiTimer: 1 });
    const sim = makeSim({ units: [u] });
    addTarget(sim, inReach);
    updateUnitAI(sim, u, 0.05);
    expect(u).toMatchObject({ aiState: 'reveal', aiTimer: 1, locked: null });
    expect(u.champ.object?.rotation.y).toBe(0);
    expect(u.plays).toEqual([]);
  });

  it('loosed projectile starts at the chest aimed at the target', () => {
    const u = makeUnit({ x: 0, y: -1, aiState: 'aim', projAngle: 0.3 });
    const sim = makeSim({ units: [u] });
    const t = addTarget(sim, { x: 3, y: 3 });
    u.locked = t;
    updateUnitAI(sim, u, 0.05);
    const [a] = sim.arrows;
    expect(a).toMatchObject({ life: 2.5, angle: 0.3, speed: 36, unit: u, target: t });
    expect(a?.position).toEqual({ x: 0, y: -1 + 0.28 * 0.6, z: 0.1 });
    const d = { x: 3, y: 3 - (-1 + 0.168), z: -0.1 };
    const len = Math.hypot(d.x, d.y, d.z);
    expect(a?.dir.x).toBeCloseTo(d.x / len, 9);
    expect(a?.dir.y).toBeCloseTo(d.y / len, 9);
  });
});

describe('yaw', () => {
  // dt 1 makes the turn complete in one step, so yaw = the desired value.
  it.each([
    { name: 'centre, nothing in sight', x: 0, target: null, M: {}, want: 0 },
    { name: 'right edge turns fully inward', x: 'edge', target: null, M: {}, want: -0.9 },
    { name: 'past the left edge is clamped', x: '-2edge', target: null, M: {}, want: 0.9 },
    {
      name: 'a manifest without a limit falls back to 0.9',
      x: 'edge',
      target: null,
      M: { faceCenterMaxRad: undefined },
      want: -0.9,
    },
    { name: 'leans toward its target', x: 0, target: 2.5, M: {}, want: -0.1 },
    {
      name: 'the lean is capped at 0.3',
      x: -4,
      target: 4,
      M: { faceCenterMaxRad: 0, reachFactor: 1 },
      want: -0.3,
    },
  ] as const)('$name', ({ x, target, M, want }) => {
    const sim = makeSim();
    const ux = x === 'edge' ? sim.B.halfW : x === '-2edge' ? -2 * sim.B.halfW : x;
    const u = makeUnit({ x: ux, M: { ...makeUnit().M, ...M } });
    sim.units.push(u);
    if (target !== null) addTarget(sim, { x: target, y: 2 });
    updateUnitAI(sim, u, 1);
    expect(u.champ.object?.rotation.y).toBeCloseTo(want, 9);
  });

  it('eases toward the desired yaw by dt · 4', () => {
    const sim = makeSim();
    const u = makeUnit({ x: sim.B.halfW, M: { ...makeUnit().M, rotationY: 0.2 } });
    sim.units.push(u);
    updateUnitAI(sim, u, 0.05);
    expect(u.champ.object?.rotation.y).toBeCloseTo((0.2 - 0.9) * 0.2, 9);
  });
});

describe('engagement between units and targets', () => {
  it('two units on one target: the first arrival scores, the other flies on and scores nothing', () => {
    const near = makeUnit({ id: 'archer', x: 0.5, aiState: 'aim' });
    const far = makeUnit({ id: 'rogue', x: -3.5, aiState: 'aim' });
    const sim = makeSim({ units: [near, far] });
    sim.dev.spawnEnabled = false;
    const t = addTarget(sim, { x: 0.5, y: 2.5 });
    near.locked = t;
    far.locked = t;

    sim.frame(0.01);
    expect(sim.arrows).toHaveLength(2);
    const late = sim.arrows.find((a) => a.unit === far);

    for (let i = 0; i < 300 && sim.arrows.length > 0; i++) sim.frame(0.01);

    expect([near.score, far.score]).toEqual([1, 0]);
    expect(sim.emitted('loot')).toEqual([expect.objectContaining({ champion: 'archer' })]);
    expect(sim.targets).toEqual([]);
    // The late one kept its last heading and ran out its life.
    expect(late?.life).toBeLessThanOrEqual(0);
  });

  it('a target falling out draws a miss from the first idle unit in reach only', () => {
    const busy = makeUnit({ id: 'archer', x: 0, aiState: 'recover', aiTimer: 5 });
    const outOfReach = makeUnit({ id: 'mage', x: -4.4 });
    const first = makeUnit({ id: 'wizard', x: 0.2 });
    const second = makeUnit({ id: 'rogue', x: -0.2 });
    const sim = makeSim({ units: [busy, outOfReach, first, second] });
    const t = addTarget(sim, { x: 1, y: sim.B.floorY - 0.19, vy: -1 });

    moveTargets(sim, 0.05);

    expect(sim.targets).toEqual([]);
    expect(sim.calls).toContainEqual(['removed', t]);
    expect(first.plays).toEqual([['miss', 0.1, undefined]]);
    expect([busy, outOfReach, second].map((u) => u.plays)).toEqual([[], [], []]);
    expect(sim.emitted('loot')).toEqual([]);
  });

  it('a unit that cannot afford a far target lets it fall out', () => {
    const u = makeUnit({ x: 0, mana: 7 });
    const sim = makeSim({ units: [u], rand: seq([]) });
    sim.dev.spawnEnabled = false;
    addTarget(sim, { x: 0, y: 2, element: 'Fire', vy: -2 });
    for (let i = 0; i < 100; i++) sim.frame(0.05);
    expect(sim.targets).toEqual([]);
    expect(sim.arrows).toEqual([]);
    expect(u.plays.map((p) => p[0])).toEqual(['idle', 'miss', 'idle']);
  });
});
