// The champions standing in this window: mounting and removing units, their hit
// boxes and stat bars, where they stand on the rail, hover growth, the drag,
// the per-champion save, and the scene's answers to the menu (settings,
// unlocks, roster). The rules live in ./units; this is the DOM and three.js glue.

import {
  MeshBasicMaterial,
  SRGBColorSpace,
  TextureLoader,
  type Material,
  type Mesh,
  type Texture,
} from 'three';
import './unitsScene.css';
import { invoke, listen } from './bridge';
import { Champion } from './champions/champion';
import { CHAMPION_IDS, isChampionId, roster } from './champions/roster';
import type { ChampionManifest } from './champions/archer';
import { bus, type ChampionId } from './companionBus';
import { setRegion, setRegionFromEl } from './interactivity';
import {
  frameHooks,
  IS_HOME,
  regionHooks,
  requestRender,
  resizeHooks,
  S,
  saveHooks,
  startHooks,
  travel,
} from './scene';
import { maxMana, statsRecord } from './sim/economy';
import type { AiState, Target } from './sim/types';
import { scene } from './stage';
import { rollTempo } from './timing';
import { onCursorFeed, setUnitSleeping } from './units/cursor';
import { deployOwned } from './units/deploy';
import { type CrossDir, grabOffsets, noNeighbour, startDrag, type DragTarget } from './units/drag';
import { type BoxLike, updateHover } from './units/hover';
import { onRadialKey, openMenuFrom, openRadialFrom } from './units/input';
import { barLayout, hitBoxLayout, manaFill, naturalHeight, ribbonSlotX } from './units/rail';
import { type MountOptions, projectileArt, unitFields } from './units/record';
import {
  createSaveWriter,
  ownedAtStartup,
  readSave,
  readSettings,
  type SaveBlob,
  type SaveWriter,
} from './units/save';
import { applyHideShortcut, applySetting, scheduleRestoreSettings } from './units/settings';
import { emitRosterState as emitRoster, startReveal, unlockChampion } from './units/unlock';
import { clampX, feetY, hexColor, PROJ_DIR, toScreen, view } from './world';

export interface Unit {
  id: ChampionId;
  M: ChampionManifest;
  champ: Champion;
  champNatH: number;
  tempo: number;
  x: number;
  userPlaced: boolean;
  liftFrac: number;
  score: number;
  mana: number;
  aiState: AiState;
  aiTimer: number;
  locked: Target | null;
  focused: boolean;
  sleeping: boolean;
  curH: number;
  projMat: MeshBasicMaterial;
  projAngle: number;
  farCost: number;
  element: { name: string; color: number };
  hitEl: HTMLElement;
  barEl: HTMLElement;
  region: string;
  display: string;
}

/** What the HUD lends the units; every part is a no-op until the HUD connects. */
export interface HudLink {
  /** The champion's nameplate box in window px, or null when it has none. */
  nameplateRect(id: ChampionId): { left: number; width: number } | null;
  renderRibbon(): void;
  updateHudClear(): void;
  repinHud(): void;
  refreshHotkeyTip(): void;
  peek(): boolean;
  applyVisibility(): void;
}

const hud: HudLink = {
  nameplateRect: () => null,
  renderRibbon() {},
  updateHudClear() {},
  repinHud() {},
  refreshHotkeyTip() {},
  peek: () => false,
  applyVisibility() {},
};

export function connectHud(link: Partial<HudLink>): void {
  Object.assign(hud, link);
}

/** What the targets and travel parts lend the units. */
export interface UnitLink {
  /** The unit's AI step, run first in its frame slot. */
  aiStep(u: Unit, dt: number): void;
  /** One burst at the unit's chest in `color`. */
  burst(u: Unit, color: number): void;
  /** The edge test's crossing; true once the neighbour has taken the champion. */
  cross(u: Unit, dir: CrossDir): Promise<boolean>;
  /** A drag of `u` has landed: a waiting adventure note is placed again. */
  landed(u: Unit): void;
  /** The last unit left this window. */
  emptied(): void;
  /** A removed unit's projectile material may go (its projectiles may still fly). */
  releaseProjMat(u: Unit): void;
}

const link: UnitLink = {
  aiStep() {},
  burst() {},
  cross: () => noNeighbour(),
  landed() {},
  emptied() {
    travel.adventureShown = false;
  },
  releaseProjMat(u) {
    u.projMat.dispose();
  },
};

export function connectUnits(l: Partial<UnitLink>): void {
  Object.assign(link, l);
}

/** This window's units, in mounting order. */
export const units: Unit[] = [];
/** The owned champions, in roster order, then in unlock order. */
export const owned: ChampionId[] = [];

let snapshot: SaveBlob = {};
let writer: SaveWriter | null = null;
// Units between grab and release keep their region at the whole window.
const dragging = new Set<Unit>();
// The hit box as last placed, so hover needs no layout read per frame.
const hitBoxes = new WeakMap<Unit, BoxLike>();
// Last values written to each element's style, so a settled unit costs no style work.
const written = new WeakMap<HTMLElement, Record<string, string>>();
// Each stat-bar group's mana fill, found without a query every frame.
const manaFills = new WeakMap<HTMLElement, HTMLElement>();

function setStyle(el: HTMLElement, prop: string, value: string): void {
  let w = written.get(el);
  if (!w) written.set(el, (w = {}));
  if (w[prop] === value) return;
  w[prop] = value;
  el.style.setProperty(prop, value);
}

export function findUnit(id: string): Unit | undefined {
  return units.find((u) => u.id === id);
}

// ---- save ----

export function save(): void {
  writer?.save(units, owned, S);
}

/** After a confirmed developer reset: nothing writes the save again. */
export function stopSaving(): void {
  writer?.stop();
}

export function reportStats(): void {
  bus.emit('champion-stats', statsRecord(units));
}

export function emitRosterState(): void {
  emitRoster(owned);
}

// ---- page elements ----

const px = (v: number): string => `${v}px`;

export function placeHit(u: Unit): void {
  const o = u.champ.object;
  if (!o) return;
  const feet = toScreen(o.position.x, o.position.y);
  const crown = toScreen(o.position.x, o.position.y + u.curH);
  const box = hitBoxLayout(feet, crown);
  hitBoxes.set(u, {
    left: box.x - box.w / 2,
    right: box.x + box.w / 2,
    top: box.y - box.h / 2,
    bottom: box.y + box.h / 2,
  });
  setStyle(u.hitEl, 'left', px(box.x));
  setStyle(u.hitEl, 'top', px(box.y));
  setStyle(u.hitEl, 'width', px(box.w));
  setStyle(u.hitEl, 'height', px(box.h));
}

export function updateRegion(u: Unit): void {
  if (dragging.has(u)) return;
  setRegionFromEl(u.region, u.hitEl);
}

export function placeBar(u: Unit): void {
  const o = u.champ.object;
  if (!o) return;
  const feet = toScreen(o.position.x, o.position.y);
  const clearPx = Number.isFinite(S.hudClearY) ? toScreen(0, S.hudClearY).y : undefined;
  const hit = hitBoxes.get(u);
  const bar = barLayout(feet, clearPx, hit ? hit.right - hit.left : 0);
  setStyle(u.barEl, 'left', px(bar.x));
  setStyle(u.barEl, 'top', px(bar.bottom));
  setStyle(u.barEl, 'width', px(bar.width));
}

export function updateBar(u: Unit): void {
  const fill = manaFill(u.mana, maxMana(u));
  setStyle(u.barEl, '--c', hexColor(u.element.color));
  const manaEl = manaFills.get(u.barEl);
  if (manaEl) setStyle(manaEl, 'width', `${fill.pct}%`);
  u.barEl.classList.toggle('empty', fill.empty);
}

function makeHit(): HTMLElement {
  const el = document.createElement('div');
  el.className = 'hit';
  document.body.appendChild(el);
  return el;
}

function makeBars(): HTMLElement {
  const group = document.createElement('div');
  group.className = 'statbars';
  const bar = (kind: string, title: string): HTMLElement => {
    const b = document.createElement('div');
    b.className = `sb-bar sb-${kind}`;
    b.title = title;
    const fill = document.createElement('div');
    fill.className = 'sb-fill';
    b.appendChild(fill);
    return b;
  };
  const chips = document.createElement('div');
  chips.className = 'sb-chips';
  const zzz = document.createElement('div');
  zzz.className = 'sb-zzz';
  zzz.textContent = 'z';
  const mana = bar('mana', 'Mana');
  manaFills.set(group, mana.firstElementChild as HTMLElement);
  group.append(mana, bar('health', 'Health'), chips, zzz);
  document.body.appendChild(group);
  return group;
}

// ---- projectile art ----

const projTextures = new Map<string, Texture>();
let textureLoader: TextureLoader | null = null;

function projTexture(name: string): Texture {
  let t = projTextures.get(name);
  if (!t) {
    textureLoader ??= new TextureLoader();
    t = textureLoader.load(`${PROJ_DIR}${name}.png`);
    t.colorSpace = SRGBColorSpace;
    projTextures.set(name, t);
  }
  return t;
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

/** Sets the model's scale from the unit's current height. */
function applyScale(u: Unit): void {
  u.champ.object?.scale.setScalar(u.curH / u.champNatH);
}

/** Creates and places a unit; resolves once it is in `units`. */
export async function mountUnit(id: ChampionId, opts: MountOptions = {}): Promise<Unit> {
  const M = roster[id];
  const champ = new Champion(M);
  await champ.load(scene);
  const object = champ.object;
  if (!object || !champ.mixer) throw new Error(`champion ${id} has no model`);

  // Measured at the origin and scale 1, before anything moves it.
  const champNatH = naturalHeight(M, () => champ.headHeight(), () => champ.height());
  for (const m of modelMaterials(object)) m.transparent = true;

  const art = projectileArt(M);
  const projMat = new MeshBasicMaterial({
    map: projTexture(art.sprite),
    transparent: true,
    depthWrite: false,
  });

  const hitEl = makeHit();
  const barEl = makeBars();

  const tempo = rollTempo(M.tempo);
  champ.mixer.timeScale = (M.animSpeed ?? 1) / tempo;
  champ.mixer.update(Math.random() * 2);

  const u: Unit = {
    ...unitFields(id, M, snapshot, opts, S.idleH),
    M,
    champ,
    champNatH,
    tempo,
    projMat,
    hitEl,
    barEl,
  };

  applyScale(u);
  object.position.set(clampX(u.x), feetY(u), 0);
  object.rotation.y = M.rotationY;

  wireUnit(u);
  units.push(u);

  hud.renderRibbon();
  hud.updateHudClear();
  object.position.y = feetY(u);
  refloorUnits();

  if (!u.userPlaced) placeOnRibbon(u);

  placeHit(u);
  placeBar(u);
  updateBar(u);
  updateRegion(u);
  requestRender();
  return u;
}

export function removeUnit(u: Unit): void {
  setRegion(u.region, null);
  dragging.delete(u);
  try {
    if (u.champ.object) scene.remove(u.champ.object);
  } catch {
    // Already gone.
  }
  try {
    u.champ.dispose(scene);
  } catch {
    // Removing twice is harmless.
  }
  const i = units.indexOf(u);
  if (i >= 0) {
    writer?.remember(u);
    units.splice(i, 1);
  }
  link.releaseProjMat(u);
  u.hitEl.remove();
  u.barEl.remove();
  hud.renderRibbon();
  reportStats();
  save();
  if (units.length === 0) link.emptied();
  requestRender();
}

/** Every unit's feet again from the feet rule (the HUD line may have moved). */
export function refloorUnits(): void {
  for (const u of units) {
    const o = u.champ.object;
    if (!o) continue;
    o.position.y = feetY(u);
    placeHit(u);
  }
}

// ---- the rail ----

/** Moves the unit above its nameplate; false when it has none (always on a satellite). */
export function placeOnRibbon(u: Unit): boolean {
  if (!IS_HOME) return false;
  const x = ribbonSlotX(hud.nameplateRect(u.id));
  const o = u.champ.object;
  if (x === null || !o) return false;
  u.x = x;
  o.position.x = x;
  o.position.y = feetY(u);
  placeHit(u);
  updateRegion(u);
  requestRender();
  return true;
}

export function placeUnplacedOnRibbon(): void {
  hud.updateHudClear();
  for (const u of units) if (!u.userPlaced) placeOnRibbon(u);
}

export function recallToNameplates(): void {
  hud.updateHudClear();
  for (const u of units) if (placeOnRibbon(u)) u.userPlaced = true;
  save();
}

// ---- per frame ----

export function updateSize(u: Unit, dt: number): void {
  const box = hitBoxes.get(u);
  if (box) updateHover(u, box, S.lastCursor, S, dt);
  applyScale(u);
  placeBar(u);
  updateBar(u);
}

function unitsFrame(dt: number): void {
  for (const u of [...units]) {
    link.aiStep(u, dt);
    // The AI step may have handed the unit away.
    if (!units.includes(u)) continue;
    u.champ.update(dt);
    updateSize(u, dt);
    placeHit(u);
  }
}

// ---- mouse ----

function grab(u: Unit, e: MouseEvent): void {
  if (e.button !== 0) return;
  e.preventDefault();
  const o = u.champ.object;
  if (!o) return;
  bus.activeChampion = u.id;
  const { grabX, grabY } = grabOffsets(o.position, e.clientX, e.clientY);
  // The whole window, so the overlay keeps the mouse wherever the drag goes.
  setRegion(u.region, { x: 0, y: 0, w: view.W, h: view.H });
  attachDrag(u, grabX, grabY, false);
}

/** Runs one drag of `u` from grab to release. */
export function attachDrag(u: Unit, grabX: number, grabY: number, synthetic: boolean): void {
  dragging.add(u);
  u.hitEl.classList.add('grabbing');
  startDrag(window as DragTarget, u, grabX, grabY, synthetic, {
    modelPos: () => u.champ.object?.position ?? { x: u.x, y: feetY(u) },
    place(x, y) {
      u.champ.object?.position.set(x, y, 0);
      placeHit(u);
      requestRender();
    },
    cross: (dir) => link.cross(u, dir),
    finish(moved) {
      dragging.delete(u);
      u.hitEl.classList.remove('grabbing');
      if (travel.crossDragHost) {
        invoke('end_cross_drag').catch(() => {});
        travel.crossDragHost = false;
      }
      if (!units.includes(u)) return;
      updateRegion(u);
      if (!moved) openMenuFrom(u);
      else {
        u.userPlaced = true;
        save();
      }
      link.landed(u);
    },
  });
}

/** The hit box's mouse handlers: press to drag or click, right button, wheel. */
export function wireUnit(u: Unit): void {
  u.hitEl.addEventListener('mousedown', (e) => grab(u, e));
  u.hitEl.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    openMenuFrom(u);
  });
  u.hitEl.addEventListener(
    'wheel',
    (e) => {
      e.preventDefault();
      openRadialFrom(u);
    },
    { passive: false },
  );
}

// ---- sleep ----

/** Marks a unit asleep or awake; the AI calls this. */
export function setSleeping(u: Unit, v: boolean): void {
  setUnitSleeping(u, v);
}

// ---- the menu's requests ----

function onSetting(detail: unknown): void {
  const d = (detail ?? {}) as { key?: unknown; value?: unknown };
  applySetting(S, d.key, d.value, {
    repinHud: () => hud.repinHud(),
    placeUnplacedOnRibbon,
    applyHideShortcut: () => void applyHideShortcut(IS_HOME, S.hideHotkey, invoke),
    refreshHotkeyTip: () => hud.refreshHotkeyTip(),
    save,
  });
}

function onUnlock(detail: unknown): void {
  void unlockChampion(detail, {
    owned,
    mountUnit: (id) => mountUnit(id),
    findUnit: (id) => findUnit(id),
    placeUnplacedOnRibbon,
    startReveal: (r) => startReveal(r, (v, color) => link.burst(v as Unit, color)),
    save,
  });
}

function subscribeBus(): void {
  bus.on((type, detail) => {
    switch (type) {
      case 'setting':
        onSetting(detail);
        break;
      case 'unlock-champion':
        onUnlock(detail);
        break;
      case 'request-roster':
        emitRosterState();
        break;
      case 'switch-champion':
        if (isChampionId(detail)) bus.activeChampion = detail;
        break;
      default:
        break;
    }
  });
}

// ---- joining the scene ----

startHooks.add('save', () => {
  snapshot = readSave();
  owned.splice(0, owned.length, ...ownedAtStartup(snapshot, CHAMPION_IDS));
  Object.assign(S, readSettings(snapshot));
  writer = createSaveWriter({ snapshot, isHome: IS_HOME });
});

startHooks.add('bus', () => {
  subscribeBus();
  void applyHideShortcut(IS_HOME, S.hideHotkey, invoke);
  scheduleRestoreSettings(S, (type, d) => bus.emit(type, d));
});

startHooks.add('deploy', () => {
  if (!IS_HOME) return;
  void deployOwned({
    owned,
    mountUnit: (id) => mountUnit(id),
    reportStats,
    placeUnplacedOnRibbon,
    emitRosterState,
    afterDeploy: () => {
      if (hud.peek()) hud.applyVisibility();
    },
  });
});

startHooks.add('input', () => {
  listen('cursor', (p) => onCursorFeed(p));
  document.addEventListener('keydown', (e) => onRadialKey(e.key, units));
});

frameHooks.add('units', unitsFrame);

resizeHooks.add('units', () => {
  for (const u of units) {
    // The stored x keeps its value; only the model is held inside the new edges.
    u.champ.object?.position.set(clampX(u.x), feetY(u), 0);
    placeHit(u);
    placeBar(u);
    updateRegion(u);
  }
});

resizeHooks.add('ribbon', placeUnplacedOnRibbon);

regionHooks.add('units', () => {
  for (const u of units) updateRegion(u);
});

saveHooks.add('save', save);
