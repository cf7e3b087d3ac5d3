// The sky of the falling-target game drawn as page elements: targets,
// projectiles, burst particles, blooms and floating labels follow the
// simulation's records. The simulation says what exists; this module only
// draws it. Each piece is a small element of its own, so a frame while things
// fly redraws a few small areas; a canvas over the whole sky would redraw the
// whole window each time.

import type { CompanionBus } from '../companionBus';
import type { DevSwitches } from '../devSwitches';
import { hexColor } from '../elements';
import { FloatLabels } from './labels';
import type { IdleState } from '../idle';
import type { View } from '../world';
import {
  createSim,
  spawnAdTarget,
  type Sim,
  type SimEvents,
  type SimHooks,
  type SimObject,
  type SimUnit,
} from '../sim';
import './scene.css';
import type { ChampionId } from '../types';

/** A unit as the scene mounts it: the simulation's fields plus its projectile's picture. */
export interface SceneUnit extends SimUnit {
  /** The projectile sprite's URL. */
  projSprite: string;
}

/** Each piece's size in world units at scale 1 (a target's gem, a projectile's square, a particle, a bloom's glow). */
export const SKY_SIZE = { target: 0.5, arrow: 0.21, particle: 0.12, bloom: 1 } as const;

/** Where a spare element waits, off the window, until a piece of its look needs it. */
export const SKY_PARKED = 'translate(-10000px, -10000px)';

/** Every sky element is laid out this many px wide and scaled to its size, so a frame changes only its transform. */
export const SKY_BASE_PX = 64;

type Drawn = Exclude<SimObject, { kind: 'burst' }>;

/** The transform that puts a piece where its record is, `ppu` px per world unit at its depth. */
export function skyTransform(obj: Drawn, at: { x: number; y: number }, ppu: number): string {
  let size: number = SKY_SIZE[obj.kind];
  let turn = 0;
  switch (obj.kind) {
    case 'target':
      turn = obj.rotation.y;
      break;
    case 'arrow':
      // The world turns counter-clockwise with y up; the page clockwise with y down.
      turn = -obj.rotation.z;
      break;
    case 'particle':
    case 'bloom':
      size *= obj.scale;
      break;
  }
  const scale = Math.max(0, (size * ppu) / SKY_BASE_PX);
  return `translate(${at.x.toFixed(1)}px, ${at.y.toFixed(1)}px) rotate(${turn.toFixed(3)}rad) scale(${scale.toFixed(3)})`;
}

export interface SimSceneOptions {
  /** The scene's own list: a unit not in it has left the window. */
  units: SceneUnit[];
  /** Where the pieces go: the stage's element, so they hide with it. */
  layer: Pick<HTMLElement, 'appendChild'>;
  doc: Pick<Document, 'createElement' | 'body'>;
  view: View;
  dev?: DevSwitches;
  idle?: IdleState;
  /** The page's bus: loot and stats go out on it. */
  bus?: Pick<CompanionBus, 'emit'>;
  /** The champion an unnamed element change is for. */
  activeChampion?(): ChampionId;
  rand?: () => number;
  setSleeping?(u: SceneUnit, v: boolean): void;
  updateBar?(u: SceneUnit): void;
  save?(): void;
  updateNameplates?(): void;
  worldShown?(): boolean;
  /** Replaces the floating labels (tests). */
  label?: SimHooks['label'];
  /** Where drops and level-ups float; made on first use over the page's document by default. */
  floatLabels?: FloatLabels;
}

export interface SimScene {
  sim: Sim;
  /** The element standing for each live record. */
  readonly sprites: ReadonlyMap<SimObject, HTMLElement>;
  /** Puts each record's element where the record is, turned, sized and faded (all of them by default). */
  sync(list?: readonly SimObject[]): void;
  /** Every live record's element follows it, and the floating labels move on. */
  mirror(): void;
  /** The AdEater bridge's way in: a hovering target at a window point. */
  spawnAd(x: number, y: number): void;
  /** Targets, projectiles, particles, blooms or floating labels are alive. */
  inFlight(): boolean;
}

export function createSimScene(o: SimSceneOptions): SimScene {
  const { bus, view } = o;
  const sprites = new Map<SimObject, HTMLElement>();
  let floats: FloatLabels | null = o.floatLabels ?? null;
  const labels = (): FloatLabels => (floats ??= new FloatLabels(o.doc));

  function place(obj: SimObject, el: HTMLElement): void {
    if (obj.kind === 'burst') return;
    const p = obj.position;
    const at = view.toScreen(p.x, p.y, p.z);
    const ppu = view.toScreen(p.x + 1, p.y, p.z).x - at.x;
    el.style.transform = skyTransform(obj, at, ppu);
    if (obj.kind === 'bloom') el.style.opacity = obj.opacity.toFixed(3);
  }

  // A piece's element is kept when the piece goes and reused for the next one
  // of the same look (kind and colour or sprite): WebKit held on to memory for
  // every element that was drawn and went, so a fight grew the page without
  // end. Kept, they stop at the most of each look ever shown at once.
  const spare = new Map<string, HTMLElement[]>();
  const looks = new WeakMap<HTMLElement, string>();
  const lookOf = (obj: Drawn): string =>
    obj.kind === 'arrow'
      ? `arrow ${(obj.unit as SceneUnit).projSprite}`
      : obj.kind === 'target' || obj.kind === 'particle'
        ? `${obj.kind} ${obj.color}`
        : obj.kind;

  function make(obj: Drawn, look: string): HTMLElement {
    // An arrow is an image element, which WebKit composites straight from the
    // decoded sprite; a sprite painted as a background into each new layer held
    // on to memory with every shot.
    const el = o.doc.createElement(obj.kind === 'arrow' ? 'img' : 'div');
    looks.set(el, look);
    el.className = `sky sky-${obj.kind}`;
    switch (obj.kind) {
      case 'target':
      case 'particle':
        el.style.setProperty('--c', hexColor(obj.color));
        break;
      case 'arrow':
        (el as HTMLImageElement).alt = '';
        (el as HTMLImageElement).src = (obj.unit as SceneUnit).projSprite;
        break;
      case 'bloom':
        break;
    }
    o.layer.appendChild(el);
    return el;
  }

  function added(obj: SimObject): void {
    if (obj.kind === 'burst') return;
    const look = lookOf(obj);
    const el = spare.get(look)?.pop() ?? make(obj, look);
    place(obj, el);
    sprites.set(obj, el);
  }

  function removed(obj: SimObject): void {
    const el = sprites.get(obj);
    if (!el) return;
    sprites.delete(obj);
    el.style.transform = SKY_PARKED;
    const look = looks.get(el)!;
    let list = spare.get(look);
    if (!list) spare.set(look, (list = []));
    list.push(el);
  }

  const sim = createSim({
    units: o.units,
    view: o.view,
    ...(o.dev ? { dev: o.dev } : {}),
    ...(o.idle ? { idle: o.idle } : {}),
    ...(o.rand ? { rand: o.rand } : {}),
    hooks: {
      added,
      removed,
      setSleeping: (u, v) => o.setSleeping?.(u as SceneUnit, v),
      updateBar: (u) => o.updateBar?.(u as SceneUnit),
      save: () => o.save?.(),
      updateNameplates: () => o.updateNameplates?.(),
      worldShown: () => o.worldShown?.() ?? true,
      label:
        o.label ??
        ((text, cls, at, ms) => {
          const p = o.view.toScreen(at.x, at.y, at.z);
          labels().add(text, cls, p.x, p.y, ms);
        }),
      activeChampion: () => o.activeChampion?.() ?? '',
      emit: <K extends keyof SimEvents>(type: K, detail: SimEvents[K]) =>
        bus && (bus.emit as (t: K, d: SimEvents[K]) => void)(type, detail),
    },
  });

  function sync(list?: readonly SimObject[]): void {
    if (!list) for (const [obj, el] of sprites) place(obj, el);
    else
      for (const obj of list) {
        const el = sprites.get(obj);
        if (el) place(obj, el);
      }
  }

  return {
    sim,
    sprites,
    sync,
    mirror() {
      sync();
      floats?.tick();
    },
    spawnAd: (x, y) => void spawnAdTarget(sim, x, y),
    inFlight: () =>
      sim.targets.length + sim.arrows.length + sim.particles.length + sim.glows.length > 0 || !!floats?.active,
  };
}
