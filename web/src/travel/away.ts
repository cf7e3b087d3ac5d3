// Progress a champion earns on a satellite, and where it stands there. Only
// the home window writes the scene's save, so each satellite keeps a small
// record per champion beside it (on arrival, on every kill, during a drag and
// on unload); the home window takes it in when it deploys or receives the
// champion, and a record never lowers a kill count. While the champion stands
// on a satellite its record names that window, so a restart puts it back
// there, or home when that monitor is gone.

import type { Neighbors } from '../bridge';
import { killCount } from '../level';
import { ARM_INSET } from '../units/drag';
import { isRecord, type KeyValueStore, pageStore } from '../storage';
import { type SaveBlob, SAVE_KEY } from '../units/save';
import { clampLift } from '../world';

/** One key per champion: two satellites never write over each other's champions. */
export const AWAY_PREFIX = `${SAVE_KEY}.away.`;
export const awayKey = (id: string): string => AWAY_PREFIX + id;

/** Where a champion was left on a satellite: the window's label, its world x and lift. */
export interface AwaySpot {
  label: string;
  x: number;
  liftFrac: number;
}

export interface AwayRecord {
  score: number;
  mana: number;
  at?: AwaySpot;
}

/** What a satellite records of each of its units. */
export interface AwayUnit {
  id: string;
  score: number;
  mana: number;
  x?: number;
  liftFrac?: number;
}

export interface Progress {
  score: number;
  mana: number;
}

const count = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function put(s: KeyValueStore | null | undefined, id: string, rec: AwayRecord): void {
  const out: AwayRecord = { score: rec.score, mana: Math.round(rec.mana) };
  if (rec.at) out.at = rec.at;
  s?.setItem(awayKey(id), JSON.stringify(out));
}

/**
 * Records the progress of every unit here; with `label`, also that each one
 * stands in that window and where. A full or refused storage is ignored.
 */
export function writeAway(units: readonly AwayUnit[], store?: KeyValueStore | null, label?: string): void {
  try {
    const s = pageStore(store);
    for (const u of units) {
      put(s, u.id, {
        score: u.score,
        mana: u.mana,
        ...(label && finite(u.x) ? { at: { label, x: u.x, liftFrac: clampLift(u.liftFrac ?? 0) } } : {}),
      });
    }
  } catch {
    // The next kill writes again.
  }
}

/**
 * A unit left the satellite `label`: its progress stays, its spot goes,
 * unless the record already names another window (it has arrived there).
 */
export function leaveAway(u: AwayUnit, label: string, store?: KeyValueStore | null): void {
  try {
    const s = pageStore(store);
    const rec = readAway(u.id, s);
    const elsewhere = rec?.at && rec.at.label !== label ? rec.at : undefined;
    put(s, u.id, { score: u.score, mana: u.mana, ...(elsewhere ? { at: elsewhere } : {}) });
  } catch {
    // Read at the next start as standing here; the home window then decides.
  }
}

/** Home window: the champion stands here now, so no satellite may restore it. */
export function clearAwaySpot(id: string, store?: KeyValueStore | null): void {
  try {
    const s = pageStore(store);
    const rec = readAway(id, s);
    if (rec?.at) put(s, id, { score: rec.score, mana: rec.mana });
  } catch {
    // A satellite that reads it finds its label gone from the home's list at most.
  }
}

function readSpot(v: unknown): AwaySpot | undefined {
  if (typeof v !== 'object' || v === null) return undefined;
  const { label, x, liftFrac } = v as Record<string, unknown>;
  if (typeof label !== 'string' || !label || !finite(x) || !finite(liftFrac)) return undefined;
  return { label, x, liftFrac: clampLift(liftFrac) };
}

/** The champion's record, or null when there is none or it can't be read. */
export function readAway(id: string, store?: KeyValueStore | null): AwayRecord | null {
  try {
    const raw = pageStore(store)?.getItem(awayKey(id));
    if (typeof raw !== 'string') return null;
    const v: unknown = JSON.parse(raw);
    if (typeof v !== 'object' || v === null) return null;
    const { score, mana, at } = v as Record<string, unknown>;
    if (!count(score)) return null;
    const rec: AwayRecord = { score: killCount(score), mana: count(mana) ? mana : 0 };
    const spot = readSpot(at);
    if (spot) rec.at = spot;
    return rec;
  } catch {
    return null;
  }
}

/**
 * Kills only grow, so the record with more kills is the newer one: it brings
 * its mana along. A record with no more kills changes nothing.
 */
export function mergeProgress<P extends { score: number; mana?: number }>(
  base: P,
  rec: AwayRecord | null,
): P | AwayRecord {
  return rec && rec.score > base.score ? { score: rec.score, mana: rec.mana } : base;
}

function mapOf(blob: SaveBlob, key: string): Record<string, unknown> {
  const m = blob[key];
  if (isRecord(m)) return m;
  const fresh: Record<string, unknown> = {};
  blob[key] = fresh;
  return fresh;
}

/**
 * Home window at start-up: raises the snapshot's kills (and mana) of the owned
 * champions to what they earned away, so the deploy and every later save carry it.
 * Returns the ids that changed.
 */
export function takeInAwayProgress(
  snapshot: SaveBlob,
  owned: readonly string[],
  store?: KeyValueStore | null,
): string[] {
  const changed: string[] = [];
  for (const id of owned) {
    const rec = readAway(id, store);
    if (!rec) continue;
    const scores = snapshot.score;
    const stored = isRecord(scores) ? scores[id] : undefined;
    const manas = snapshot.mana;
    const storedMana = isRecord(manas) ? manas[id] : undefined;
    const base = { score: killCount(stored as number), mana: count(storedMana) ? storedMana : 0 };
    const merged = mergeProgress(base, rec);
    if (merged === base) continue;
    mapOf(snapshot, 'score')[id] = merged.score;
    mapOf(snapshot, 'mana')[id] = merged.mana;
    changed.push(id);
  }
  return changed;
}

/**
 * Home window at start-up: which owned champions stay on the satellite they
 * were left on (it is here again: `satellites` lists the present ones), and
 * which come home, as a recall would bring them: onto their nameplates, not
 * at the slot they left from (the edge they crossed at). Their records stop
 * naming the satellite, so a monitor plugged in later does not raise a copy.
 */
export function settleAwayAtStart(
  snapshot: SaveBlob,
  owned: readonly string[],
  satellites: readonly string[],
  store?: KeyValueStore | null,
): { staying: Set<string>; returning: string[] } {
  const staying = new Set<string>();
  const returning: string[] = [];
  for (const id of owned) {
    const at = readAway(id, store)?.at;
    if (!at) continue;
    if (satellites.includes(at.label)) {
      staying.add(id);
      continue;
    }
    const placed = snapshot.placed;
    if (isRecord(placed)) delete placed[id];
    clearAwaySpot(id, store);
    returning.push(id);
  }
  return { staying, returning };
}

/** Satellite at start-up: the owned champions left standing on this window, with their records. */
export function leftOn<T extends string>(
  label: string,
  owned: readonly T[],
  store?: KeyValueStore | null,
): { id: T; rec: AwayRecord & { at: AwaySpot } }[] {
  const out: { id: T; rec: AwayRecord & { at: AwaySpot } }[] = [];
  for (const id of owned) {
    const rec = readAway(id, store);
    if (rec?.at?.label === label) out.push({ id, rec: rec as AwayRecord & { at: AwaySpot } });
  }
  return out;
}

/** Margin beyond the drag's arming inset: a small push toward a seam moves the champion first. */
const SEAM_CLEARANCE = ARM_INSET + 0.1;

/**
 * Where a restored champion stands: where it was left, but clear of an edge
 * that has a neighbour, so a drag toward it picks the champion up and moves
 * it before it crosses.
 */
export function restoredX(x: number, halfW: number, neighbors: Readonly<Neighbors>): number {
  let out = x;
  if (neighbors.right) out = Math.min(out, halfW - SEAM_CLEARANCE);
  if (neighbors.left) out = Math.max(out, -halfW + SEAM_CLEARANCE);
  return out;
}
