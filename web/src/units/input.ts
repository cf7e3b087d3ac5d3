// Opening the menu and the element wheel from a unit: the click without drag,
// the right button, the wheel and the E key all anchor on the unit's hit box.

import type { Rect } from '../bridge';
import { type ChampionId, type CompanionBus, bus } from '../companionBus';
import { S } from '../scene';

export interface HitUnit {
  id: ChampionId;
  hitEl: { getBoundingClientRect(): { left: number; top: number; width: number; height: number } };
}

type Bus = Pick<CompanionBus, 'activeChampion' | 'avatarRect' | 'emit'>;

export function hitRect(u: HitUnit): Rect {
  const r = u.hitEl.getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height };
}

function anchorOn(u: HitUnit, b: Bus): Rect {
  const rect = hitRect(u);
  b.avatarRect = rect;
  return rect;
}

/** A click without drag, or the right button: the menu opens beside this unit. */
export function openMenuFrom(u: HitUnit, b: Bus = bus): void {
  b.activeChampion = u.id;
  b.emit('open-menu', { champion: u.id, rect: anchorOn(u, b) });
}

/** The wheel over a unit: the element wheel opens on it and acts on its champion. */
export function openRadialFrom(u: HitUnit, b: Bus = bus): void {
  b.activeChampion = u.id;
  b.emit('open-radial', { champion: u.id, rect: anchorOn(u, b) });
}

/**
 * The E key (either case): the element wheel on this window's unit of the active
 * champion, else its first unit. Nothing while the overlay is hidden or empty.
 * Returns whether the wheel was asked to open.
 */
export function onRadialKey(
  key: string,
  units: readonly HitUnit[],
  hidden: boolean = S.hidden,
  b: Bus = bus,
): boolean {
  if ((key !== 'e' && key !== 'E') || hidden) return false;
  const u = units.find((v) => v.id === b.activeChampion) ?? units[0];
  if (!u) return false;
  b.emit('open-radial', { champion: u.id, rect: anchorOn(u, b) });
  return true;
}
