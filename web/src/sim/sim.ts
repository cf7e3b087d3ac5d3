// Building a simulation and running its world step.

import { ageBlooms, ageParticles } from './particles';
import { flyArrows } from './projectiles';
import { updateUnitAI } from './ai';
import { maybeSpawn, moveTargets } from './targets';
import { B as worldBounds, xFromClient, yFromClient } from '../world';
import type { Bounds, ClientToWorld, Sim, SimHooks, SimState, SimUnit } from './types';

export function defaultState(): SimState {
  return {
    gameSpeed: 1,
    spawnEnabled: true,
    adEater: false,
    userIdle: 0,
    spawnTimer: 0,
    hidden: false,
    IS_ADMIN: false,
  };
}

export const NO_HOOKS: SimHooks = {
  added() {},
  removed() {},
  setSleeping() {},
  label() {},
  emit() {},
  updateBar() {},
  renderGroupRibbon() {},
  save() {},
  activeChampion: () => '',
  peek: () => false,
};

export interface SimOptions {
  /** Default: the window's own bounds, which resizing updates in place. */
  B?: Bounds;
  units?: SimUnit[];
  state?: SimState;
  rand?: () => number;
  hooks?: Partial<SimHooks>;
  geo?: ClientToWorld;
}

export function createSim(o: SimOptions): Sim {
  return {
    units: o.units ?? [],
    targets: [],
    arrows: [],
    particles: [],
    glows: [],
    B: o.B ?? worldBounds,
    state: o.state ?? defaultState(),
    rand: o.rand ?? Math.random,
    hooks: { ...NO_HOOKS, ...o.hooks },
    geo: o.geo ?? { xFromClient, yFromClient },
  };
}

/**
 * The world's share of a frame, in this order: spawn, target motion and
 * fall-out, flight and hits, particles, blooms. Targets fall out before
 * projectiles fly, and hits resolve before any unit thinks. The clocks
 * (`userIdle`, `spawnTimer`) are the frame loop's to advance first.
 */
export function stepWorld(sim: Sim, dt: number): void {
  maybeSpawn(sim);
  moveTargets(sim, dt);
  flyArrows(sim, dt);
  ageParticles(sim, dt);
  ageBlooms(sim, dt);
}

/** The world step and then every unit's AI, as one frame of the game. */
export function stepSim(sim: Sim, dt: number): void {
  sim.state.userIdle += dt;
  sim.state.spawnTimer -= dt;
  stepWorld(sim, dt);
  for (const u of sim.units.slice()) updateUnitAI(sim, u, dt);
}
