// The names every part shares: champions, their animation slots and the
// elements. Plain lists, so the art tools read the same ones.

/** The champions, in roster order: the home window deploys them in this order. */
export const CHAMPION_IDS = ['archer', 'mage', 'wizard', 'rogue'] as const;

export type ChampionId = (typeof CHAMPION_IDS)[number];

/** A champion's animation slots; one clip each. */
export const ROLES = [
  'idle',
  'alert',
  'aim',
  'attack',
  'attack_crit',
  'attack_boss',
  'celebrate',
  'emote',
  'reposition',
  'miss',
  'sleep',
  'ascend',
] as const;

export type Role = (typeof ROLES)[number];

/** The elements in ring order; Frost wraps round to Nature. */
export const ELEMENTS = ['Nature', 'Arcane', 'Storm', 'Fire', 'Frost'] as const;

export type ElementName = (typeof ELEMENTS)[number];
