// Scene-wide state of one window and the hook points through which the scene's
// parts (units, targets, HUD, travel, input) join start-up, the frame loop,
// resize, the region refresh and the save. No DOM or WebGL here.

import { bus } from './companionBus';
import type { Neighbors, WindowRole } from './bridge';

export const DEFAULT_HIDE_HOTKEY = 'CommandOrControl+Backquote';

/** This window's role; fixed after start-up except for `NEIGHBORS`. */
export const WIN: WindowRole = { label: 'main', isHome: true, neighbors: { left: null, right: null } };
export let IS_HOME = true;
export const NEIGHBORS: Neighbors = { left: null, right: null };

export function applyRole(role: WindowRole): void {
  WIN.label = role.label;
  WIN.isHome = role.isHome;
  WIN.neighbors = role.neighbors;
  IS_HOME = Boolean(role.isHome);
  bus.isHome = IS_HOME;
  setNeighbors(role.neighbors);
}

export function setNeighbors(n: Partial<Neighbors> | null | undefined): void {
  NEIGHBORS.left = n?.left ?? null;
  NEIGHBORS.right = n?.right ?? null;
}

export const S = {
  hidden: false,
  lastCursor: { x: -10000, y: -10000 },
  userIdle: 0,
  gameSpeed: 1,
  spawnEnabled: true,
  adEater: false,
  IS_ADMIN: false,
  // Defaults until the save is read.
  idleH: 0.28,
  hoverH: 0.56,
  ribScale: 1,
  ribbonSide: 'right' as 'left' | 'right',
  hideHotkey: DEFAULT_HIDE_HOTKEY,
  /** World Y just above the HUD; champions' feet never go below it. */
  hudClearY: -Infinity,
  spawnTimer: 0,
};

export const travel = {
  crossDragHost: false,
  adventureShown: false,
  pendingAdventureModal: false,
  adventureEl: null as HTMLElement | null,
  advRepaintFrames: 0,
  advFlip: false,
};

export function clearTravelFlags(): void {
  travel.crossDragHost = false;
  travel.adventureShown = false;
  travel.pendingAdventureModal = false;
  travel.adventureEl = null;
  travel.advRepaintFrames = 0;
  travel.advFlip = false;
}

export const ADMIN_KEY = 'brindlow.admin';

/** The developer flag: storage holds "1". Unreadable storage means off. */
export function readAdmin(storage?: Pick<Storage, 'getItem'>): boolean {
  try {
    // Inside the try: merely reaching localStorage throws where storage is denied.
    return (storage ?? globalThis.localStorage)?.getItem(ADMIN_KEY) === '1';
  } catch {
    return false;
  }
}

type Hook<A extends unknown[]> = (...args: A) => void;

/** Hooks grouped in fixed phases; phases run in the listed order, hooks in registration order. */
export class Phased<P extends string, A extends unknown[] = []> {
  private readonly lists: Map<P, Hook<A>[]>;

  constructor(readonly phases: readonly P[]) {
    this.lists = new Map(phases.map((p) => [p, []]));
  }

  add(phase: P, fn: Hook<A>): () => void {
    const list = this.lists.get(phase);
    if (!list) throw new Error(`unknown phase ${phase}`);
    list.push(fn);
    return () => {
      const i = list.indexOf(fn);
      if (i >= 0) list.splice(i, 1);
    };
  }

  run(...args: A): void {
    for (const p of this.phases) this.runPhase(p, ...args);
  }

  runPhase(phase: P, ...args: A): void {
    // A copy: a hook may remove itself or others while running.
    for (const fn of [...(this.lists.get(phase) ?? [])]) fn(...args);
  }
}

/** Start-up steps that belong to the scene's parts, in the order the bootstrap runs them. */
export const startHooks = new Phased([
  'save', // read the per-champion save and the settings
  'hud', // build and pin the HUD (home only)
  'bus', // subscribe to the bus, push the hotkey, restore settings
  'deploy', // mount the owned champions (home only; finishes later)
  'travel', // host events of cross-screen travel
  'input', // cursor feed, peek and hide
] as const);

/** Frame-loop steps after the clocks have advanced, in order; render follows them. */
export const frameHooks = new Phased<
  'spawn' | 'targets' | 'projectiles' | 'particles' | 'blooms' | 'units' | 'ribbon' | 'adventure',
  [dt: number]
>(['spawn', 'targets', 'projectiles', 'particles', 'blooms', 'units', 'ribbon', 'adventure']);

/** After camera, renderer and bounds have been re-fitted: units, then the HUD, then the ribbon slots. */
export const resizeHooks = new Phased(['units', 'hud', 'ribbon'] as const);

/** Every 1000 ms: report the units' regions from their hit boxes. */
export const regionHooks = new Phased(['units'] as const);

/** On unload and when the page becomes hidden. */
export const saveHooks = new Phased(['save'] as const);

/** Runs every hook of `hooks`, so one failing writer can't stop the others. */
export function runIsolated(hooks: Phased<string>, what: string): void {
  for (const p of hooks.phases) {
    try {
      hooks.runPhase(p);
    } catch (err) {
      console.warn(`${what} failed`, err);
    }
  }
}

let dirty = true;

/** Asks for a draw on the next frame even if the scene holds nothing that moves. */
export function requestRender(): void {
  dirty = true;
}

export function renderPending(): boolean {
  return dirty;
}

export function takeRenderRequest(): boolean {
  const d = dirty;
  dirty = false;
  return d;
}
