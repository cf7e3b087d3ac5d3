// The per-champion save `avatarPlayer.v2`: reading the snapshot taken at page
// start, working out ownership, and building the blob the home window writes.

import {
  type SceneSettings,
  HOVER_H_DEFAULT,
  IDLE_H_DEFAULT,
  RIB_SCALE_DEFAULT,
  DEFAULT_HIDE_HOTKEY,
  clampHoverH,
  clampIdleH,
  clampRibScale,
  isHotkeyText,
  normRibbonSide,
} from '../settings';
import { killCount } from '../level';
import { isRecord, type KeyValueStore, pageStore } from '../storage';
import { LIFT_DEFAULT, LIFT_MAX, clampLift } from '../world';

export { LIFT_DEFAULT, LIFT_MAX, clampLift };

export const SAVE_KEY = 'avatarPlayer.v2';
export const MANA_DEFAULT = 100;

/** The part of the webview's local storage the save needs. */
export type { KeyValueStore };

export type SaveBlob = Record<string, unknown>;

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

// A stored value counts only when it is a usable number; 0 is a value.
function num(v: unknown): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) ? v : undefined;
}

function entry(blob: SaveBlob, map: string, id: string): unknown {
  const m = blob[map];
  return isRecord(m) && Object.hasOwn(m, id) ? m[id] : undefined;
}

/**
 * The blob as stored (the page's local storage unless `store` is given);
 * unreadable, unparsable or non-object blobs read as {}.
 */
export function readSave(store?: KeyValueStore | null): SaveBlob {
  try {
    const raw = pageStore(store)?.getItem(SAVE_KEY);
    if (typeof raw !== 'string') return {};
    const v: unknown = JSON.parse(raw);
    return isRecord(v) ? v : {};
  } catch {
    return {};
  }
}

/** Writes the blob; a full or refused storage is ignored. */
export function writeSave(store: KeyValueStore | null | undefined, blob: SaveBlob): void {
  try {
    pageStore(store)?.setItem(SAVE_KEY, JSON.stringify(blob));
  } catch {
    // Nothing is shown to the user; the next save tries again.
  }
}

export function readSettings(blob: SaveBlob): SceneSettings {
  const idle = num(blob.idleSize);
  const hover = num(blob.hoverSize);
  const rib = num(blob.ribbonSize);
  return {
    idleH: clampIdleH(idle ?? IDLE_H_DEFAULT),
    hoverH: clampHoverH(hover ?? HOVER_H_DEFAULT),
    ribScale: clampRibScale((rib ?? RIB_SCALE_DEFAULT * 100) / 100),
    ribbonSide: normRibbonSide(blob.ribbonSide),
    hideHotkey: isHotkeyText(blob.hideHotkey) ? blob.hideHotkey : DEFAULT_HIDE_HOTKEY,
  };
}

/**
 * The owned list at start-up, in roster order: the `owned` object when there is
 * one; else everything for a save from before ownership (it has `score` or
 * `pos`); else nothing, which sends the menu into its first summon.
 */
export function ownedAtStartup<T extends string>(blob: SaveBlob, rosterIds: readonly T[]): T[] {
  const owned = blob.owned;
  if (isRecord(owned)) return rosterIds.filter((id) => Object.hasOwn(owned, id) && !!owned[id]);
  if (blob.score !== undefined || blob.pos !== undefined) return [...rosterIds];
  return [];
}

/** A unit's saved slot: pinned only when `placed` has the id and `pos` a value. */
export function savedSlot(blob: SaveBlob, id: string): { userPlaced: boolean; x: number } {
  const pos = num(entry(blob, 'pos', id));
  const placed = !!entry(blob, 'placed', id);
  return placed && pos !== undefined ? { userPlaced: true, x: pos } : { userPlaced: false, x: 0 };
}

export const savedLift = (blob: SaveBlob, id: string): number =>
  clampLift(num(entry(blob, 'lift', id)) ?? LIFT_DEFAULT);
// A negative count would make every level, mana pool and nameplate NaN.
export const savedScore = (blob: SaveBlob, id: string): number => killCount(num(entry(blob, 'score', id)));
export const savedMana = (blob: SaveBlob, id: string): number => num(entry(blob, 'mana', id)) ?? MANA_DEFAULT;

/** Mount options that override the snapshot. */
export interface SeedOptions {
  x?: number;
  liftFrac?: number;
  score?: number;
  mana?: number;
}

export interface UnitSeed {
  userPlaced: boolean;
  x: number;
  liftFrac: number;
  score: number;
  mana: number;
}

/**
 * Slot, pinning, lift, kills and mana of a unit being mounted. An explicit x
 * pins it; without one it is pinned only by the save, else it takes x 0 until
 * its nameplate is known.
 */
export function unitSeed(blob: SaveBlob, id: string, opts: SeedOptions = {}): UnitSeed {
  const slot = savedSlot(blob, id);
  // Options may come from outside the page (a travel payload): a value that is
  // not a usable number counts as absent.
  const x = finite(opts.x) ? opts.x : undefined;
  return {
    userPlaced: x !== undefined || slot.userPlaced,
    x: x ?? slot.x,
    liftFrac: finite(opts.liftFrac) ? clampLift(opts.liftFrac) : savedLift(blob, id),
    score: finite(opts.score) ? killCount(opts.score) : savedScore(blob, id),
    mana: finite(opts.mana) && opts.mana >= 0 ? opts.mana : savedMana(blob, id),
  };
}

/** What the writer reads of a unit. */
export interface UnitSaveView {
  id: string;
  x: number;
  userPlaced: boolean;
  liftFrac: number;
  score: number;
  mana: number;
}

interface Known {
  pos?: number; // only while pinned
  lift?: number;
  score?: number;
  mana?: number;
}

export interface SaveWriter {
  /** Records a unit's current values; call before a unit leaves `units`. */
  remember(u: UnitSaveView): void;
  /** Builds the blob from the units of this window, the owned list and the settings. */
  build(units: readonly UnitSaveView[], owned: readonly string[], s: SceneSettings): SaveBlob;
  /** Builds and writes the blob; does nothing on a satellite or once stopped. */
  save(units: readonly UnitSaveView[], owned: readonly string[], s: SceneSettings): void;
  /** After a confirmed developer reset: no window writes the save again. */
  stop(): void;
}

/**
 * The home window's writer. It keeps the last known values of every champion,
 * seeded from the start-up snapshot, so an owned champion with no unit here
 * (away on another monitor, or not mounted) keeps its kills, lift, mana and slot.
 */
export function createSaveWriter(opts: {
  /** Defaults to the page's local storage. */
  store?: KeyValueStore | null;
  snapshot: SaveBlob;
  isHome: boolean;
}): SaveWriter {
  const known = new Map<string, Known>();
  const snap = opts.snapshot;
  const ids = new Set<string>();
  for (const map of ['pos', 'placed', 'lift', 'score', 'mana']) {
    const m = snap[map];
    if (isRecord(m)) for (const id of Object.keys(m)) ids.add(id);
  }
  for (const id of ids) {
    const k: Known = {};
    const slot = savedSlot(snap, id);
    if (slot.userPlaced) k.pos = slot.x;
    const lift = num(entry(snap, 'lift', id));
    if (lift !== undefined) k.lift = clampLift(lift);
    const score = num(entry(snap, 'score', id));
    if (score !== undefined) k.score = killCount(score);
    const mana = num(entry(snap, 'mana', id));
    if (mana !== undefined) k.mana = mana;
    known.set(id, k);
  }

  let stopped = false;

  function remember(u: UnitSaveView): void {
    const k: Known = { lift: u.liftFrac, score: u.score, mana: u.mana };
    if (u.userPlaced) k.pos = u.x;
    known.set(u.id, k);
  }

  function build(units: readonly UnitSaveView[], owned: readonly string[], s: SceneSettings): SaveBlob {
    const pos: Record<string, number> = {};
    const placed: Record<string, true> = {};
    const lift: Record<string, number> = {};
    const score: Record<string, number> = {};
    const mana: Record<string, number> = {};
    const put = (id: string, k: Known): void => {
      if (k.pos !== undefined) {
        pos[id] = k.pos;
        placed[id] = true;
      }
      if (k.lift !== undefined) lift[id] = k.lift;
      if (k.score !== undefined) score[id] = k.score;
      if (k.mana !== undefined) mana[id] = Math.round(k.mana);
    };
    const here = new Set<string>();
    for (const u of units) {
      remember(u);
      here.add(u.id);
      put(u.id, known.get(u.id) ?? {});
    }
    for (const id of owned) {
      const k = known.get(id);
      if (!here.has(id) && k) put(id, k);
    }
    const ownedMap: Record<string, true> = {};
    for (const id of owned) ownedMap[id] = true;
    return {
      pos,
      placed,
      lift,
      score,
      mana,
      owned: ownedMap,
      idleSize: s.idleH,
      hoverSize: s.hoverH,
      ribbonSize: Math.round(s.ribScale * 100),
      ribbonSide: s.ribbonSide,
      hideHotkey: s.hideHotkey,
    };
  }

  return {
    remember,
    build,
    save(units, owned, s) {
      if (!opts.isHome || stopped) return;
      writeSave(opts.store, build(units, owned, s));
    },
    stop() {
      stopped = true;
    },
  };
}
