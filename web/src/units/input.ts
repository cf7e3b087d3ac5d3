// Opening the menu and the element wheel from a unit: the click without drag,
// the right button, the wheel and the E key all anchor on the unit's hit box.

import type { Rect } from '../bridge';
import type { ChampionId, CompanionBus } from '../companionBus';
import { isFocused } from './hover';

export interface HitUnit {
  id: ChampionId;
  hitEl: { getBoundingClientRect(): { left: number; top: number; width: number; height: number } };
}

type Bus = Pick<CompanionBus, 'emit'>;

export function hitRect(u: HitUnit): Rect {
  const r = u.hitEl.getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height };
}

/** A click without drag, or the right button: the menu opens beside this unit. */
export function openMenuFrom(u: HitUnit, b: Bus): void {
  b.emit('switch-champion', u.id);
  b.emit('open-menu', { champion: u.id, rect: hitRect(u) });
}

/** The wheel over a unit: the element wheel opens on it and acts on its champion; the pointer leaving it closes it. */
export function openRadialFrom(u: HitUnit, b: Bus): void {
  b.emit('switch-champion', u.id);
  b.emit('open-radial', { champion: u.id, rect: hitRect(u), byScroll: true });
}

/** The unit the pointer is on or near (as hover sizing counts it), the nearest one when several are. */
export function unitUnder(units: readonly HitUnit[], pointer: { x: number; y: number }): HitUnit | undefined {
  let best: HitUnit | undefined;
  let bestD = Infinity;
  for (const u of units) {
    const r = u.hitEl.getBoundingClientRect();
    const box = { left: r.left, right: r.left + r.width, top: r.top, bottom: r.top + r.height };
    if (!isFocused(box, pointer)) continue;
    const d = Math.hypot(pointer.x - (box.left + box.right) / 2, pointer.y - (box.top + box.bottom) / 2);
    if (d < bestD) [best, bestD] = [u, d];
  }
  return best;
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
 * typing): the element wheel on the unit under the pointer. Nothing while the
 * overlay is hidden or the pointer is on no unit. Keys only reach the page
 * while the overlay already has the keyboard (the menu or the wheel is open);
 * it never takes the keyboard for this. Returns whether the wheel was asked to
 * open.
 */
export function onRadialKey(
  e: KeyPress,
  units: readonly HitUnit[],
  hidden: boolean,
  pointer: { x: number; y: number },
  b: Bus,
): boolean {
  if ((e.key !== 'e' && e.key !== 'E') || hidden) return false;
  if (e.ctrlKey || e.altKey || e.metaKey || e.repeat || isTyping(e.target)) return false;
  const u = unitUnder(units, pointer);
  if (!u) return false;
  b.emit('switch-champion', u.id);
  b.emit('open-radial', { champion: u.id, rect: hitRect(u) });
  return true;
}
