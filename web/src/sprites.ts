// Where the page's art lives in the asset tree: every path the page asks for
// is built here, so moving the tree touches this file only.

import type { ChampionId } from './types';

const CHARACTERS = 'docs/characters/';
const SPRITES = `${CHARACTERS}sprites/`;

export const BELL = `${SPRITES}menu/bell.png`;
export const HOME = `${SPRITES}menu/home.png`;
export const PROJ_DIR = `${SPRITES}projectiles/`;

export function ELEM_SIGIL(name: string): string {
  return `${SPRITES}elements/${name.toLowerCase()}.png`;
}

/** A menu action's icon. */
export function menuIcon(key: string): string {
  return `${SPRITES}menu/${key}.png`;
}

/** An inventory item's or a currency's icon. */
export function itemIcon(id: string): string {
  return `${SPRITES}items/${id}.png`;
}

/** One of the small interface icons (gold's coin). */
export function iconPath(id: string): string {
  return `${SPRITES}icons/${id}.png`;
}

/** A champion's folder of role clips. */
export function animDir(id: string): string {
  return `${CHARACTERS}${id}/anim/`;
}

/** A champion's rigged model. */
export function modelPath(id: string): string {
  return `${CHARACTERS}${id}/${id}_rigged.glb`;
}

export function portraitPath(id: ChampionId, mood: string): string {
  return `${CHARACTERS}${id}/${id}_portrait_${mood}.png`;
}

export function weaponIcon(id: ChampionId, slug: string): string {
  return `${CHARACTERS}weapons/${id}/${slug}.png`;
}
