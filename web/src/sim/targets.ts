// Falling and hovering targets: the spawn rule, spawning, the fall and the
// choice of what a unit would engage.

import type { ElementName } from '../types';
import { ELEMENT_COLORS, ELEMENTS } from '../elements';
import { isUserAway } from '../idle';
import { canEngage } from './economy';
import { chestPos, reachX } from './geom';
import type { Sim, SimUnit, Target } from './types';

/** A target at or below floor + this can't be engaged. */
export const ENGAGE_FLOOR = 0.4;
const FALL_OUT = 0.2;

/** True when the spawn rule lets a target spawn now (timer aside). */
export function spawnAllowed(sim: Sim): boolean {
  const d = sim.dev;
  return d.spawnEnabled && !d.adEater && sim.units.length > 0 && !isUserAway(sim.idle);
}

/**
 * Spawns at most one target once the frame loop has counted `spawnTimer` down.
 * The timer keeps running while spawning is blocked, so the first target after
 * a pause comes at once.
 */
export function maybeSpawn(sim: Sim): Target | null {
  if (sim.spawnTimer > 0 || !spawnAllowed(sim)) return null;
  const t = spawnTarget(sim);
  sim.spawnTimer = (0.9 + sim.rand() * 1.4) / sim.dev.gameSpeed;
  return t;
}

/** Falls from just above the window, or hovers at the screen point `at`. */
export function spawnTarget(sim: Sim, at?: { x: number; y: number }): Target {
  const { B, rand: r, dev } = sim;
  const element = ELEMENTS[Math.floor(r() * ELEMENTS.length)] as ElementName;
  let x: number;
  let y: number;
  let vy: number;
  if (at) {
    x = Math.min(B.halfW, Math.max(-B.halfW, sim.geo.xFromClient(at.x)));
    y = Math.max(sim.geo.yFromClient(at.y), B.floorY + 0.5);
    vy = 0;
  } else {
    x = (r() * 2 - 1) * B.halfW * 0.92;
    y = B.topY + 0.3;
    vy = -(0.28 + r() * 0.28) * dev.gameSpeed;
  }
  const t: Target = {
    kind: 'target',
    position: { x, y, z: 0 },
    rotation: { x: 0, y: 0 },
    vy,
    spin: (r() * 2 - 1) * 2,
    color: ELEMENT_COLORS[element],
    element,
    ad: !!at,
    dead: false,
  };
  sim.targets.push(t);
  sim.hooks.added(t);
  return t;
}

/** The AdEater bridge's entry; nothing until the world bounds exist. */
export function spawnAdTarget(sim: Sim, x: number, y: number): Target | null {
  if (!sim.B.halfW) return null;
  return spawnTarget(sim, { x, y });
}

export function removeTarget(sim: Sim, t: Target): void {
  const i = sim.targets.indexOf(t);
  if (i < 0) return;
  sim.targets.splice(i, 1);
  sim.hooks.removed(t);
}

/** Still in play: in `targets` and not popped. */
export function isAlive(sim: Sim, t: Target): boolean {
  return !t.dead && sim.targets.includes(t);
}

/** Moves every target; one that fell out draws a `miss` from the first idle unit in reach. */
export function moveTargets(sim: Sim, dt: number): void {
  const out = sim.B.floorY - FALL_OUT;
  for (const t of sim.targets.slice()) {
    t.position.y += t.vy * dt;
    t.rotation.y += t.spin * dt;
    t.rotation.x += t.spin * 0.5 * dt;
    if (t.position.y >= out) continue;
    removeTarget(sim, t);
    const tx = t.position.x;
    const witness = sim.units.find((u) => {
      const o = u.champ.object;
      return u.aiState === 'idle' && o !== null && Math.abs(o.position.x - tx) <= reachX(sim.B, u);
    });
    witness?.champ.play('miss', 0.1);
  }
}

/**
 * The target this unit would engage now: alive, in reach, above the engage
 * line and affordable; nearest to its chest, the earlier-spawned on a tie.
 */
export function nearestInReach(sim: Sim, u: SimUnit): Target | null {
  const o = u.champ.object;
  if (!o) return null;
  const reach = reachX(sim.B, u);
  const line = sim.B.floorY + ENGAGE_FLOOR;
  const c = chestPos(u);
  let best: Target | null = null;
  let bestD = Infinity;
  for (const t of sim.targets) {
    const p = t.position;
    if (t.dead || Math.abs(p.x - o.position.x) > reach || p.y < line) continue;
    const dx = p.x - c.x;
    const dy = p.y - c.y;
    const dz = p.z - c.z;
    const d = dx * dx + dy * dy + dz * dz;
    // Strict: on equal distance the earlier target keeps the pick.
    if (d < bestD && canEngage(u, t.element)) {
      best = t;
      bestD = d;
    }
  }
  return best;
}
