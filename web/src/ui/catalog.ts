// What the menu knows about champions, weapons, omens, items and currencies:
// the fixed tables everything in the menu layer is seeded from.

import type { ChampionId, ElementName } from '../types';
import { CHAMPION_IDS, roster } from '../champions/roster';
import { ELEMENT_COLORS, ELEMENTS, hexColor, manaCostOf, RARITY } from '../elements';
import { ELEM_SIGIL, iconPath, itemIcon, portraitPath as championPortrait, weaponIcon } from '../sprites';

export type { ChampionId, ElementName };

export const ORDER: readonly ElementName[] = ELEMENTS;

export const ELEMENT_COLOR: Readonly<Record<ElementName, string>> = Object.fromEntries(
  ELEMENTS.map((e) => [e, hexColor(ELEMENT_COLORS[e])]),
) as Record<ElementName, string>;

/** The gilt the menu falls back on for anything without an element. */
export const GILT = '#c9a356';

export function elementColor(e: unknown): string {
  return (ELEMENT_COLOR as Record<string, string | undefined>)[String(e)] ?? GILT;
}

export { RARITY, manaCostOf as manaCost };

export const EFFECT: Readonly<Record<ElementName, string>> = {
  Nature: 'Matched Nature catch drops a resource-over-time mote',
  Arcane: 'Matched Arcane catch drips bonus Shards',
  Storm: 'Matched Storm catch chains to 1–2 nearby targets',
  Fire: 'Matched Fire catch bursts — small splash, catches neighbours',
  Frost: 'Matched Frost catch briefly slows nearby targets',
};

/** Stars shown on a reveal, by the champion's element. */
export function stars(e: unknown): number {
  return (RARITY as Record<string, number | undefined>)[String(e)] ?? 4;
}

export const SLUGS: Readonly<Record<ChampionId, Readonly<Record<ElementName, string>>>> = {
  archer: { Nature: 'thornsong', Arcane: 'glyphstring', Storm: 'voltquiver', Fire: 'embercall', Frost: 'rimeglass' },
  mage: { Nature: 'verdant', Arcane: 'glyphcore', Storm: 'tempest', Fire: 'embercrown', Frost: 'rimecrystal' },
  wizard: { Nature: 'thornwood', Arcane: 'runeknot', Storm: 'sparkknot', Fire: 'cinderbrand', Frost: 'frostbough' },
  rogue: { Nature: 'thornfang', Arcane: 'glyphedge', Storm: 'voltfang', Fire: 'emberpoint', Frost: 'rimeshard' },
};

export type ChampionState = 'ACTIVE' | 'OWNED' | 'LOCKED';
export type Mood = 'neutral' | 'happy' | 'sleepy';

export interface ChampionSeed {
  id: ChampionId;
  name: string;
  role: string;
  trait: string;
  /** The champion's starting element: the roster's. */
  element: ElementName;
  state: ChampionState;
  line: string;
}

export const CHAMPIONS: readonly ChampionSeed[] = [
  {
    id: 'archer',
    name: 'Lyriael, Sylvan Archer',
    role: 'Archer',
    trait: 'Long Reach',
    element: roster.archer.element.name,
    state: 'ACTIVE',
    line: 'The canopy is quiet… but something stirs above. I am ready.',
  },
  {
    id: 'mage',
    name: 'Crimson Mage',
    role: 'Spellcaster',
    trait: 'Match Amplifier',
    element: roster.mage.element.name,
    state: 'OWNED',
    line: 'Knowledge sharpens every spark.',
  },
  {
    id: 'wizard',
    name: 'Humble Wizard',
    role: 'Spellcaster',
    trait: 'Lure Aura',
    element: roster.wizard.element.name,
    state: 'OWNED',
    line: 'Oh! Was I supposed to be ready? …I am! Mostly.',
  },
  {
    id: 'rogue',
    name: 'Knife Rogue',
    role: 'Rogue',
    trait: 'Fast Cadence',
    element: roster.rogue.element.name,
    state: 'OWNED',
    line: 'Blink and the sky is already empty.',
  },
];

// The catalogue and the roster must name the same champions in the same order.
if (CHAMPIONS.map((c) => c.id).join() !== CHAMPION_IDS.join()) throw new Error('menu catalogue out of step');

/** The part of a champion's name before its first comma ("Lyriael, Sylvan Archer" → "Lyriael"), else its id. */
export function shortName(c: { id: string; name: string } | null | undefined): string {
  if (!c) return '';
  return c.name.split(',')[0]?.trim() || c.id;
}

export function portraitPath(id: ChampionId, mood: Mood): string {
  return championPortrait(id, mood);
}

export { weaponIcon };

export function sigilPath(e: ElementName): string {
  return ELEM_SIGIL(e);
}

export type OmenTrack = 'kills' | 'deployed' | 'manual';
export interface Reward {
  xp?: number;
  gold?: number;
  shards?: number;
  item?: string;
}

export interface TeamOmenSeed {
  id: string;
  label: string;
  target: number;
  track: OmenTrack;
  reward: Reward;
  rewardText: string;
}

export const TEAM_OMENS: readonly TeamOmenSeed[] = [
  {
    id: 'catch',
    label: 'Neutralise 40 threats',
    target: 40,
    track: 'kills',
    reward: { xp: 120 },
    rewardText: '120 XP',
  },
  {
    id: 'deploy',
    label: 'Deploy a second familiar',
    target: 2,
    track: 'deployed',
    reward: { xp: 40, shards: 5 },
    rewardText: '40 XP · 5 Shards',
  },
  {
    id: 'attune',
    label: "Catch with today's element ×10",
    target: 10,
    track: 'manual',
    reward: { xp: 60, gold: 50 },
    rewardText: '60 XP · 50 Gold',
  },
];

export interface CharOmen {
  id: string;
  label: string;
  target: number;
  track: 'kills' | 'attune';
  reward: Reward;
  rewardText: string;
}

export const CHAR_OMENS: readonly CharOmen[] = [
  {
    id: 'c-catch',
    label: 'Neutralise 15 threats',
    target: 15,
    track: 'kills',
    reward: { xp: 20 },
    rewardText: '+20 XP',
  },
  {
    id: 'c-attune',
    label: "Catch today's element ×6",
    target: 6,
    track: 'attune',
    reward: { xp: 15, item: 'potion' },
    rewardText: '+15 XP · Mana Draught',
  },
];

export const ITEMS: readonly { id: string; name: string; qty: number }[] = [
  { id: 'lure', name: 'Element Lure', qty: 3 },
  { id: 'potion', name: 'Mana Draught', qty: 5 },
  { id: 'scroll', name: 'Glyph Scroll', qty: 1 },
  { id: 'gem', name: 'Cut Gem', qty: 9 },
  { id: 'key', name: 'Vault Key', qty: 2 },
  { id: 'chest', name: 'Loot Cache', qty: 1 },
];

export { itemIcon };

export type CurrencyKey = 'shards' | 'gold' | 'essence';

export const CURRENCY: readonly { key: CurrencyKey; name: string; icon: string }[] = [
  { key: 'shards', name: 'Shards', icon: itemIcon('shards') },
  { key: 'gold', name: 'Gold', icon: iconPath('gold') },
  { key: 'essence', name: 'Essence', icon: itemIcon('essence') },
];

export const CURRENCY_SEED: Readonly<Record<CurrencyKey, number>> = { shards: 100, gold: 540, essence: 86 };

/** A summon's price and what a duplicate gives back. */
export const SUMMON_COST = 100;
export const DUPLICATE_REFUND = 40;
