// Ownership as the menu mirrors it, the forced first summon and paid summons.
// The menu decides a result; the scene owns the champion once told.

import { isChampionId } from '../champions/roster';
import { type ChampionId, CHAMPIONS, DUPLICATE_REFUND, SUMMON_COST } from './catalog';
import type { Store } from './store';

export type SummonResult = { kind: 'champion'; id: ChampionId } | { kind: 'duplicate' };

export interface Roster {
  owned: ChampionId[];
  active: ChampionId;
  needsOnboard: boolean;
}

/** A roster from the bus, or null when it isn't one. Unknown ids are dropped. */
export function readRoster(detail: unknown): Roster | null {
  if (typeof detail !== 'object' || detail === null) return null;
  const d = detail as Record<string, unknown>;
  if (!Array.isArray(d.owned)) return null;
  return {
    owned: d.owned.filter(isChampionId),
    active: isChampionId(d.active) ? d.active : 'archer',
    needsOnboard: d.needsOnboard === true,
  };
}

/** Takes the scene's ownership into the store. */
export function applyRoster(s: Store, r: Roster): void {
  for (const c of Object.values(s.champions)) {
    const owned = r.owned.includes(c.id);
    c.state = owned && c.id === r.active ? 'ACTIVE' : owned ? 'OWNED' : 'LOCKED';
  }
  s.deployed = [...r.owned];
  if (r.owned.includes(r.active)) s.active = r.active;
  s.rosterKnown = true;
}

function lockedIds(s: Store): ChampionId[] {
  return CHAMPIONS.map((c) => c.id).filter((id) => s.champions[id].state === 'LOCKED');
}

function pick<T>(list: readonly T[], random: () => number): T | undefined {
  return list[Math.min(list.length - 1, Math.floor(random() * list.length))];
}

/** The forced first summon's draw: any locked champion, the archer when none is. */
export function drawFirst(s: Store, random: () => number = Math.random): ChampionId {
  return pick(lockedIds(s), random) ?? 'archer';
}

/** The first summon confirmed: the drawn champion is the one owned and active. */
export function confirmFirstIn(s: Store, id: ChampionId): void {
  for (const c of Object.values(s.champions)) if (c.state === 'ACTIVE') c.state = 'OWNED';
  s.champions[id].state = 'ACTIVE';
  s.active = id;
  s.deployed = [id];
}

export interface Wallet {
  /** Charges the price, gives the refund and records the champion drawn, all in one write; false when it did not happen. */
  buySummon(price: number, refund: number, champion: ChampionId | null): boolean;
}

/**
 * A paid summon: charges 100 Shards (refusing when short, before the scene's
 * roster is known, or when the account can't be written now), draws a locked
 * champion or gives 40 back for a duplicate. Null when refused.
 */
export function pull(s: Store, wallet: Wallet, random: () => number = Math.random): SummonResult | null {
  if (!s.rosterKnown || s.currencies.shards < SUMMON_COST) return null;
  const id = pick(lockedIds(s), random);
  if (!wallet.buySummon(SUMMON_COST, id ? 0 : DUPLICATE_REFUND, id ?? null)) return null;
  if (!id) return { kind: 'duplicate' };
  s.champions[id].state = 'OWNED';
  s.deployed.push(id);
  return { kind: 'champion', id };
}

export interface Gacha {
  phase: 'drumroll' | 'reveal';
  result: SummonResult;
}

/** The drumroll's length before the reveal. */
export const REVEAL_MS = 2200;
/** With reduced motion the drumroll is a short fade instead; the result is the same. */
export const REVEAL_MS_REDUCED = 600;

export interface GachaDeps {
  /** Tells the scene: `hold` when paid for, without it when the champion is to be seen. */
  unlock(id: ChampionId, hold: boolean): void;
  /** The presentation changed (null: over). */
  changed(g: Gacha | null): void;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (h: unknown) => void;
  /** The drumroll's length for the summon starting now (the user's motion preference may change). */
  revealMs?: () => number;
}

/**
 * A summon's presentation: the drumroll, then the reveal. The scene owns a
 * drawn champion from the moment it is paid for; the reveal only shows it,
 * and ending the summon early shows it at once.
 */
export function createGacha(d: GachaDeps) {
  const setTimer = d.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = d.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
  let current: Gacha | null = null;
  let timer: unknown = null;
  let undelivered: ChampionId | null = null;

  function deliver(): void {
    const id = undelivered;
    undelivered = null;
    if (id) d.unlock(id, false);
  }

  function start(result: SummonResult): void {
    end();
    if (result.kind === 'champion') {
      undelivered = result.id;
      d.unlock(result.id, true);
    }
    current = { phase: 'drumroll', result };
    d.changed(current);
    timer = setTimer(() => {
      timer = null;
      if (!current) return;
      current = { ...current, phase: 'reveal' };
      deliver();
      d.changed(current);
    }, d.revealMs?.() ?? REVEAL_MS);
  }

  function end(): void {
    if (timer !== null) clearTimer(timer);
    timer = null;
    deliver();
    if (current) {
      current = null;
      d.changed(null);
    }
  }

  return {
    start,
    end,
    get running(): boolean {
      return current !== null;
    },
  };
}
