// A unit's page elements: the hit box that takes the mouse and the stat bars
// under the champion, placed from the model's projected feet and crown. Each
// style is written only when its value changes, so a settled unit costs no
// style work per frame.

import { hexColor } from '../elements';
import { maxMana } from '../sim/economy';
import type { View } from '../world';
import type { BoxLike } from './hover';
import { barLayout, hitBoxLayout, manaFill } from './rail';

/** What placing and filling the elements reads of a unit. */
export interface DomUnit {
  champ: { object: { position: { x: number; y: number } } | null };
  curH: number;
  score: number;
  mana: number;
  element: { color: number };
  hitEl: HTMLElement;
  barEl: HTMLElement;
}

const px = (v: number): string => `${v}px`;

/** How quickly a stat bar's fill closes on its value, in seconds (about four frames at the fight pace). */
export const FILL_EASE_SEC = 0.1;

/**
 * The fill shown after `dt` seconds, in %, closing most of the gap to
 * `target` each fight-paced frame and landing on it once within half a percent.
 */
export function easeFill(shown: number, target: number, dt: number): number {
  const next = shown + (target - shown) * Math.min(1, Math.max(0, dt) / FILL_EASE_SEC);
  return Math.abs(target - next) < 0.5 ? target : next;
}

/** One drift of the sleep mark, in seconds. */
export const Z_DRIFT_SEC = 2.4;
/**
 * The most of its drift the mark moves in one pass. At the sleeping pace a
 * pass is most of a drift, and the mark would seem to sink as it wrapped
 * round; a shorter step keeps it rising.
 */
export const Z_STEP_MAX = 0.4;

/** The mark's phase (0 to 1) after a pass of `dt` seconds. */
export function driftPhase(t: number, dt: number): number {
  return (t + Math.min(Z_STEP_MAX, Math.max(0, dt) / Z_DRIFT_SEC)) % 1;
}

/** The "z" at phase t of its drift: rises 22 px and leans 6 px right, fading in over the first quarter and out over the rest. */
export function sleepMark(t: number): { x: number; y: number; opacity: number } {
  const p = Math.min(1, Math.max(0, t));
  const opacity = p < 0.25 ? (p / 0.25) * 0.9 : 0.9 * (1 - (p - 0.25) / 0.75);
  return { x: 6 * p, y: -22 * p, opacity };
}

export class UnitDom {
  // Last values written to each element's style.
  private readonly written = new WeakMap<HTMLElement, Record<string, string>>();
  // Each stat-bar group's mana fill, found without a query every frame.
  private readonly manaFills = new WeakMap<HTMLElement, HTMLElement>();
  // The hit box as last placed, so hover needs no layout read per frame.
  private readonly boxes = new WeakMap<DomUnit, BoxLike>();
  // The mana fill each bar shows, in %, while it eases toward the unit's mana.
  private readonly shownFill = new WeakMap<HTMLElement, number>();
  // Where each sleeping unit's "z" is in its drift, 0 to 1.
  private readonly zPhase = new WeakMap<DomUnit, number>();

  constructor(
    private readonly doc: Document,
    private readonly view: View,
  ) {}

  private setStyle(el: HTMLElement, prop: string, value: string): void {
    let w = this.written.get(el);
    if (!w) this.written.set(el, (w = {}));
    if (w[prop] === value) return;
    w[prop] = value;
    el.style.setProperty(prop, value);
  }

  makeHit(): HTMLElement {
    const el = this.doc.createElement('div');
    el.className = 'hit';
    this.doc.body.appendChild(el);
    return el;
  }

  makeBars(): HTMLElement {
    const doc = this.doc;
    const group = doc.createElement('div');
    group.className = 'statbars';
    const bar = (kind: string, title: string): HTMLElement => {
      const b = doc.createElement('div');
      b.className = `sb-bar sb-${kind}`;
      b.title = title;
      const fill = doc.createElement('div');
      fill.className = 'sb-fill';
      b.appendChild(fill);
      return b;
    };
    const chips = doc.createElement('div');
    chips.className = 'sb-chips';
    const zzz = doc.createElement('div');
    zzz.className = 'sb-zzz';
    zzz.textContent = 'z';
    const mana = bar('mana', 'Mana');
    this.manaFills.set(group, mana.firstElementChild as HTMLElement);
    group.append(mana, bar('health', 'Health'), chips, zzz);
    doc.body.appendChild(group);
    return group;
  }

  /** The hit box as last placed, in window px. */
  hitBox(u: DomUnit): BoxLike | undefined {
    return this.boxes.get(u);
  }

  placeHit(u: DomUnit): void {
    const o = u.champ.object;
    if (!o) return;
    const feet = this.view.toScreen(o.position.x, o.position.y);
    const crown = this.view.toScreen(o.position.x, o.position.y + u.curH);
    const box = hitBoxLayout(feet, crown);
    this.boxes.set(u, {
      left: box.x - box.w / 2,
      right: box.x + box.w / 2,
      top: box.y - box.h / 2,
      bottom: box.y + box.h / 2,
    });
    this.setStyle(u.hitEl, 'left', px(box.x));
    this.setStyle(u.hitEl, 'top', px(box.y));
    this.setStyle(u.hitEl, 'width', px(box.w));
    this.setStyle(u.hitEl, 'height', px(box.h));
  }

  placeBar(u: DomUnit): void {
    const o = u.champ.object;
    if (!o) return;
    const view = this.view;
    const feet = view.toScreen(o.position.x, o.position.y);
    const clearPx = Number.isFinite(view.hudClearY) ? view.toScreen(0, view.hudClearY).y : undefined;
    const hit = this.boxes.get(u);
    const bar = barLayout(feet, clearPx, hit ? hit.right - hit.left : 0);
    this.setStyle(u.barEl, 'left', px(bar.x));
    this.setStyle(u.barEl, 'top', px(bar.bottom));
    this.setStyle(u.barEl, 'width', px(bar.width));
  }

  /**
   * The drifting "z" over a sleeping unit, moved by the frame (a style
   * animation would repaint the overlay every display frame).
   */
  driftSleepMark(u: DomUnit & { sleeping: boolean }, dt: number): void {
    const z = u.barEl.lastElementChild as HTMLElement | null;
    if (!z) return;
    if (!u.sleeping) {
      this.zPhase.delete(u);
      this.setStyle(z, 'opacity', '0');
      return;
    }
    const t = driftPhase(this.zPhase.get(u) ?? 0, dt);
    this.zPhase.set(u, t);
    const m = sleepMark(t);
    this.setStyle(z, 'transform', `translate(${m.x.toFixed(1)}px, ${m.y.toFixed(1)}px)`);
    this.setStyle(z, 'opacity', m.opacity.toFixed(2));
  }

  /**
   * Colours the bars and moves the mana fill `dt` seconds toward the unit's
   * mana; the frame eases it at the page's pace (a style transition would
   * repaint every display frame while it ran). A new bar shows its value at once.
   */
  updateBar(u: DomUnit, dt = 0): void {
    const fill = manaFill(u.mana, maxMana(u));
    this.setStyle(u.barEl, '--c', hexColor(u.element.color));
    const manaEl = this.manaFills.get(u.barEl);
    if (manaEl) {
      const shown = easeFill(this.shownFill.get(manaEl) ?? fill.pct, fill.pct, dt);
      this.shownFill.set(manaEl, shown);
      this.setStyle(manaEl, 'width', `${shown}%`);
    }
    u.barEl.classList.toggle('empty', fill.empty);
  }
}
