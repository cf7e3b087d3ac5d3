// The champions standing in this window: mounting and removing units, where
// they stand on the rail, hover growth, the drag and the per-champion save.
// The rules live beside this file; this is the DOM and three.js glue. The
// menu's roster and unlock requests are ./protocol's.

import type { Material, Mesh } from 'three';
import './scene.css';
import type { WindowRole } from '../bridge';
import { Champion } from '../champions/champion';
import { type ChampionManifest, isChampionId, roster } from '../champions/roster';
import type { ChampionId, CompanionBus, ElementName } from '../companionBus';
import { ELEMENT_COLORS } from '../elements';
import { Emitter } from '../events';
import type { IdleState } from '../idle';
import type { Interactivity } from '../interactivity';
import type { SceneSettings } from '../settings';
import { statsRecord } from '../sim/economy';
import { PROJ_DIR } from '../sprites';
import type { Band, Stage } from '../stage';
import { rollTempo } from '../timing';
import { setUnitSleeping } from './cursor';
import { UnitDom } from './dom';
import { type CrossDir, grabOffsets, noNeighbour, startDrag, type DragTarget } from './drag';
import { updateHover } from './hover';
import { type KeyPress, onRadialKey, openMenuFrom, openRadialFrom } from './input';
import { restoredX } from '../travel/away';
import { naturalHeight, ribbonSlotX } from './rail';
import { type MountOptions, projectileArt, type Unit, unitFields } from './record';
import { createSaveWriter, type SaveBlob } from './save';
import type { View } from '../world';

export type { Unit };

/** What the units need of the HUD: nameplates, the clearance line, visibility. */
export interface UnitsHud {
  nameplateRect(id: ChampionId): { left: number; width: number } | null;
  renderGroupRibbon(): void;
  updateHudClear(): void;
  readonly hidden: boolean;
  readonly peek: boolean;
  applyVisibility(): void;
}

/** What the units announce; the page decides who acts on it. */
export interface UnitsEvents extends Record<string, unknown> {
  /** A unit left this window; its projectiles may still fly. */
  removed: Unit;
  /** A drag that moved put the unit down. */
  landed: Unit;
  /** A unit now stands in this window. */
  mounted: Unit;
}

export interface UnitsDeps {
  doc: Document;
  /** The page's window: where a drag listens for moves and the release. */
  win: DragTarget;
  /** The list the units live in, shared with the HUD and the simulation; a new one by default. */
  list?: Unit[];
  role: WindowRole;
  view: View;
  stage: Stage;
  settings: SceneSettings;
  idle: IdleState;
  bus: CompanionBus;
  /** The active champion, as its owner has it. */
  activeChampion(): ChampionId;
  /** The element the player chose for a champion, if any: a unit is mounted with it. */
  chosenElement?(id: ChampionId): ElementName | undefined;
  regions: Interactivity;
  hud: UnitsHud;
  /** The save as read at page start. */
  snapshot: SaveBlob;
  /** The owned champions, as the save records them (the roster protocol appends to it). */
  owned: readonly ChampionId[];
  /** A crossing to the neighbour on `dir`; true once the host has taken the champion. */
  cross?(u: Unit, dir: CrossDir): Promise<boolean>;
  /** The end of a drag that arrived through a seam. */
  endCrossDrag?(): void;
  /** A satellite's save: its champions' progress and spots, where the home window picks them up. */
  saveAway?(units: readonly Unit[]): void;
  /** A satellite's unit left: its progress stays on record, its spot here does not. */
  leftAway?(u: Unit): void;
}

/** How often a satellite records where a dragged champion is: a quit mid-drag finds it near there. */
export const DRAG_RECORD_MS = 250;

export type UnitsScene = ReturnType<typeof createUnitsScene>;

export function createUnitsScene(d: UnitsDeps) {
  const { bus, view, stage, settings, regions, hud } = d;
  const isHome = d.role.isHome;
  const events = new Emitter<UnitsEvents>();
  const dom = new UnitDom(d.doc, view);
  /** This window's units, in mounting order. */
  const units: Unit[] = d.list ?? [];
  const writer = createSaveWriter({ snapshot: d.snapshot, isHome });
  // Units between grab and release keep their region at the whole window.
  const dragging = new Set<Unit>();
  let crossDragHost = false;
  // A confirmed developer reset: nothing here writes again.
  let stopped = false;
  let lastDragRecord = -Infinity;
  let dragRecordTimer: ReturnType<typeof setTimeout> | null = null;

  const findUnit = (id: string): Unit | undefined => units.find((u) => u.id === id);

  // ---- save and reports ----

  function save(): void {
    if (stopped) return;
    writer.save(units, d.owned, settings);
    if (!isHome) d.saveAway?.(units);
  }

  function reportStats(): void {
    bus.emit('champion-stats', statsRecord(units));
  }

  // ---- placement ----

  function updateRegion(u: Unit): void {
    if (dragging.has(u)) return;
    regions.setRegionFromEl(u.region, u.hitEl);
  }

  /** Sets the model's scale from the unit's current height. */
  function applyScale(u: Unit): void {
    u.champ.object?.scale.setScalar(u.curH / u.champNatH);
  }

  /** Every unit's feet again from the feet rule (the HUD line may have moved). */
  function refloor(): void {
    for (const u of units) {
      const o = u.champ.object;
      if (!o) continue;
      o.position.y = view.feetY(u);
      dom.placeHit(u);
    }
  }

  /** Moves the unit above its nameplate; false when it has none (always on a satellite). */
  function placeOnRibbon(u: Unit): boolean {
    if (!isHome) return false;
    const x = ribbonSlotX(view, hud.nameplateRect(u.id));
    const o = u.champ.object;
    if (x === null || !o) return false;
    u.x = x;
    o.position.x = x;
    o.position.y = view.feetY(u);
    dom.placeHit(u);
    updateRegion(u);
    stage.requestRender();
    return true;
  }

  function placeUnplacedOnRibbon(): void {
    hud.updateHudClear();
    // A champion under the pointer stays there until it is put down.
    for (const u of units) if (!u.userPlaced && !dragging.has(u)) placeOnRibbon(u);
  }

  function recallToNameplates(): void {
    hud.updateHudClear();
    for (const u of units) if (placeOnRibbon(u)) u.userPlaced = true;
    save();
  }

  // ---- mount and remove ----

  function modelMaterials(o: { traverse(fn: (n: unknown) => void): void }): Material[] {
    const out: Material[] = [];
    o.traverse((n) => {
      const m = (n as Partial<Mesh>).material;
      if (m) out.push(...(Array.isArray(m) ? m : [m]));
    });
    return out;
  }

  /** A unit comes with the element chosen for it, unless it brings one (a crossing) or the choice is its own. */
  function withChosenElement(id: ChampionId, M: Pick<ChampionManifest, 'element'>, opts: MountOptions): MountOptions {
    const e = opts.element ? undefined : d.chosenElement?.(id);
    return e && e !== M.element.name ? { ...opts, element: { name: e, color: ELEMENT_COLORS[e] } } : opts;
  }

  /** Creates and places a unit; resolves once it is in `units`. */
  async function mountUnit(id: ChampionId, opts: MountOptions = {}): Promise<Unit> {
    if (!isChampionId(id)) throw new Error(`unknown champion ${String(id)}`);
    const M = roster[id];
    const champ = new Champion(M);
    await champ.load(stage.scene);
    const object = champ.object;
    if (!object || !champ.mixer) throw new Error(`champion ${id} has no model`);

    // Measured at the origin and scale 1, before anything moves it.
    const champNatH = naturalHeight(
      M,
      () => champ.headHeight(),
      () => champ.height(),
    );
    for (const m of modelMaterials(object)) {
      m.transparent = true;
      // A transparent two-sided material is otherwise drawn twice (back faces,
      // then front); the figures are opaque, so one pass looks the same at
      // half the draw calls.
      m.forceSinglePass = true;
    }

    const art = projectileArt(M);

    const tempo = rollTempo(M.tempo);
    champ.mixer.timeScale = (M.animSpeed ?? 1) / tempo;
    champ.mixer.update(Math.random() * 2);

    const u: Unit = {
      ...unitFields(id, M, d.snapshot, withChosenElement(id, M, opts), settings.idleH),
      M,
      champ,
      champNatH,
      tempo,
      projSprite: `${PROJ_DIR}${art.sprite}.png`,
      hitEl: dom.makeHit(),
      barEl: dom.makeBars(),
    };

    applyScale(u);
    object.position.set(view.clampX(u.x), view.feetY(u), 0);
    object.rotation.y = M.rotationY;

    wireUnit(u);
    units.push(u);

    hud.renderGroupRibbon();
    // A champion that arrives while the world is hidden must not capture the
    // mouse with an invisible hit box; showing the world again shows it.
    if (hud.hidden || hud.peek) hideUnit(u);
    hud.updateHudClear();
    object.position.y = view.feetY(u);
    refloor();

    if (!u.userPlaced) placeOnRibbon(u);

    dom.placeHit(u);
    dom.placeBar(u);
    dom.updateBar(u);
    if (u.hitEl.style.display !== 'none') updateRegion(u);
    stage.requestRender();
    // A satellite records the newcomer's spot at once: a quit before its first kill keeps it here.
    if (!isHome) save();
    events.emit('mounted', u);
    return u;
  }

  function hideUnit(u: Unit): void {
    u.hitEl.style.display = 'none';
    u.barEl.style.display = 'none';
    regions.setRegion(u.region, null);
  }

  function removeUnit(u: Unit): void {
    regions.setRegion(u.region, null);
    dragging.delete(u);
    try {
      if (u.champ.object) stage.scene.remove(u.champ.object);
    } catch {
      // Already gone.
    }
    try {
      u.champ.dispose(stage.scene);
    } catch {
      // Removing twice is harmless.
    }
    const i = units.indexOf(u);
    if (i >= 0) {
      writer.remember(u);
      units.splice(i, 1);
      if (!isHome && !stopped) d.leftAway?.(u);
    }
    events.emit('removed', u);
    u.hitEl.remove();
    u.barEl.remove();
    hud.renderGroupRibbon();
    reportStats();
    save();
    stage.requestRender();
  }

  // ---- per frame ----

  // A size still easing toward its target keeps the frames coming.
  let settling = false;

  function animate(dt: number): void {
    for (const u of units) {
      u.champ.update(dt);
      dom.driftSleepMark(u, dt);
    }
  }

  function hover(dt: number): void {
    settling = false;
    for (const u of units) {
      const box = dom.hitBox(u);
      if (box) updateHover(u, box, d.idle.lastCursor, settings, dt);
      const target = u.focused ? settings.hoverH : settings.idleH;
      if (Math.abs(target - u.curH) > 0.0005) settling = true;
      applyScale(u);
      dom.placeBar(u);
      dom.updateBar(u, dt);
    }
  }

  function placeHitBoxes(): void {
    for (const u of units) dom.placeHit(u);
  }

  // ---- mouse ----

  function grab(u: Unit, e: MouseEvent): void {
    if (e.button !== 0) return;
    e.preventDefault();
    const o = u.champ.object;
    if (!o) return;
    bus.emit('switch-champion', u.id);
    const { grabX, grabY } = grabOffsets(view, o.position, e.clientX, e.clientY);
    // The whole window, so the overlay keeps the mouse wherever the drag goes.
    regions.setRegion(u.region, { x: 0, y: 0, w: view.W, h: view.H });
    attachDrag(u, grabX, grabY, false);
  }

  function recordDuringDrag(): void {
    const wait = lastDragRecord + DRAG_RECORD_MS - performance.now();
    if (wait <= 0) {
      lastDragRecord = performance.now();
      save();
    } else if (dragRecordTimer === null) {
      // The last move of a burst is recorded too, a moment later.
      dragRecordTimer = setTimeout(() => {
        dragRecordTimer = null;
        lastDragRecord = performance.now();
        save();
      }, wait);
    }
  }

  /** Runs one drag of `u` from grab to release. */
  function attachDrag(u: Unit, grabX: number, grabY: number, synthetic: boolean): void {
    dragging.add(u);
    u.hitEl.classList.add('grabbing');
    startDrag(d.win, { view, neighbors: d.role.neighbors }, u, grabX, grabY, synthetic, {
      modelPos: () => u.champ.object?.position ?? { x: u.x, y: view.feetY(u) },
      place(x, y) {
        u.champ.object?.position.set(x, y, 0);
        dom.placeHit(u);
        stage.requestRender();
        if (!isHome) recordDuringDrag();
      },
      cross: (dir) => (d.cross ? d.cross(u, dir) : noNeighbour()),
      finish(moved) {
        dragging.delete(u);
        u.hitEl.classList.remove('grabbing');
        if (crossDragHost) {
          crossDragHost = false;
          d.endCrossDrag?.();
        }
        if (!units.includes(u)) return;
        updateRegion(u);
        if (!moved) openMenuFrom(u, bus);
        else {
          u.userPlaced = true;
          save();
          events.emit('landed', u);
        }
      },
    });
  }

  /** The hit box's mouse handlers: press to drag or click, right button, wheel. */
  function wireUnit(u: Unit): void {
    u.hitEl.addEventListener('mousedown', (e) => grab(u, e));
    u.hitEl.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      openMenuFrom(u, bus);
    });
    u.hitEl.addEventListener(
      'wheel',
      (e) => {
        e.preventDefault();
        openRadialFrom(u, bus);
      },
      { passive: false },
    );
  }

  return {
    events,
    /** This window's units, in mounting order. */
    list: units as readonly Unit[],
    findUnit,
    mountUnit,
    removeUnit,
    attachDrag,
    save,
    /** After a confirmed developer reset: nothing writes the save or the away records again. */
    stopSaving() {
      stopped = true;
      writer.stop();
    },
    /** Every unit leaves this window (a developer reset; write nothing first). */
    dropAll() {
      for (const u of [...units]) removeUnit(u);
    },
    reportStats,
    refloor,
    placeOnRibbon,
    placeUnplacedOnRibbon,
    recallToNameplates,
    /** The simulation's sleep mark: the drifting "z" and the menu's mood. */
    setSleeping: (u: Unit, v: boolean) => setUnitSleeping(u, v, bus, d.activeChampion),
    updateBar: (u: Unit) => dom.updateBar(u),
    placeHit: (u: Unit) => dom.placeHit(u),
    /**
     * The window box the champions can reach at the larger of their sizes, with
     * room for a one-shot pose, down to the window's bottom; null without champions.
     */
    standingBox(): Band | null {
      const box: Band = { top: Infinity, left: Infinity, right: -Infinity };
      for (const u of units) {
        const o = u.champ.object;
        if (!o) continue;
        const h = Math.max(u.curH, settings.hoverH, settings.idleH) * 1.3;
        const feet = view.toScreen(o.position.x, o.position.y);
        const top = view.toScreen(o.position.x, o.position.y + h).y;
        // As wide as tall on each side: room for a drawn bow or a raised staff.
        const half = feet.y - top;
        box.top = Math.min(box.top, top);
        box.left = Math.min(box.left, feet.x - half);
        box.right = Math.max(box.right, feet.x + half);
      }
      return Number.isFinite(box.top) ? box : null;
    },
    /** Something the user watches is moving: a drag, a size easing. */
    moving: () => dragging.size > 0 || settling,
    /** Every champion here is asleep (none: false). */
    allAsleep: () => units.length > 0 && units.every((u) => u.aiState === 'sleep'),
    /** The E key: the element wheel on the champion under the pointer. */
    onKey: (e: KeyPress) => onRadialKey(e, units, hud.hidden, d.idle.lastCursor, bus),
    /** Champions standing where a drag would cross at once step clear of the seams. */
    clearSeams() {
      let moved = false;
      for (const u of units) {
        const o = u.champ.object;
        if (!o || dragging.has(u)) continue;
        const x = restoredX(u.x, view.B.halfW, d.role.neighbors);
        if (x === u.x) continue;
        u.x = x;
        o.position.x = view.clampX(x);
        dom.placeHit(u);
        updateRegion(u);
        moved = true;
      }
      if (!moved) return;
      stage.requestRender();
      save();
    },
    /** A crossing drag is being hosted here; its release tells the host. */
    hostCrossDrag() {
      crossDragHost = true;
    },
    /** A crossing that can't go on here ends as a release would. */
    endHostedCrossing() {
      crossDragHost = false;
      d.endCrossDrag?.();
    },
    // The frame's steps.
    animate,
    hover,
    placeHitBoxes,
    /** After the window was re-fitted: models held inside the new edges. */
    resize() {
      for (const u of units) {
        // The stored x keeps its value; only the model is held inside the new edges.
        u.champ.object?.position.set(view.clampX(u.x), view.feetY(u), 0);
        dom.placeHit(u);
        dom.placeBar(u);
        updateRegion(u);
      }
    },
    /** The 1000 ms refresh: regions from the hit boxes. */
    refreshRegions() {
      for (const u of units) if (u.hitEl.style.display !== 'none') updateRegion(u);
    },
  };
}
