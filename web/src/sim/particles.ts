// Short-lived effects as data: burst particles, level-up motes and blooms.
// Their lifetimes alone bound how many exist.

import { levelFromKills } from '../level';
import { chestPos, isPresent } from './geom';
import type { Bloom, BurstGroup, Particle, Sim, SimUnit, Vec3 } from './types';

export const BURST_COUNT = 12;
export const BURST_LIFE = 0.45;
export const MOTE_COLOR = 0xf6e6b8;
const MOTE_COUNT = 8;
const GRAVITY = 4;

function remove<T>(list: T[], item: T): boolean {
  const i = list.indexOf(item);
  if (i < 0) return false;
  list.splice(i, 1);
  return true;
}

/** 12 particles flying out of `pos`, in `color`. */
export function burst(sim: Sim, pos: Vec3, color: number): void {
  const r = sim.rand;
  const group: BurstGroup = { kind: 'burst', color, left: BURST_COUNT };
  sim.hooks.added(group);
  for (let i = 0; i < BURST_COUNT; i++) {
    const p: Particle = {
      kind: 'particle',
      position: { x: pos.x, y: pos.y, z: pos.z },
      v: { x: (r() * 2 - 1) * 2.2, y: (r() * 2 - 1) * 2.2, z: (r() * 2 - 1) * 2.2 },
      life: BURST_LIFE,
      scale: 1,
      color,
      group,
    };
    sim.particles.push(p);
    sim.hooks.added(p);
  }
}

export function removeParticle(sim: Sim, p: Particle): void {
  if (!remove(sim.particles, p)) return;
  sim.hooks.removed(p);
  const g = p.group;
  if (g && --g.left === 0) sim.hooks.removed(g);
}

export function ageParticles(sim: Sim, dt: number): void {
  const shrink = 1 - dt * 2.5;
  for (const p of sim.particles.slice()) {
    p.life -= dt;
    p.position.x += p.v.x * dt;
    p.position.y += p.v.y * dt;
    p.position.z += p.v.z * dt;
    p.v.y -= GRAVITY * dt;
    p.scale *= shrink;
    if (p.life <= 0) removeParticle(sim, p);
  }
}

export function ageBlooms(sim: Sim, dt: number): void {
  for (const g of sim.glows.slice()) {
    g.t += dt;
    const k = Math.min(1, g.t / g.dur);
    g.scale = g.from + (g.to - g.from) * k;
    g.opacity = (1 - k) * 0.95;
    if (k >= 1) {
      remove(sim.glows, g);
      sim.hooks.removed(g);
    }
  }
}

/** Flourishes and labels are skipped while the overlay is hidden or peeking. */
export function worldShown(sim: Sim): boolean {
  return sim.hooks.worldShown();
}

/**
 * Bloom, motes, `celebrate` and a label for a level crossed. Nothing at all
 * while the world is not shown, and nothing for a unit that has left the
 * window: its model may already be disposed.
 */
export function levelUpFx(sim: Sim, u: SimUnit): void {
  if (!worldShown(sim) || !isPresent(sim, u)) return;
  const r = sim.rand;
  const c = chestPos(u);

  const bloom: Bloom = {
    kind: 'bloom',
    position: { ...c },
    t: 0,
    dur: 0.55,
    from: 0.4,
    to: 1.0,
    scale: 0.4,
    opacity: 1,
  };
  sim.glows.push(bloom);
  sim.hooks.added(bloom);

  for (let i = 0; i < MOTE_COUNT; i++) {
    const position = {
      x: c.x + (r() * 2 - 1) * 0.1,
      y: c.y + (r() * 2 - 1) * 0.16,
      z: c.z + (r() * 2 - 1) * 0.05,
    };
    const a = r() * Math.PI * 2;
    const mote: Particle = {
      kind: 'particle',
      position,
      v: { x: Math.cos(a) * 0.4, y: 0.8 + r() * 0.5, z: Math.sin(a) * 0.4 },
      life: 0.7,
      scale: 0.55,
      color: MOTE_COLOR,
      group: null,
    };
    sim.particles.push(mote);
    sim.hooks.added(mote);
  }

  u.champ.play('celebrate', 0.12);
  sim.hooks.label(`Level Up! · Lv ${levelFromKills(u.score)}`, 'loot-float levelup', c, 1700);
}
