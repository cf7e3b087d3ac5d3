// Opening the menu and the element wheel from a unit: the click without drag,
// the right button, the wheel and the E key all anchor on the unit's hit box.

import type { Rect } from '../bridge';
import type { ChampionId, CompanionBus } from '../companionBus';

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
export function openMenuFrom(u: HitUnit, b: Bus): void {
  b.activeChampion = u.id;
  b.emit('open-menu', { champion: u.id, rect: anchorOn(u, b) });
}

/** The wheel over a unit: the element wheel opens on it and acts on its champion. */
export function openRadialFrom(u: HitUnit, b: Bus): void {
  b.activeChampion = u.id;
  b.emit('open-radial', { champion: u.id, rect: anchorOn(u, b) });
}

/** What the E key handler reads of a key press. */
export interface KeyPress {
  key: string;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
  repeat?: boolean;
  target?: unknown;
}

/** The press lands in something the user types into: a text field, an editable element. */
export function isTyping(target: unknown): boolean {
  const t = target as { tagName?: unknown; isContentEditable?: unknown; type?: unknown } | null;
  if (!t || typeof t.tagName !== 'string') return false;
  if (t.isContentEditable === true) return true;
  const tag = t.tagName.toUpperCase();
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  // Buttons, boxes and sliders take no text.
  const type = typeof t.type === 'string' ? t.type.toLowerCase() : 'text';
  return !['button', 'checkbox', 'radio', 'range', 'color', 'submit', 'reset', 'file', 'image'].includes(type);
}

/**
 * The E key (either case, no Ctrl, Alt or Super, not held down, not while
 * typing): the element wheel on this window's unit of the active champion, else
 * its first unit. Nothing while the overlay is hidden or empty. Returns whether
 * the wheel was asked to open.
 */
export function onRadialKey(e: KeyPress, units: readonly HitUnit[], hidden: boolean, b: Bus): boolean {
  if ((e.key !== 'e' && e.key !== 'E') || hidden) return false;
  if (e.ctrlKey || e.altKey || e.metaKey || e.repeat || isTyping(e.target)) return false;
  const u = units.find((v) => v.id === b.activeChampion) ?? units[0];
  if (!u) return false;
  b.emit('open-radial', { champion: u.id, rect: anchorOn(u, b) });
  return true;
}
