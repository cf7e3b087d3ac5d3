// The home window's HUD: the grouped ribbon and its clicks, the status bar with
// peek mode and today's run time, the pinning of the stack, the clearance line
// that keeps champions standing on it, and the visibility of the whole scene.
// On a satellite there are no pills: only visibility and the clearance line apply.

import type { Rect } from '../bridge';
import type { BusEvents, ChampionId } from '../companionBus';
import { hexColor } from '../elements';
import { Emitter } from '../events';
import { levelFromKills } from '../level';
import type { SceneSettings } from '../settings';
import { ELEM_SIGIL } from '../sprites';
import type { View } from '../world';
import { fmtDuration, hotkeyPretty } from './format';
import {
  type OrderUnit,
  type PillBox,
  type PillPin,
  clearanceEdgePx,
  hudClearYFrom,
  orderedUnits,
  pinStack,
  railScreenY,
  ribbonOrderKey,
} from './layout';
import { type PlateUnit, type StatusBarEls, createGroupRibbon, createStatusBar, fillGroupRibbon } from './markup';
import type { RunTime } from './run';
import { type HudRegion, visibilityFor } from './visibility';

export const RUN_TICK_MS = 1000;

/** What the HUD reads and moves of a unit: the scene's unit record fits. */
export interface HudUnit extends OrderUnit, PlateUnit {
  id: ChampionId;
  liftFrac: number;
  /** The cursor is on or near the hit box. */
  focused: boolean;
  /** The unit's hit-region id, `avatar_` + id. */
  region: string;
  hitEl: HTMLElement;
  barEl: HTMLElement;
}

/** What the HUD announces; the page decides who acts on it. */
export interface HudEvents extends Record<string, unknown> {
  /** The bell: every champion back onto its nameplate (the local half of the recall). */
  recall: undefined;
  /** The clearance line moved: the champions stand on it anew. */
  clearance: undefined;
  /** The world shows again after peek or tray-hide: nameplates have their sizes back. */
  shown: undefined;
}

type HudBusEvent = 'open-menu' | 'toggle-menu' | 'open-radial' | 'world-shown' | 'switch-champion';

export interface HudBus {
  // Not generic, so the page's bus (generic over every event) fits.
  emit(type: HudBusEvent, detail: BusEvents[HudBusEvent]): void;
}

export interface HudContext<U extends HudUnit = HudUnit> {
  doc: Document;
  isHome: boolean;
  bus: HudBus;
  /** The active champion, which the nameplates light. */
  activeChampion(): ChampionId;
  /** The scene's units, in mounting order. */
  units(): readonly U[];
  /** The run record read at page start. */
  run: RunTime;
  /** Ribbon side and scale, and the hotkey its tip shows. */
  settings: Pick<SceneSettings, 'ribbonSide' | 'ribScale' | 'hideHotkey'>;
  /** The window's view; the HUD keeps its clearance line. */
  view: View;
  /** Registers a hit region, or clears it with null. */
  setRegion(id: string, rect: Rect | null): void;
  /** The bridge command `recall`, by which satellites send their champions home. */
  invokeRecall(): Promise<unknown>;
  /** Shows or hides the 3D stage. */
  setStageVisible(shown: boolean): void;
  /** Removes every floating loot or level-up label at once. */
  clearFloatingLabels(): void;
}

export interface Hud<U extends HudUnit = HudUnit> {
  readonly events: Emitter<HudEvents>;
  /** Tray-hidden: nothing of the world shows. */
  readonly hidden: boolean;
  /** Neither tray-hidden nor peeking. */
  worldShown(): boolean;
  /** The tray's hide and show. */
  setHidden(hidden: boolean): void;
  /** The champion's nameplate box in window px, or null when it has none. */
  nameplateRect(id: string): { left: number; width: number } | null;
  /** Levels and elements shown on the nameplates, updated in place. */
  updateNameplates(): void;
  /** Where the team's ribbon was last laid out, or null before it ever was. */
  ribbonRect(): Rect | null;
  readonly groupRibbon: HTMLElement | null;
  readonly statusBar: HTMLElement | null;
  readonly adminBar: HTMLElement | null;
  readonly cellEls: ReadonlyMap<string, HTMLElement>;
  readonly ribbonOrder: string;
  /** Peek mode; the run record carries it. */
  readonly peek: boolean;
  /** Hangs the developer ribbon under the status bar (built by the developer ribbon itself). */
  setAdminBar(el: HTMLElement): void;
  /** Home window: run time and eye set, the 1000 ms timer, the unload write, the first pinning. */
  start(win?: HudWindow): void;
  orderedUnits(): U[];
  renderGroupRibbon(): void;
  /** Renders the ribbon again when the champions' screen order changed; true when it did. */
  maybeReorderRibbon(): boolean;
  updateRibbonHighlight(): void;
  updateBellRegion(): void;
  openMenuFor(id: string | undefined, page?: string): void;
  toggleMenuFor(id: string | undefined, page: 'team'): void;
  openRadialFor(id: string | undefined): void;
  railScreenY(): number;
  applyRibbonStyle(): void;
  positionStatusBar(sy: number): void;
  positionAdminBar(sy: number): void;
  updateHudClear(): void;
  updatePeekRegion(): void;
  updateAdminRegion(): void;
  applyVisibility(): void;
  togglePeek(): void;
  updatePeekIcon(): void;
  updateStatusBar(): void;
  updateHotkeyTip(): void;
  persistRun(): void;
}

export interface HudWindow {
  setInterval(fn: () => void, ms: number): unknown;
  addEventListener(type: 'beforeunload', fn: () => void): void;
}

function rectOf(el: Element): Rect {
  const b = el.getBoundingClientRect();
  return { x: b.left, y: b.top, w: b.width, h: b.height };
}

function isShown(el: HTMLElement | null): el is HTMLElement {
  return el !== null && el.style.display !== 'none';
}

function show(el: HTMLElement | null, shown: boolean): void {
  if (el) el.style.display = shown ? '' : 'none';
}

function pin(el: HTMLElement, p: PillPin): void {
  el.classList.remove('side-left', 'side-right');
  el.classList.add(p.sideClass);
  el.style.top = `${p.top}px`;
  el.style.bottom = '';
  el.style.left = p.left === null ? '' : `${p.left}px`;
  el.style.right = p.right === null ? '' : `${p.right}px`;
  el.style.transform = p.transform;
  el.style.transformOrigin = p.transformOrigin;
}

function pillBox(el: HTMLElement | null): PillBox | null {
  if (!el) return null;
  const b = el.getBoundingClientRect();
  return { shown: isShown(el), top: b.top, height: b.height };
}

export function createHud<U extends HudUnit>(ctx: HudContext<U>): Hud<U> {
  const { doc, bus, run, settings, view } = ctx;
  const events = new Emitter<HudEvents>();
  let hidden = false;
  const groupRibbon = ctx.isHome ? createGroupRibbon(doc) : null;
  let cellEls = new Map<string, HTMLElement>();
  let ribbonOrder = '';
  let sb: StatusBarEls | null = null;
  let adminBar: HTMLElement | null = null;

  const unitById = (id: string | undefined): U | undefined => ctx.units().find((u) => u.id === id);
  const regionKept = (r: HudRegion): boolean => visibilityFor(hidden, run.peek).regions.includes(r);

  function renderGroupRibbon(): void {
    if (!groupRibbon) return;
    const list = orderedUnits(ctx.units());
    ribbonOrder = ribbonOrderKey(list);
    cellEls = fillGroupRibbon(doc, groupRibbon, list);
    updateRibbonHighlight();
    updateBellRegion();
  }

  // A kill changes a level, a pick an element: the nameplates change in place,
  // so a click on the ribbon never lands between a removed and a new element.
  function updateNameplates(): void {
    if (!groupRibbon) return;
    for (const [id, cell] of cellEls) {
      const u = unitById(id);
      if (!u) continue;
      const lvl = cell.querySelector('.rib-lvl b');
      const text = String(levelFromKills(u.score));
      if (lvl && lvl.textContent !== text) lvl.textContent = text;
      const color = hexColor(u.element.color);
      if (cell.style.getPropertyValue('--c') !== color) cell.style.setProperty('--c', color);
      const sigil = cell.querySelector<HTMLImageElement>('.rib-elem');
      if (sigil && sigil.alt !== u.element.name) {
        sigil.src = ELEM_SIGIL(u.element.name);
        sigil.alt = u.element.name;
      }
    }
  }

  function maybeReorderRibbon(): boolean {
    if (!groupRibbon) return false;
    if (ribbonOrderKey(orderedUnits(ctx.units())) === ribbonOrder) return false;
    renderGroupRibbon();
    return true;
  }

  function updateRibbonHighlight(): void {
    if (!groupRibbon) return;
    for (const [id, cell] of cellEls) {
      const u = unitById(id);
      cell.classList.toggle('is-focused', !!u && (u.focused || ctx.activeChampion() === id));
    }
  }

  let ribbonRect: Rect | null = null;

  function updateBellRegion(): void {
    if (!groupRibbon) return;
    const r = rectOf(groupRibbon);
    ctx.setRegion('ribbon', r.w > 0 && r.h > 0 ? r : null);
    if (r.w > 0) ribbonRect = r;
  }

  // Home, nameplate and sigil clicks: the named unit, else the first; nothing without units.
  function anchorUnit(id: string | undefined): U | undefined {
    return unitById(id) ?? ctx.units()[0];
  }

  function openMenuFor(id: string | undefined, page?: string): void {
    const u = anchorUnit(id);
    if (!u) return;
    bus.emit('switch-champion', u.id);
    const rect = rectOf(u.hitEl);
    bus.emit('open-menu', page === undefined ? { champion: u.id, rect } : { champion: u.id, rect, page });
  }

  function toggleMenuFor(id: string | undefined, page: 'team'): void {
    const u = anchorUnit(id);
    if (!u) return;
    bus.emit('switch-champion', u.id);
    bus.emit('toggle-menu', { champion: u.id, page, rect: rectOf(u.hitEl) });
  }

  function openRadialFor(id: string | undefined): void {
    const u = anchorUnit(id);
    if (!u) return;
    bus.emit('switch-champion', u.id);
    bus.emit('open-radial', { champion: u.id, rect: rectOf(u.hitEl) });
  }

  function onRibbonClick(ev: Event): void {
    const t = ev.target as Element | null;
    if (!t || typeof t.closest !== 'function') return;
    if (t.closest('.rib-home')) {
      // The first mounted unit, not the leftmost.
      toggleMenuFor(ctx.units()[0]?.id, 'team');
      return;
    }
    if (t.closest('.rib-bell')) {
      events.emit('recall', undefined);
      // The local recall has already happened; a host that can't relay changes nothing here.
      ctx.invokeRecall().catch(() => {});
      return;
    }
    const cell = t.closest<HTMLElement>('.rib-cell');
    const id = cell?.dataset.id;
    if (!cell || !id) return;
    if (t.closest('.rib-elem')) openRadialFor(id);
    else openMenuFor(id);
  }
  // On the ribbon itself, so it survives every rebuild of the content.
  groupRibbon?.addEventListener('click', onRibbonClick);

  if (ctx.isHome) {
    sb = createStatusBar(doc);
    sb.peek.addEventListener('click', () => togglePeek());
    updateHotkeyTip();
  }

  function railY(): number {
    return railScreenY(view);
  }

  function stackPins(sy: number) {
    return pinStack({
      side: settings.ribbonSide,
      scale: settings.ribScale,
      railY: sy,
      statusH: sb?.bar.offsetHeight ?? 0,
      statusShown: isShown(sb?.bar ?? null),
    });
  }

  function positionStatusBar(sy: number): void {
    if (!sb) return;
    pin(sb.bar, stackPins(sy).status);
    updatePeekRegion();
    positionAdminBar(sy);
  }

  function positionAdminBar(sy: number): void {
    if (!adminBar) return;
    pin(adminBar, stackPins(sy).admin);
    updateAdminRegion();
  }

  function applyRibbonStyle(): void {
    if (groupRibbon) {
      const sy = railY();
      positionStatusBar(sy);
      pin(groupRibbon, stackPins(sy).ribbon);
      updateBellRegion();
    }
    // A satellite keeps its line on the rail, which a resize moves too.
    updateHudClear();
    events.emit('clearance', undefined);
  }

  function updateHudClear(): void {
    const edge = clearanceEdgePx([pillBox(groupRibbon), pillBox(sb?.bar ?? null)], railY());
    view.hudClearY = hudClearYFrom(view, edge);
  }

  function regionFromEl(id: HudRegion, el: HTMLElement | null, visible: boolean): void {
    const r = el && visible ? rectOf(el) : null;
    ctx.setRegion(id, r && r.w > 0 && r.h > 0 ? r : null);
  }

  function updatePeekRegion(): void {
    if (!sb) return;
    regionFromEl('peek', sb.peek, regionKept('peek') && isShown(sb.bar));
  }

  function updateAdminRegion(): void {
    if (!adminBar) return;
    regionFromEl('admin', adminBar, regionKept('admin') && isShown(adminBar));
  }

  function applyVisibility(): void {
    const v = visibilityFor(hidden, run.peek);
    ctx.setStageVisible(v.stage);
    show(groupRibbon, v.ribbon);
    show(sb?.bar ?? null, v.statusBar);
    show(adminBar, v.adminBar);
    for (const u of ctx.units()) {
      show(u.hitEl, v.units);
      show(u.barEl, v.units);
    }
    if (v.showWorld) updateBellRegion();
    else {
      ctx.setRegion('ribbon', null);
      ctx.clearFloatingLabels();
    }
    applyRibbonStyle();
    // After the re-pin: the shown ribbon moves the clearance line, which lifts
    // the champions, so their regions are taken from where they now stand.
    for (const u of ctx.units()) ctx.setRegion(u.region, v.units ? rectOf(u.hitEl) : null);
    updatePeekIcon();
    bus.emit('world-shown', { shown: v.showWorld });
    // While hidden the ribbon measured 0 wide: champions placed by it go back
    // onto their nameplates now that they have their sizes again.
    if (v.showWorld) events.emit('shown', undefined);
  }

  function togglePeek(): void {
    run.peek = !run.peek;
    applyVisibility();
    run.persistRun();
  }

  function updatePeekIcon(): void {
    sb?.peek.classList.toggle('off', run.peek);
  }

  function updateStatusBar(): void {
    // Past the first minute the text changes once a minute; an unchanged write
    // would still repaint the overlay every second.
    const text = fmtDuration(run.todayRunMs());
    if (sb && sb.uptime.textContent !== text) sb.uptime.textContent = text;
  }

  function updateHotkeyTip(): void {
    if (sb) sb.keys.textContent = hotkeyPretty(settings.hideHotkey);
  }

  function start(win: HudWindow = window): void {
    if (!ctx.isHome) return;
    updateStatusBar();
    updatePeekIcon();
    win.setInterval(() => {
      updateStatusBar();
      run.persistRun();
    }, RUN_TICK_MS);
    win.addEventListener('beforeunload', () => run.persistRun());
    applyRibbonStyle();
  }

  return {
    events,
    get hidden() {
      return hidden;
    },
    worldShown: () => !hidden && !run.peek,
    setHidden(v) {
      hidden = v;
      applyVisibility();
    },
    nameplateRect(id) {
      const r = cellEls.get(id)?.getBoundingClientRect();
      return r ? { left: r.left, width: r.width } : null;
    },
    updateNameplates,
    ribbonRect: () => ribbonRect,
    get groupRibbon() {
      return groupRibbon;
    },
    get statusBar() {
      return sb?.bar ?? null;
    },
    get adminBar() {
      return adminBar;
    },
    get cellEls() {
      return cellEls;
    },
    get ribbonOrder() {
      return ribbonOrder;
    },
    get peek() {
      return run.peek;
    },
    setAdminBar(el) {
      if (ctx.isHome) adminBar = el;
    },
    start,
    orderedUnits: () => orderedUnits(ctx.units()),
    renderGroupRibbon,
    maybeReorderRibbon,
    updateRibbonHighlight,
    updateBellRegion,
    openMenuFor,
    toggleMenuFor,
    openRadialFor,
    railScreenY: railY,
    applyRibbonStyle,
    positionStatusBar,
    positionAdminBar,
    updateHudClear,
    updatePeekRegion,
    updateAdminRegion,
    applyVisibility,
    togglePeek,
    updatePeekIcon,
    updateStatusBar,
    updateHotkeyTip,
    persistRun: () => run.persistRun(),
  };
}
