import { describe, expect, it } from 'vitest';
import { fireAt } from './ai';
import { flyArrows } from './projectiles';
import { removeTarget } from './targets';
import { addTarget, callNames, makeSim, makeUnit } from '../../test/fixtures/sim';
import type { Projectile } from './types';

function shot(o: { dist: number; speed?: number }) {
  const u = makeUnit({ x: 0, y: -1 });
  const sim = makeSim({ units: [u] });
  // Chest at (0, −0.832, 0.1); put the target straight to the right of it.
  const t = addTarget(sim, { x: o.dist, y: -1 + 0.28 * 0.6 });
  t.position.z = 0.1;
  const a = fireAt(sim, u, t);
  if (o.speed !== undefined) a.speed = o.speed;
  return { sim, u, t, a };
}

describe('flight', () => {
  // The projectile moves speed · dt first, then hits within 0.3 + speed · dt · 0.6.
  it.each([
    { name: 'closes in and hits', dist: 2, speed: 36, dt: 0.05, hit: true },
    { name: 'overshoot is still caught by the grown radius', dist: 0.5, speed: 36, dt: 0.05, hit: true },
    { name: 'just outside the radius flies on', dist: 1, speed: 36, dt: 0.01, hit: false },
    { name: 'just inside the radius hits', dist: 0.87, speed: 36, dt: 0.01, hit: true },
  ])('$name', ({ dist, speed, dt, hit }) => {
    const { sim, u, t, a } = shot({ dist, speed });
    flyArrows(sim, dt);
    expect(t.dead).toBe(hit);
    expect(sim.arrows).toEqual(hit ? [] : [a]);
    expect(u.score).toBe(hit ? 1 : 0);
  });

  it('homes on a moving target and turns its sprite along the flight', () => {
    const { sim, t, a } = shot({ dist: 3 });
    a.angle = 0.25;
    t.position.y += 3;
    flyArrows(sim, 0.01);
    const heading = Math.atan2(a.dir.y, a.dir.x);
    expect(heading).toBeGreaterThan(Math.PI / 4 - 0.1);
    expect(a.rotation.z).toBeCloseTo(heading - 0.25, 9);
    expect(a.life).toBeCloseTo(2.49, 9);
  });

  it.each([
    { name: 'popped by another unit', spoil: 'dead' },
    { name: 'fell out', spoil: 'removed' },
  ] as const)('a target $name: flies straight on, scores nothing, gone after 2.5 s', ({ spoil }) => {
    const { sim, u, t, a } = shot({ dist: 3 });
    const dir = { ...a.dir };
    if (spoil === 'dead') t.dead = true;
    else removeTarget(sim, t);
    let steps = 0;
    while (sim.arrows.length && steps < 100) {
      flyArrows(sim, 0.25);
      steps++;
    }
    expect(a.dir).toEqual(dir);
    expect(steps).toBe(10);
    expect(u.score).toBe(0);
    expect(sim.emitted('loot')).toEqual([]);
  });
});

describe('a projectile whose unit has left the window', () => {
  it.each([
    { name: 'crossed away (taken out of units)', dispose: false },
    { name: 'sent home (out of units, model disposed)', dispose: true },
  ])('$name: pops the target but credits no one', ({ dispose }) => {
    const { sim, u, t } = shot({ dist: 1 });
    u.score = 4; // one more kill would cross a level
    u.mana = 50;
    sim.units.splice(0, 1);
    if (dispose) u.champ.object = null;
    sim.calls.length = 0;

    flyArrows(sim, 0.05);

    expect(t.dead).toBe(true);
    expect(sim.targets).toEqual([]);
    expect(sim.particles).toHaveLength(12);
    expect(sim.arrows).toEqual([]);
    expect([u.score, u.mana]).toEqual([4, 50]);
    expect(sim.glows).toEqual([]);
    expect(u.plays).toEqual([]);
    expect(callNames(sim)).toEqual([]);
  });
});

describe('the kill step', () => {
  it('bursts, removes, credits, then refreshes, reports and saves, in that order', () => {
    const { sim, t, a } = shot({ dist: 1 });
    sim.calls.length = 0;
    flyArrows(sim, 0.05);
    expect(callNames(sim)).toEqual(['emit:loot', 'updateBar', 'updateNameplates', 'emit:champion-stats', 'save']);
    const mirrored = sim.calls
      .filter((c) => c[0] === 'added' || c[0] === 'removed')
      .map((c) => [c[0], (c[1] as { kind: string }).kind]);
    expect(mirrored.slice(0, 14)).toEqual([
      ['added', 'burst'],
      ...Array.from({ length: 12 }, () => ['added', 'particle']),
      ['removed', 'target'],
    ]);
    expect(sim.calls).toContainEqual(['removed', a as Projectile]);
    expect(sim.particles.every((p) => p.color === t.color)).toBe(true);
  });

  it('pops a target once however many projectiles reach it in one frame', () => {
    const { sim, u, t } = shot({ dist: 1 });
    fireAt(sim, u, t);
    flyArrows(sim, 0.05);
    expect(u.score).toBe(1);
    expect(sim.emitted('loot')).toHaveLength(1);
    expect(sim.particles).toHaveLength(12);
  });
});
