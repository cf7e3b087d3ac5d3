import { describe, expect, it } from 'vitest';
import { ageBlooms, ageParticles, burst, levelUpFx } from './particles';
import { makeSim, makeUnit, seq } from '../../test/fixtures/sim';

describe('particles', () => {
  it('a burst throws 12 particles at up to 2.2 per axis, sharing one material', () => {
    const sim = makeSim({ rand: seq([0, 0.5, 1 - 1e-12]) });
    burst(sim, { x: 1, y: 2, z: 0 }, 0xabcdef);
    expect(sim.particles).toHaveLength(12);
    const [first] = sim.particles;
    expect(first?.v.x).toBeCloseTo(-2.2, 9);
    expect(first?.v.y).toBeCloseTo(0, 9);
    expect(first?.v.z).toBeCloseTo(2.2, 6);
    expect(new Set(sim.particles.map((p) => p.group)).size).toBe(1);
    expect(sim.particles.every((p) => p.life === 0.45 && p.color === 0xabcdef)).toBe(true);
  });

  it('age under gravity, shrink, and free the burst material with the last one', () => {
    const sim = makeSim();
    burst(sim, { x: 0, y: 0, z: 0 }, 0x123456);
    const p = sim.particles[0];
    const group = p?.group;
    ageParticles(sim, 0.1);
    expect(p?.position.y).toBeCloseTo(0, 9); // r 0.5 gives zero velocity
    expect(p?.v.y).toBeCloseTo(-0.4, 9);
    expect(p?.scale).toBeCloseTo(0.75, 9);
    sim.calls.length = 0;
    ageParticles(sim, 0.35);
    expect(sim.particles).toEqual([]);
    const removed = sim.calls.filter((c) => c[0] === 'removed').map((c) => c[1]);
    expect(removed).toHaveLength(13);
    expect(removed.at(-1)).toBe(group);
  });
});

describe('blooms', () => {
  it.each([
    { t: 0.275, scale: 0.7, opacity: 0.475, alive: true },
    { t: 0.55, scale: 1, opacity: 0, alive: false },
  ])('at $t s scale $scale, opacity $opacity', ({ t, scale, opacity, alive }) => {
    const u = makeUnit();
    const sim = makeSim({ units: [u] });
    levelUpFx(sim, u);
    const [g] = sim.glows;
    ageBlooms(sim, t);
    expect(g?.scale).toBeCloseTo(scale, 9);
    expect(g?.opacity).toBeCloseTo(opacity, 9);
    expect(sim.glows).toHaveLength(alive ? 1 : 0);
    expect(sim.calls.some((c) => c[0] === 'removed' && c[1] === g)).toBe(!alive);
  });

  it('level-up motes rise from the chest', () => {
    const u = makeUnit({ x: 1, y: 0 });
    const sim = makeSim({ units: [u], rand: () => 0 });
    levelUpFx(sim, u);
    const motes = sim.particles.filter((p) => p.group === null);
    expect(motes).toHaveLength(8);
    expect(motes[0]).toMatchObject({ life: 0.7, scale: 0.55, color: 0xf6e6b8 });
    expect(motes[0]?.position).toEqual({ x: 0.9, y: 0.168 - 0.16, z: 0.05 });
    expect(motes[0]?.v).toEqual({ x: 0.4, y: 0.8, z: 0 });
  });
});
