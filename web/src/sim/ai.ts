// The per-unit engagement cycle: idle → spot → aim → recover → idle, with
// sleep while the user is away. Timings come from the unit's tempo and a fresh
// jitter per phase, so units drift apart.

import { animVary, jitter } from '../timing';
import { isUserAway } from '../idle';
import { chestPos, reachX } from './geom';
import { ENGAGE_FLOOR, isAlive, nearestInReach } from './targets';
import type { Projectile, Sim, SimUnit, Target } from './types';

export const ARROW_LIFE = 2.5;
/** Extra startle before a woken unit draws, times its tempo. */
const WAKE_EXTRA = 0.5;
const DEFAULT_FACE_CENTER = 0.9;

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

/** Affordability is not asked again: a lock once taken is kept while it can be hit. */
export function lockValid(sim: Sim, u: SimUnit): boolean {
  const t = u.locked;
  const o = u.champ.object;
  if (!t || !o || !isAlive(sim, t)) return false;
  return Math.abs(t.position.x - o.position.x) <= reachX(sim.B, u) && t.position.y > sim.B.floorY + ENGAGE_FLOOR;
}

/** Looses a projectile from the unit's chest toward the target. */
export function fireAt(sim: Sim, u: SimUnit, target: Target): Projectile {
  const c = chestPos(u);
  const dx = target.position.x - c.x;
  const dy = target.position.y - c.y;
  const dz = target.position.z - c.z;
  const len = Math.hypot(dx, dy, dz) || 1;
  const dir = { x: dx / len, y: dy / len, z: dz / len };
  const a: Projectile = {
    kind: 'arrow',
    position: c,
    rotation: { z: Math.atan2(dir.y, dir.x) - u.projAngle },
    target,
    life: ARROW_LIFE,
    dir,
    angle: u.projAngle,
    speed: u.M.arrowSpeed,
    unit: u,
  };
  sim.arrows.push(a);
  sim.hooks.added(a);
  return a;
}

function spot(sim: Sim, u: SimUnit, t: Target, base: number, fade: number): void {
  u.locked = t;
  u.aiState = 'spot';
  u.aiTimer = jitter(base * u.tempo, u.M.jitterFrac.spot, sim.rand);
  u.champ.play('alert', fade);
}

/** One AI step: timer, state table, then yaw. Units in the unlock reveal are left alone. */
export function updateUnitAI(sim: Sim, u: SimUnit, dt: number): void {
  if (u.aiState === 'reveal') return;
  const { M, champ } = u;
  const away = isUserAway(sim.idle);
  // What `idle` found this frame, reused by the yaw below.
  let idlePick: Target | null | undefined;

  u.aiTimer -= dt;
  switch (u.aiState) {
    case 'idle': {
      idlePick = nearestInReach(sim, u);
      if (idlePick) spot(sim, u, idlePick, M.spotDelaySec, 0.25);
      else if (away) {
        u.aiState = 'sleep';
        champ.play('sleep', 0.6);
        sim.hooks.setSleeping(u, true);
      } else champ.play('idle');
      break;
    }
    case 'sleep': {
      const t = nearestInReach(sim, u);
      if (t) {
        spot(sim, u, t, M.spotDelaySec + WAKE_EXTRA, 0.4);
        sim.hooks.setSleeping(u, false);
      } else if (!away) {
        u.aiState = 'idle';
        champ.play('idle', 0.5);
        sim.hooks.setSleeping(u, false);
      } else champ.play('sleep', 0.6);
      break;
    }
    case 'spot':
      if (!lockValid(sim, u)) {
        u.locked = null;
        u.aiState = 'idle';
      } else if (u.aiTimer <= 0) {
        u.aiState = 'aim';
        u.aiTimer = jitter(M.drawDelaySec * u.tempo, M.jitterFrac.draw, sim.rand);
        champ.play('aim', 0.35, animVary(sim.rand));
      }
      break;
    case 'aim':
      if (!lockValid(sim, u)) {
        u.locked = null;
        u.aiState = 'idle';
      } else if (u.aiTimer <= 0) {
        champ.play('attack', 0.06, animVary(sim.rand));
        fireAt(sim, u, u.locked as Target);
        u.locked = null;
        u.aiState = 'recover';
        u.aiTimer = jitter(M.recoverSec * u.tempo, M.jitterFrac.recover, sim.rand);
      }
      break;
    case 'recover':
      if (u.aiTimer <= 0) u.aiState = 'idle';
      break;
  }

  turn(sim, u, dt, idlePick);
}

/** Turns toward the window centre, leaning toward what the unit is after. */
function turn(sim: Sim, u: SimUnit, dt: number, idlePick: Target | null | undefined): void {
  const o = u.champ.object;
  if (!o) return;
  const x = o.position.x;
  const halfW = sim.B.halfW;
  const centre = halfW ? clamp(-x / halfW, -1, 1) * (u.M.faceCenterMaxRad ?? DEFAULT_FACE_CENTER) : 0;
  const focus =
    u.locked ?? (u.aiState === 'idle' ? (idlePick !== undefined ? idlePick : nearestInReach(sim, u)) : null);
  const lean = focus ? clamp(-(focus.position.x - x) * 0.04, -0.3, 0.3) : 0;
  const desired = u.M.rotationY + centre + lean;
  o.rotation.y += (desired - o.rotation.y) * Math.min(1, dt * 4);
}
