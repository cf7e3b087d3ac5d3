import { describe, expect, it } from 'vitest';
import { ELEMENT_COLORS } from './economy';
import { maybeSpawn, moveTargets, nearestInReach, spawnAdTarget, spawnTarget } from './targets';
import { addTarget, makeSim, makeUnit, seq } from '../../test/fixtures/sim';
import type { ElementName } from './types';

describe('spawn rule', () => {
  it.each([
    { name: 'all clear', want: 1 },
    { name: 'no unit in the window', units: 0, want: 0 },
    { name: 'user idle for 22 s', userIdle: 22, want: 0 },
    { name: 'user idle just under 22 s', userIdle: 21.99, want: 1 },
    { name: 'spawning switched off', spawnEnabled: false, want: 0 },
    { name: 'AdEater mode', adEater: true, want: 0 },
    { name: 'timer still running', spawnTimer: 0.01, want: 0 },
    { name: 'timer long overdue still spawns only one', spawnTimer: -10, want: 1 },
  ])('$name', ({ units = 1, userIdle = 0, spawnEnabled = true, adEater = false, spawnTimer = 0, want }) => {
    const sim = makeSim({ units: Array.from({ length: units }, () => makeUnit()) });
    Object.assign(sim.dev, { spawnEnabled, adEater });
    sim.idle.userIdle = userIdle;
    sim.spawnTimer = spawnTimer;
    maybeSpawn(sim);
    expect(sim.targets).toHaveLength(want);
    if (want) expect(sim.spawnTimer).toBeCloseTo(0.9 + 0.5 * 1.4, 9);
    else expect(sim.spawnTimer).toBe(spawnTimer);
  });

  it('keeps counting down while blocked, so the first target after a pause comes at once', () => {
    const sim = makeSim({ units: [makeUnit({ aiState: 'recover', aiTimer: 99 })] });
    sim.dev.spawnEnabled = false;
    for (let i = 0; i < 40; i++) sim.frame(0.05);
    expect(sim.targets).toEqual([]);
    expect(sim.spawnTimer).toBeCloseTo(-2, 9);
    sim.dev.spawnEnabled = true;
    sim.frame(0.001);
    expect(sim.targets).toHaveLength(1);
  });

  it.each([
    { gameSpeed: 1, gap: [0.9, 2.3], fall: [0.28, 0.56] },
    { gameSpeed: 10, gap: [0.09, 0.23], fall: [2.8, 5.6] },
  ])('at gameSpeed $gameSpeed targets come every $gap s and fall at $fall', ({ gameSpeed, gap, fall }) => {
    for (const r of [0, 0.999999]) {
      const sim = makeSim({ units: [makeUnit()], rand: () => r });
      sim.dev.gameSpeed = gameSpeed;
      const t = maybeSpawn(sim);
      const i = r === 0 ? 0 : 1;
      expect(sim.spawnTimer).toBeCloseTo(gap[i] as number, 5);
      expect(-(t?.vy ?? 0)).toBeCloseTo(fall[i] as number, 5);
    }
  });
});

describe('spawnTarget', () => {
  it('drops a target of a random element from just above the window', () => {
    // Draws: element, x, fall speed, spin.
    const sim = makeSim({ rand: seq([0.6, 0, 0.5, 1 - 1e-9]) });
    const t = spawnTarget(sim);
    expect(t).toMatchObject({ element: 'Fire', color: ELEMENT_COLORS.Fire, ad: false, dead: false });
    expect(t.position.x).toBeCloseTo(-sim.B.halfW * 0.92, 9);
    expect(t.position.y).toBeCloseTo(sim.B.topY + 0.3, 9);
    expect(t.vy).toBeCloseTo(-0.42, 9);
    expect(t.spin).toBeCloseTo(2, 6);
    expect(sim.targets).toEqual([t]);
    expect(sim.calls).toEqual([['added', t]]);
  });

  it.each([
    { name: 'inside the window', at: { x: 960, y: 270 }, x: 0, y: 'px' },
    { name: 'below the floor line is lifted', at: { x: 960, y: 1080 }, x: 0, y: 'floor' },
    { name: 'past the right edge is clamped', at: { x: 2500, y: 270 }, x: 'right', y: 'px' },
  ] as const)('hovers an ad target $name', ({ at, x, y }) => {
    const sim = makeSim();
    const t = spawnAdTarget(sim, at.x, at.y);
    expect(t).toMatchObject({ vy: 0, ad: true });
    expect(t?.position.x).toBeCloseTo(x === 'right' ? sim.B.halfW : x, 9);
    expect(t?.position.y).toBeCloseTo(y === 'floor' ? sim.B.floorY + 0.5 : sim.geo.yFromClient(at.y), 9);
    moveTargets(sim, 1);
    expect(sim.targets).toEqual([t]);
  });

  it('spawns no ad target before the world bounds exist', () => {
    const sim = makeSim();
    sim.B.halfW = 0;
    expect(spawnAdTarget(sim, 100, 100)).toBeNull();
    expect(sim.targets).toEqual([]);
  });
});

describe('target motion', () => {
  it('falls, spins and is removed below floor − 0.2', () => {
    const sim = makeSim();
    const t = addTarget(sim, { x: 0, y: sim.B.floorY, vy: -1 });
    t.spin = 2;
    moveTargets(sim, 0.1);
    expect(t.position.y).toBeCloseTo(sim.B.floorY - 0.1, 9);
    expect(t.rotation).toEqual({ x: 0.1, y: 0.2 });
    expect(sim.targets).toEqual([t]);
    moveTargets(sim, 0.09);
    expect(sim.targets).toEqual([t]);
    moveTargets(sim, 0.02);
    expect(sim.targets).toEqual([]);
    expect(sim.calls).toEqual([['removed', t]]);
  });
});

describe('nearestInReach', () => {
  // Unit at x 0 with its chest at y ≈ −0.83; reach ≈ 4.13 in a 16:9 window.
  type T = { x: number | 'reach'; y: number | 'line' | 'under'; element?: ElementName; dead?: boolean };
  it.each<{ name: string; targets: T[]; mana?: number; want: number | null }>([
    { name: 'nothing in play', targets: [], want: null },
    {
      name: 'the nearest wins',
      targets: [
        { x: 2, y: 2 },
        { x: 1, y: 1 },
      ],
      want: 1,
    },
    {
      name: 'on a tie the earlier wins',
      targets: [
        { x: -1, y: 1 },
        { x: 1, y: 1 },
      ],
      want: 0,
    },
    {
      name: 'out of reach is skipped',
      targets: [
        { x: 4.2, y: -0.8 },
        { x: 0, y: 3 },
      ],
      want: 1,
    },
    { name: 'exactly at reach counts', targets: [{ x: 'reach', y: 1 }], want: 0 },
    { name: 'on the engage line counts', targets: [{ x: 0, y: 'line' }], want: 0 },
    { name: 'under the engage line is skipped', targets: [{ x: 0, y: 'under' }], want: null },
    {
      name: 'a popped target is skipped',
      targets: [
        { x: 0, y: 0, dead: true },
        { x: 0, y: 3 },
      ],
      want: 1,
    },
    { name: 'far and unaffordable is skipped', mana: 7, targets: [{ x: 0, y: 0, element: 'Fire' }], want: null },
    { name: 'far and just affordable is taken', mana: 8, targets: [{ x: 0, y: 0, element: 'Fire' }], want: 0 },
    { name: 'a wing needs no mana', mana: 0, targets: [{ x: 0, y: 0, element: 'Frost' }], want: 0 },
    {
      name: 'a nearer far target it cannot pay for yields to a farther match',
      mana: 0,
      targets: [
        { x: 0, y: 0, element: 'Storm' },
        { x: 0, y: 3 },
      ],
      want: 1,
    },
  ])('$name', ({ targets, mana = 100, want }) => {
    const u = makeUnit({ x: 0, y: -1, mana });
    const sim = makeSim({ units: [u] });
    const reach = sim.B.halfW * 0.92;
    const line = sim.B.floorY + 0.4;
    const placed = targets.map((d) => {
      const t = addTarget(sim, {
        x: d.x === 'reach' ? reach : d.x,
        y: d.y === 'line' ? line : d.y === 'under' ? line - 1e-9 : d.y,
        element: d.element,
      });
      t.dead = !!d.dead;
      return t;
    });
    expect(nearestInReach(sim, u)).toBe(want === null ? null : placed[want]);
  });
});
