// The HUD's elements: the grouped ribbon and its nameplates, the status bar with
// the eye, and the developer ribbon. Builders only; behaviour lives in ./hud and
// ./devRibbon.

import { levelFromKills } from '../level';
import { hexColor } from '../elements';
import { BELL, ELEM_SIGIL, HOME } from '../sprites';

const SVG_NS = 'http://www.w3.org/2000/svg';

export const TIP_HOME = "Open the main character's menu";
export const TIP_BELL = 'Recall brindlow to the ribbon';
export const WORDMARK = 'Brindlow';

/** What a nameplate shows of a unit. */
export interface PlateUnit {
  id: string;
  display: string;
  element: { name: string; color: number };
  score: number;
}

function el<K extends keyof HTMLElementTagNameMap>(
  doc: Document,
  tag: K,
  cls: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const e = doc.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function svg(doc: Document, tag: string, attrs: Record<string, string | number>): SVGElement {
  const e = doc.createElementNS(SVG_NS, tag) as SVGElement;
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  return e;
}

function iconButton(doc: Document, cls: string, tip: string, src: string, alt: string): HTMLButtonElement {
  const b = el(doc, 'button', cls);
  b.title = tip;
  const img = el(doc, 'img', '');
  img.src = src;
  img.alt = alt;
  b.append(img);
  return b;
}

/** The empty grouped ribbon, appended to the body; filled by `fillGroupRibbon`. */
export function createGroupRibbon(doc: Document): HTMLDivElement {
  const r = el(doc, 'div', 'ribbon ribbon-group');
  doc.body.append(r);
  return r;
}

export function createNameplate(doc: Document, u: PlateUnit): HTMLSpanElement {
  const cell = el(doc, 'span', 'rib-cell');
  cell.dataset.id = u.id;
  cell.style.setProperty('--c', hexColor(u.element.color));
  const sigil = el(doc, 'img', 'rib-elem');
  sigil.src = ELEM_SIGIL(u.element.name);
  sigil.alt = u.element.name;
  sigil.title = `Change ${u.display}'s element`;
  const lvl = el(doc, 'span', 'rib-stat rib-lvl', 'Lv ');
  lvl.append(el(doc, 'b', '', String(levelFromKills(u.score))));
  cell.append(sigil, el(doc, 'span', 'rib-name', u.display), lvl);
  return cell;
}

/**
 * Replaces the ribbon's whole content: brand block, divider, then the units'
 * nameplates in the given order with dividers between. Returns id → nameplate.
 */
export function fillGroupRibbon(
  doc: Document,
  ribbon: HTMLElement,
  units: readonly PlateUnit[],
): Map<string, HTMLElement> {
  const icons = el(doc, 'div', 'rib-icons');
  icons.append(
    iconButton(doc, 'rib-home', TIP_HOME, HOME, 'home'),
    el(doc, 'span', 'rib-idiv'),
    iconButton(doc, 'rib-bell', TIP_BELL, BELL, 'recall'),
  );
  const brand = el(doc, 'div', 'rib-brand');
  brand.append(icons);
  const parts: Node[] = [brand, el(doc, 'span', 'rib-div')];
  const cells = new Map<string, HTMLElement>();
  units.forEach((u, i) => {
    if (i > 0) parts.push(el(doc, 'span', 'rib-div'));
    const cell = createNameplate(doc, u);
    cells.set(u.id, cell);
    parts.push(cell);
  });
  ribbon.replaceChildren(...parts);
  return cells;
}

export interface StatusBarEls {
  bar: HTMLDivElement;
  peek: HTMLButtonElement;
  keys: HTMLElement;
  uptime: HTMLElement;
}

function eyeIcon(doc: Document): SVGElement {
  const eye = svg(doc, 'svg', { class: 'sb-eye', viewBox: '0 0 24 24', 'aria-hidden': 'true' });
  eye.append(
    svg(doc, 'path', {
      class: 'sb-eye-shape',
      d: 'M2.5 12C5 7.2 8.4 5 12 5s7 2.2 9.5 7c-2.5 4.8-5.9 7-9.5 7s-7-2.2-9.5-7z',
    }),
    svg(doc, 'circle', { class: 'sb-eye-pupil', cx: 12, cy: 12, r: 3 }),
    svg(doc, 'line', { class: 'sb-eye-slash', x1: 3.5, y1: 3.5, x2: 20.5, y2: 20.5 }),
  );
  return eye;
}

/** The status bar, appended to the body: eye with its tooltip, wordmark, "Offline", today's run time. */
export function createStatusBar(doc: Document): StatusBarEls {
  const bar = el(doc, 'div', 'ribbon status-bar');
  const peek = el(doc, 'button', 'sb-peek');
  const keys = el(doc, 'kbd', 'sb-tip-keys');
  const row = el(doc, 'span', 'sb-tip-row', 'Hide / show \u00b7 ');
  row.append(keys);
  const tip = el(doc, 'span', 'sb-tip');
  tip.append(row, el(doc, 'span', 'sb-tip-sub', 'works in any app \u00b7 rebind in Settings'));
  peek.append(eyeIcon(doc), tip);

  const offline = el(doc, 'span', 'sb-stat sb-offline');
  offline.append(el(doc, 'i', 'sb-dot'), 'Offline');
  const uptime = el(doc, 'b', 'sb-uptime', '0s');
  const today = el(doc, 'span', 'sb-stat', 'Today ');
  today.append(uptime);

  bar.append(
    peek,
    el(doc, 'span', 'sb-div'),
    el(doc, 'span', 'sb-brand', WORDMARK),
    el(doc, 'span', 'sb-div'),
    offline,
    el(doc, 'span', 'sb-div'),
    today,
  );
  doc.body.append(bar);
  return { bar, peek, keys, uptime };
}

export const SPEEDS = [1, 2, 5, 10] as const;
export type Speed = (typeof SPEEDS)[number];

export const ADEATER_TEXT = 'AdEater';
export const ADEATER_ON_TEXT = 'AdEater \u25e6';
export const RESET_TEXT = 'Reset';
export const RESET_ARMED_TEXT = 'Sure?';

export interface AdminBarEls {
  bar: HTMLDivElement;
  fall: HTMLButtonElement;
  speeds: HTMLButtonElement[];
  shards: HTMLButtonElement;
  adeater: HTMLButtonElement;
  reset: HTMLButtonElement;
}

function actButton(doc: Document, cls: string, act: string, text: string, tip: string): HTMLButtonElement {
  const b = el(doc, 'button', cls, text);
  b.dataset.act = act;
  b.title = tip;
  return b;
}

/** The developer ribbon, appended to the body with Fall and 1× lit. */
export function createAdminBar(doc: Document): AdminBarEls {
  const bar = el(doc, 'div', 'ribbon admin-bar');
  const fall = actButton(doc, 'ab-btn ab-fall on', 'fall', 'Fall', 'Toggle desktop falling objects');
  const speeds = SPEEDS.map((s, i) => {
    const b = el(doc, 'button', i === 0 ? 'ab-speed on' : 'ab-speed', `${s}\u00d7`);
    b.dataset.s = String(s);
    return b;
  });
  const shards = actButton(doc, 'ab-btn', 'shards', '+100\u25c6', 'Grant 100 Shards');
  const adeater = actButton(
    doc,
    'ab-btn ab-adeater',
    'adeater',
    ADEATER_TEXT,
    'Stop desktop spawns; eat ads fed by the browser extension',
  );
  const reset = actButton(doc, 'ab-btn ab-reset', 'reset', RESET_TEXT, 'Wipe all progress and restart');
  bar.append(
    el(doc, 'span', 'ab-label', 'DEV'),
    fall,
    el(doc, 'span', 'ab-sep'),
    ...speeds,
    el(doc, 'span', 'ab-sep'),
    shards,
    adeater,
    reset,
  );
  doc.body.append(bar);
  return { bar, fall, speeds, shards, adeater, reset };
}
