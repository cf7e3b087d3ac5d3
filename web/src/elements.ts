// The five elements: their ring order and colours, and the two colour forms
// (24-bit numbers in the scene, "#rrggbb" in the menu and across windows).

import { ELEMENTS, type ElementName } from './types';

export { ELEMENTS, type ElementName };

export const ELEMENT_COLORS: Readonly<Record<ElementName, number>> = {
  Nature: 0x86c05a,
  Arcane: 0xc9a356,
  Storm: 0x9b6bff,
  Fire: 0xe07a3a,
  Frost: 0x5aa9d8,
};

/** Each element's weapon rarity, in stars. */
export const RARITY: Readonly<Record<ElementName, number>> = { Nature: 5, Arcane: 5, Storm: 4, Fire: 4, Frost: 3 };

/** The far-element mana cost of a weapon of this rarity. */
export function manaCostOf(rarity: number): number {
  return rarity === 5 ? 6 : rarity === 4 ? 7 : 8;
}

/** The far-element cost a champion pays with a weapon of this element. */
export function farCostFor(e: unknown): number {
  return manaCostOf(isElementName(e) ? RARITY[e] : 0);
}

/** The archer's own starting accent: greener than the ring's Nature. */
export const NATURE_ACCENT = 0x46d160;

export function isElementName(v: unknown): v is ElementName {
  return typeof v === 'string' && (ELEMENTS as readonly string[]).includes(v);
}

const HEX6 = /^#([0-9a-f]{6})$/i;

/** "#rrggbb" → 24-bit number; numbers pass unchanged; anything else gives `fallback`. */
export function normColor(c: unknown, fallback = 0): number {
  if (typeof c === 'number') return c;
  const m = typeof c === 'string' ? HEX6.exec(c.trim()) : null;
  return m ? parseInt(m[1] as string, 16) : fallback;
}

/** Number (read as unsigned 32-bit) → "#" and at least six lower-case hex digits. */
export function hexColor(c: number): string {
  return '#' + (c >>> 0).toString(16).padStart(6, '0');
}
