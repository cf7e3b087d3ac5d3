// The per-champion economy: mana on the element ring, levels from kills, loot.
// The scene is the authority on kills, levels and mana; loot is only announced,
// the menu banks it.

import { levelFromKills } from '../level';
import { ELEMENT_COLORS, ELEMENTS, isElementName, normColor } from '../elements';
import type { LootRecord, Sim, SimUnit, StatsEntry, Target, Vec3 } from './types';
import { levelUpFx, worldShown } from './particles';

export { ELEMENT_COLORS, ELEMENTS };

export const MANA_MATCH_GAIN = 5;
export const DEFAULT_FAR_COST = 8;
export const ITEM_DROPS = ['lure', 'potion', 'scroll', 'gem', 'key', 'chest'] as const;

/** 0 matched, 1 a wing, 2 far; a name off the ring is always far. */
export function ringDist(a: string, b: string): 0 | 1 | 2 {
  if (!isElementName(a) || !isElementName(b)) return 2;
  const i = ELEMENTS.indexOf(a);
  const j = ELEMENTS.indexOf(b);
  const d = Math.abs(i - j);
  return Math.min(d, ELEMENTS.length - d) as 0 | 1 | 2;
}

export function maxMana(u: Pick<SimUnit, 'score'>): number {
  return 100 + (levelFromKills(u.score) - 1) * 10;
}

function farCostOf(u: Pick<SimUnit, 'farCost'>): number {
  return u.farCost || DEFAULT_FAR_COST;
}

export function manaDelta(u: Pick<SimUnit, 'element' | 'farCost'>, element: string): number {
  switch (ringDist(u.element.name, element)) {
    case 0:
      return MANA_MATCH_GAIN;
    case 1:
      return 0;
    default:
      return -farCostOf(u);
  }
}

/** Far-element targets are engaged only while the unit can pay for them. */
export function canEngage(u: Pick<SimUnit, 'element' | 'farCost' | 'mana'>, element: string): boolean {
  return manaDelta(u, element) >= 0 || u.mana >= farCostOf(u);
}

export function rollLoot(sim: Sim, u: SimUnit, target: Pick<Target, 'element'>): LootRecord {
  const g = sim.dev.gameSpeed;
  const r = sim.rand;
  const matched = ringDist(u.element.name, target.element) === 0;
  const loot: LootRecord = {
    champion: u.id,
    element: target.element,
    gold: Math.round((1 + Math.floor(r() * 3)) * (matched ? 2 : 1) * g),
    shards: 0,
    essence: 0,
    item: null,
  };
  if (matched && r() < 0.25 * g) loot.essence = 1 + Math.floor(r() * 2);
  if (r() < 0.03 * g) loot.shards = 1;
  else if (r() < 0.01 * g) loot.item = ITEM_DROPS[Math.floor(r() * ITEM_DROPS.length)] ?? null;
  return loot;
}

/** A rising label for a rare drop; gold and essence show none. */
export function floatLoot(sim: Sim, at: Vec3, loot: LootRecord): void {
  if (!worldShown(sim)) return;
  const text = loot.item ? '✦ Item found!' : `✦ +${loot.shards} Shard`;
  sim.hooks.label(text, 'loot-float', { x: at.x, y: at.y, z: at.z }, 1300);
}

export function statsRecord(units: readonly SimUnit[]): StatsEntry[] {
  return units.map((u) => ({
    id: u.id,
    kills: u.score,
    level: levelFromKills(u.score),
    mana: Math.round(u.mana),
    maxMana: maxMana(u),
  }));
}

export function pushStats(sim: Sim): void {
  sim.hooks.emit('champion-stats', statsRecord(sim.units));
}

/**
 * Mana, kill and loot for one kill, in that order. The mana pool is the one of
 * the level before this kill; a level-up raises the pool but does not top up.
 */
export function creditKill(sim: Sim, u: SimUnit, target: Target): void {
  const { dev } = sim;
  let delta = manaDelta(u, target.element);
  if (delta > 0) delta *= dev.gameSpeed;
  u.mana = Math.min(maxMana(u), Math.max(0, u.mana + delta));

  const before = levelFromKills(u.score);
  u.score += dev.isAdmin ? Math.max(1, Math.round(dev.gameSpeed)) : 1;
  if (levelFromKills(u.score) > before) levelUpFx(sim, u);

  const loot = rollLoot(sim, u, target);
  sim.hooks.emit('loot', loot);
  if (loot.shards || loot.item) floatLoot(sim, target.position, loot);
}

export interface GrantXpDetail {
  champion?: unknown;
  amount?: unknown;
}

/** Omen rewards: XP and kills are the same count. */
export function grantXp(sim: Sim, detail: GrantXpDetail | null | undefined): void {
  const amount = detail?.amount;
  // A non-number would turn the stored kill count into text, and a negative
  // count makes every level, mana pool and the save NaN.
  if (typeof amount !== 'number' || !Number.isFinite(amount) || amount <= 0) return;
  const u = sim.units.find((x) => x.id === detail?.champion);
  if (!u) return;
  const before = levelFromKills(u.score);
  u.score += amount;
  if (levelFromKills(u.score) > before) levelUpFx(sim, u);
  sim.hooks.updateNameplates();
  pushStats(sim);
  sim.hooks.save();
}

/** The bus events the simulation answers; anything else is not its business. */
export function handleBusEvent(sim: Sim, type: string, detail: unknown): void {
  if (type === 'grant-xp') grantXp(sim, detail as GrantXpDetail);
  else if (type === 'set-element') setElement(sim, detail as SetElementDetail);
}

export interface SetElementDetail {
  name?: unknown;
  color?: unknown;
  manaCost?: unknown;
  champion?: unknown;
}

/**
 * Re-elements the active champion's unit (else the first). Not saved and not
 * reported: the next start takes the manifest's element and far cost again.
 */
export function setElement(sim: Sim, detail: SetElementDetail | null | undefined): void {
  if (!detail) return;
  // A named champion is recoloured only where it stands; unnamed, the active one.
  const named = typeof detail.champion === 'string' ? detail.champion : null;
  const active = sim.hooks.activeChampion();
  const u = named ? sim.units.find((x) => x.id === named) : (sim.units.find((x) => x.id === active) ?? sim.units[0]);
  if (!u) return;
  // A fresh record: the unit's first element is the manifest's own, shared object.
  u.element = {
    name: String(detail.name),
    color:
      typeof detail.color === 'number' && !Number.isFinite(detail.color)
        ? u.element.color
        : normColor(detail.color, u.element.color),
  };
  if (detail.manaCost != null) u.farCost = Number(detail.manaCost);
  sim.hooks.updateBar(u);
  sim.hooks.updateNameplates();
}
