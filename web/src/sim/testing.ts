// Small fixtures for the simulation's tests and benchmark: a 16:9 world, units
// with a recording stand-in for the champion runtime, and hooks that log.

import { archer } from '../champions/archer';
import type { Role } from '../champions/archer';
import { createFrame } from '../frame';
import { createSim } from './sim';
import type { Bounds, ElementName, Sim, SimHooks, SimUnit, Target } from './types';

/** The bounds of a 16:9 window with the scene's camera. */
export function bounds16x9(): Bounds {
  const visH = 2 * Math.tan((35 * Math.PI) / 360) * 8;
  const visW = (visH * 16) / 9;
  return { visH, visW, halfW: visW / 2, floorY: 1.4 - visH / 2, topY: 1.4 + visH / 2 };
}

/** A fixed random source: the given values in turn, then `rest` for ever. */
export function seq(values: number[], rest = 0.5): () => number {
  let i = 0;
  return () => (i < values.length ? (values[i++] as number) : rest);
}

/** A seeded uniform source (mulberry32), for rolls over many draws. */
export function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export type Play = [role: Role, fade: number | undefined, speed: number | undefined];

export interface TestUnit extends SimUnit {
  plays: Play[];
}

export function makeUnit(over: Partial<SimUnit> & { x?: number; y?: number } = {}): TestUnit {
  const { x = 0, y = -1, ...rest } = over;
  const plays: Play[] = [];
  let current: Role | null = null;
  const champ: SimUnit['champ'] = {
    object: { position: { x, y, z: 0 }, rotation: { y: 0 } },
    play(role, fade, speed) {
      // A disposed runtime ignores play; reaching it here means a dead model was touched.
      if (!champ.object) throw new Error(`play ${role} on a disposed model`);
      // Like the runtime: asking for the role already playing does nothing.
      if (role === current) return;
      current = role;
      plays.push([role, fade, speed]);
    },
  };
  return {
    id: 'archer',
    M: archer,
    champ,
    tempo: 1,
    curH: 0.28,
    aiState: 'idle',
    aiTimer: 0,
    locked: null,
    score: 0,
    mana: 100,
    farCost: 8,
    element: { name: 'Nature', color: 0x46d160 },
    projAngle: 0,
    plays,
    ...rest,
  };
}

export type Call = [name: string, ...args: unknown[]];

export interface TestSim extends Sim {
  calls: Call[];
  /** Details of every bus event of that type, in order. */
  emitted(type: string): unknown[];
  active: string;
  peek: boolean;
  /** Tray-hidden; with `peek`, what the world-shown hook answers. */
  hidden: boolean;
  /** The page's own frame over this simulation, without the page's parts. */
  frame(dt: number): void;
}

export function makeSim(o: { units?: SimUnit[]; rand?: () => number; B?: Bounds } = {}): TestSim {
  const calls: Call[] = [];
  const log =
    (name: string) =>
    (...args: unknown[]): void => {
      calls.push([name, ...args]);
    };
  const hooks: SimHooks = {
    added: log('added'),
    removed: log('removed'),
    setSleeping: log('setSleeping'),
    label: log('label'),
    emit: log('emit'),
    updateBar: log('updateBar'),
    updateNameplates: log('updateNameplates'),
    save: log('save'),
    activeChampion: () => sim.active,
    worldShown: () => !sim.hidden && !sim.peek,
  };
  const B = o.B ?? bounds16x9();
  const base = createSim({
    B,
    units: o.units ?? [],
    rand: o.rand ?? (() => 0.5),
    hooks,
    geo: {
      xFromClient: (cx) => ((cx / 1920) * 2 - 1) * B.halfW,
      yFromClient: (cy) => 1.4 + (1 - (cy / 1080) * 2) * (B.visH / 2),
    },
  });
  const sim: TestSim = Object.assign(base, {
    calls,
    active: 'archer',
    peek: false,
    hidden: false,
    frame: createFrame({ idle: base.idle, sim: base }),
    emitted: (type: string) => calls.filter((c) => c[0] === 'emit' && c[1] === type).map((c) => c[2]),
  });
  return sim;
}

/** Puts a target straight into play, bypassing the spawn roll. */
export function addTarget(sim: Sim, at: { x: number; y: number; element?: ElementName; vy?: number }): Target {
  const t: Target = {
    kind: 'target',
    position: { x: at.x, y: at.y, z: 0 },
    rotation: { x: 0, y: 0 },
    vy: at.vy ?? 0,
    spin: 0,
    color: 0x86c05a,
    element: at.element ?? 'Nature',
    ad: false,
    dead: false,
  };
  sim.targets.push(t);
  return t;
}

/** Names of the hook calls, in order, leaving out the mirrored objects. */
export function callNames(sim: TestSim): string[] {
  return sim.calls
    .filter((c) => c[0] !== 'added' && c[0] !== 'removed')
    .map((c) => (c[0] === 'emit' ? `emit:${String(c[1])}` : c[0]));
}
