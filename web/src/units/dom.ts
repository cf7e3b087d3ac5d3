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

export class UnitDom {
  // Last values written to each element's style.
  private readonly written = new WeakMap<HTMLElement, Record<string, string>>();
  // Each stat-bar group's mana fill, found without a query every frame.
  private readonly manaFills = new WeakMap<HTMLElement, HTMLElement>();
  // The hit box as last placed, so hover needs no layout read per frame.
  private readonly boxes = new WeakMap<DomUnit, BoxLike>();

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

  updateBar(u: DomUnit): void {
    const fill = manaFill(u.mana, maxMana(u));
    this.setStyle(u.barEl, '--c', hexColor(u.element.color));
    const manaEl = this.manaFills.get(u.barEl);
    if (manaEl) this.setStyle(manaEl, 'width', `${fill.pct}%`);
    u.barEl.classList.toggle('empty', fill.empty);
  }
}
