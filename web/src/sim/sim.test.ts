import { describe, expect, it } from 'vitest';
import { roster } from '../champions/roster';
import { makeSim, makeUnit, seeded } from '../../test/fixtures/sim';
import type { SimObject } from './types';

describe('a long run', () => {
  // At gameSpeed 10 targets sink past the engage line before anyone draws, so
  // that run exercises the fall-out path; normal speed exercises the kills.
  it.each([
    { gameSpeed: 1, minKills: 50 },
    { gameSpeed: 10, minKills: 0 },
  ])('at gameSpeed $gameSpeed keeps every list bounded and frees what it drops', ({ gameSpeed, minKills }) => {
    const ids = ['archer', 'mage', 'wizard', 'rogue'] as const;
    const units = ids.map((id, i) => makeUnit({ id, M: roster[id], x: -3 + i * 2 }));
    const sim = makeSim({ units, rand: seeded(42) });
    sim.dev.gameSpeed = gameSpeed;
    const live = new Set<SimObject>();
    let spawned = 0;
    sim.hooks.added = (o) => {
      expect(live.has(o)).toBe(false);
      live.add(o);
      if (o.kind === 'target') spawned++;
    };
    sim.hooks.removed = (o) => {
      expect(live.delete(o)).toBe(true);
    };
    let peak = 0;
    // Two minutes at 60 frames a second, the user busy all along.
    for (let f = 0; f < 120 * 60; f++) {
      sim.idle.userIdle = 0;
      sim.frame(1 / 60);
      peak = Math.max(peak, sim.targets.length + sim.arrows.length + sim.particles.length + sim.glows.length);
    }
    const groups = new Set(sim.particles.map((p) => p.group).filter((g) => g !== null));
    expect(live.size).toBe(
      sim.targets.length + sim.arrows.length + sim.particles.length + sim.glows.length + groups.size,
    );
    expect(spawned).toBeGreaterThan(60 * gameSpeed);
    expect(units.reduce((s, u) => s + u.score, 0)).toBeGreaterThanOrEqual(minKills);
    expect(peak).toBeLessThan(200);
  });
});
