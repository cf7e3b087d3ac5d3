// The menu layer's reactive state: what every component reads. The account
// (./account) owns the economy's writes and keeps this in step with storage;
// the scene's facts reach it through the bus.

import { reactive } from 'vue';
import {
  CHAMPIONS,
  type ChampionId,
  type ChampionSeed,
  CURRENCY_SEED,
  type CurrencyKey,
  EFFECT,
  type ElementName,
  ITEMS,
  itemIcon,
  manaCost,
  type Mood,
  ORDER,
  portraitPath,
  RARITY,
  SLUGS,
  TEAM_OMENS,
  type TeamOmenSeed,
  weaponIcon,
} from './catalog';

export interface Weapon {
  id: string;
  name: string;
  element: ElementName;
  rarity: number;
  manaCost: number;
  icon: string;
  effect: string;
  equipped: boolean;
}

export interface ChampionRecord extends ChampionSeed {
  level: number;
  kills: number;
  dailyKills: number;
  dailyAttune: number;
  omenClaimed: Record<string, true>;
  mana: number;
  maxMana: number;
  health: number;
  maxHealth: number;
  buffs: Record<string, unknown>[];
  portraits: Record<Mood, string>;
  weapons: Weapon[];
}

export interface TeamOmen extends TeamOmenSeed {
  claimed: boolean;
  progress: number;
}

export interface Store {
  /** The scene's active champion, followed from its `switch-champion` events (see busToStore). */
  active: ChampionId;
  /** The champions on this window's rail, from the scene's latest report. */
  present: ChampionId[];
  deployed: ChampionId[];
  /** False until the scene's first roster: the seeds' ownership is not the player's. */
  rosterKnown: boolean;
  champions: Record<ChampionId, ChampionRecord>;
  account: { level: number; xp: number; dailyKills: number; day: string };
  currencies: Record<CurrencyKey, number>;
  attunement: { element: ElementName; multiplier: number };
  omens: TeamOmen[];
  items: { id: string; name: string; qty: number; icon: string }[];
  /** Said to the player once: the stored account could not be read at start. */
  notice: string | null;
}

function weaponsFor(id: ChampionId, element: ElementName): Weapon[] {
  return ORDER.map((e) => {
    const slug = SLUGS[id][e];
    return {
      id: `${id}_${e.toLowerCase()}`,
      name: slug.charAt(0).toUpperCase() + slug.slice(1),
      element: e,
      rarity: RARITY[e],
      manaCost: manaCost(RARITY[e]),
      icon: weaponIcon(id, slug),
      effect: EFFECT[e],
      equipped: e === element,
    };
  });
}

/** The seeded state, before the blob and the scene have said anything. */
export function seedState(): Store {
  const champions = {} as Record<ChampionId, ChampionRecord>;
  for (const c of CHAMPIONS) {
    champions[c.id] = {
      ...c,
      level: 1,
      kills: 0,
      dailyKills: 0,
      dailyAttune: 0,
      omenClaimed: {},
      mana: 100,
      maxMana: 100,
      health: 100,
      maxHealth: 100,
      buffs: [],
      portraits: {
        neutral: portraitPath(c.id, 'neutral'),
        happy: portraitPath(c.id, 'happy'),
        sleepy: portraitPath(c.id, 'sleepy'),
      },
      weapons: weaponsFor(c.id, c.element),
    };
  }
  return {
    active: 'archer',
    present: [],
    deployed: ['archer'],
    rosterKnown: false,
    champions,
    account: { level: 1, xp: 0, dailyKills: 0, day: '' },
    currencies: { ...CURRENCY_SEED },
    attunement: { element: 'Frost', multiplier: 3 },
    omens: TEAM_OMENS.map((o) => ({ ...o, claimed: false, progress: 0 })),
    items: ITEMS.map((i) => ({ ...i, icon: itemIcon(i.id) })),
    notice: null,
  };
}

export function createStore(): Store {
  return reactive(seedState()) as Store;
}

/** The champion's weapon of that element becomes its only equipped one, and its element. */
export function equipElement(c: ChampionRecord, e: ElementName): Weapon | undefined {
  const w = c.weapons.find((x) => x.element === e);
  if (w) for (const x of c.weapons) x.equipped = x === w;
  c.element = e;
  return w;
}
