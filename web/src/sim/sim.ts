// Building a simulation. The frame's steps over it are in ../frame.

import { createDevSwitches } from '../devSwitches';
import { createIdleState } from '../idle';
import { View } from '../world';
import type { Bounds, ClientToWorld, DevSwitches, IdleState, Sim, SimHooks, SimUnit } from './types';

export const NO_HOOKS: SimHooks = {
  added() {},
  removed() {},
  setSleeping() {},
  label() {},
  emit() {},
  updateBar() {},
  updateNameplates() {},
  save() {},
  activeChampion: () => '',
  worldShown: () => true,
};

export interface SimOptions {
  /** The window's view: its bounds (updated in place on resize) and pixel conversions. */
  view?: Pick<View, 'B' | 'xFromClient' | 'yFromClient'>;
  /** Bounds and conversions apart from a view, for tests. */
  B?: Bounds;
  geo?: ClientToWorld;
  units?: SimUnit[];
  dev?: DevSwitches;
  idle?: IdleState;
  rand?: () => number;
  hooks?: Partial<SimHooks>;
}

export function createSim(o: SimOptions): Sim {
  const view = o.view ?? new View();
  return {
    units: o.units ?? [],
    targets: [],
    arrows: [],
    particles: [],
    glows: [],
    B: o.B ?? view.B,
    dev: o.dev ?? createDevSwitches(),
    idle: o.idle ?? createIdleState(),
    spawnTimer: 0,
    rand: o.rand ?? Math.random,
    hooks: { ...NO_HOOKS, ...o.hooks },
    geo: o.geo ?? { xFromClient: (cx) => view.xFromClient(cx), yFromClient: (cy) => view.yFromClient(cy) },
  };
}
