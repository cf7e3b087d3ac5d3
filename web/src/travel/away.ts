// Progress a champion earns on a satellite. Only the home window writes the
// scene's save, so each satellite keeps a small record per champion beside it
// (on every kill and on unload); the home window takes it in when it deploys
// or receives the champion, and a record never lowers a kill count.

import { killCount } from '../level';
import { type KeyValueStore, type SaveBlob, SAVE_KEY } from '../units/save';

/** One key per champion: two satellites never write over each other's champions. */
export const AWAY_PREFIX = `${SAVE_KEY}.away.`;
export const awayKey = (id: string): string => AWAY_PREFIX + id;

export interface AwayRecord {
  score: number;
  mana: number;
}

export interface Progress {
  score: number;
  mana: number;
}

const count = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;

// Resolved inside the callers' try: merely reaching localStorage throws where storage is denied.
const storeOf = (store: KeyValueStore | null | undefined): KeyValueStore | null | undefined =>
  store === undefined ? globalThis.localStorage : store;

/** Records the progress of every unit here; a full or refused storage is ignored. */
export function writeAway(
  units: readonly { id: string; score: number; mana: number }[],
  store?: KeyValueStore | null,
): void {
  try {
    const s = storeOf(store);
    for (const u of units) s?.setItem(awayKey(u.id), JSON.stringify({ score: u.score, mana: Math.round(u.mana) }));
  } catch {
    // The next kill writes again.
  }
}

/** The champion's record, or null when there is none or it can't be read. */
export function readAway(id: string, store?: KeyValueStore | null): AwayRecord | null {
  try {
    const raw = storeOf(store)?.getItem(awayKey(id));
    if (typeof raw !== 'string') return null;
    const v: unknown = JSON.parse(raw);
    if (typeof v !== 'object' || v === null) return null;
    const { score, mana } = v as Record<string, unknown>;
    if (!count(score)) return null;
    return { score: killCount(score), mana: count(mana) ? mana : 0 };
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
  if (typeof m === 'object' && m !== null && !Array.isArray(m)) return m as Record<string, unknown>;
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
    const stored = typeof scores === 'object' && scores !== null ? (scores as Record<string, unknown>)[id] : undefined;
    const manas = snapshot.mana;
    const storedMana = typeof manas === 'object' && manas !== null ? (manas as Record<string, unknown>)[id] : undefined;
    const base = { score: killCount(stored as number), mana: count(storedMana) ? storedMana : 0 };
    const merged = mergeProgress(base, rec);
    if (merged === base) continue;
    mapOf(snapshot, 'score')[id] = merged.score;
    mapOf(snapshot, 'mana')[id] = merged.mana;
    changed.push(id);
  }
  return changed;
}
