// The page of one overlay window, built in one place: `init` learns the
// window's role, creates each part and hands it what it needs, then starts
// the frame loop; `createFrame` (./frame) lists each frame's steps in order.
//
//   state      view (bounds, pixels), settings, idleness, developer switches
//   stage      three.js scene, camera, renderer
//   regions    the window's mouse-capturing rectangles, reported to the host
//   hud        ribbon, status bar, peek and hide (pills on the home window only)
//   units      champions on the rail: mount, drag, save
//   travel     journeys between monitors; the drag's crossing needs only the host
//   simScene   falling targets, projectiles and effects, drawn from the simulation
//   protocol   the menu's roster, deploy and unlock requests to the units
//   settings   the menu's settings reaching units, HUD, host and save
//   menu       the Companion Menu over the scene (ui/), on the bus

import { type ActiveChampion, trackActiveChampion } from '../activeChampion';
import { getWindowConfig, invoke, listen, setKeyboard, type WindowRole } from '../bridge';
import { holdBusEvents } from '../busInbox';
import { CLOCK_MS, createSecondClock } from './clock';
import { type BusEventName, bus } from '../companionBus';
import { createDevSwitches, type DevSwitches, readAdmin } from '../devSwitches';
import { FloatLabels } from '../sky/labels';
import { createFrame } from './frame';
import { createDevRibbon, createHud, createRunTime, type Hud } from '../hud';
import { createIdleState, type IdleState, isUserAway, onSessionIdle } from '../idle';
import { createInteractivity, sendToHost } from '../interactivity';
import { createKeyboardWants } from '../keyboard';
import { createFrameLoop } from './loop';
import { paceFor } from './pacing';
import {
  adoptStoredSettings,
  createSettings,
  decodeRelayedSetting,
  encodeRelayedSetting,
  restoreSettings,
  SETTING_RELAY_KEY,
  type SceneSettings,
} from '../settings';
import { burst, chestPos, handleBusEvent } from '../sim';
import { createSimScene, type SimScene } from '../sky/scene';
import { type Band, NO_BAND, Stage, webGLMaker } from '../stage';
import { applyStepAside, createPause, pausable } from './stepAside';
import { CHAMPION_IDS } from '../champions/roster';
import {
  clearAwaySpot,
  leaveAway,
  leftOn,
  mergeProgress,
  restoredX,
  settleAwayAtStart,
  startTravel,
  takeInAwayProgress,
  crossToNeighbour,
  writeAway,
} from '../travel';
import { onCursorFeed } from '../units/cursor';
import { isTyping } from '../units/input';
import { ownedAtStartup, readSave, readSettings, SAVE_KEY, type SaveBlob, savedMana, savedScore } from '../units/save';
import { storedElement } from '../ui/accountSave';
import { mountMenu } from '../ui/main';
import { createUnitsProtocol } from '../units/protocol';
import { createUnitsScene, type Unit, type UnitsScene } from '../units/scene';
import { createWindowReset, isResetSignal } from '../windowReset';
import { View } from '../world';

/** Room around the champions when only they are drawn, in px; the band's edges snap to this. */
const BAND_STEP = 64;

// Snapped outward, so a champion that shifts a little keeps the same canvas.
function bandAround(box: Band): Band {
  const down = (v: number): number => Math.floor(v / BAND_STEP) * BAND_STEP;
  const up = (v: number): number => Math.ceil(v / BAND_STEP) * BAND_STEP;
  return { top: down(box.top - BAND_STEP), left: down(box.left - BAND_STEP), right: up(box.right + BAND_STEP) };
}

export interface Game {
  role: WindowRole;
  view: View;
  settings: SceneSettings;
  activeChampion: ActiveChampion;
  idle: IdleState;
  dev: DevSwitches;
  stage: Stage;
  hud: Hud<Unit>;
  units: UnitsScene;
  simScene: SimScene;
  /** One frame: the world's steps, then (when `draw`) the draw. */
  frame(dt: number, draw?: boolean): void;
  /** A writer that must stop for good once a developer reset is confirmed. */
  onDevReset(stop: () => void): void;
}

export interface GameOptions {
  /** Runs once every part is built, before anything starts (test pages add probes here). */
  configure?(game: Game): void;
}

const windowSize = (): [number, number] => [window.innerWidth, window.innerHeight];

/** Runs `fn`, logging instead of throwing, so one failing writer can't stop the others. */
function isolated(what: string, fn: () => void): void {
  try {
    fn();
  } catch (err) {
    console.warn(`${what} failed`, err);
  }
}

/** A storage event of the page's local storage (not its session storage). */
function isLocal(e: StorageEvent): boolean {
  try {
    return e.storageArea === null || e.storageArea === window.localStorage;
  } catch {
    return false;
  }
}

function relaySetting(detail: unknown): void {
  try {
    localStorage.setItem(SETTING_RELAY_KEY, encodeRelayedSetting(detail));
  } catch {
    // The change still shows here; the home window keeps its own value.
  }
}

/** A satellite at start: the champions left standing on it come back where they stood. */
async function restoreLeftHere(units: UnitsScene, role: WindowRole, view: View, snapshot: SaveBlob): Promise<void> {
  const left = leftOn(role.label, ownedAtStartup(snapshot, CHAMPION_IDS));
  if (left.length === 0) return;
  for (const { id, rec } of left) {
    const base = { score: savedScore(snapshot, id), mana: savedMana(snapshot, id) };
    const { score, mana } = mergeProgress(base, rec);
    try {
      await units.mountUnit(id, {
        x: restoredX(rec.at.x, view.B.halfW, role.neighbors),
        liftFrac: rec.at.liftFrac,
        score,
        mana,
      });
    } catch (err) {
      console.warn('restore failed', id, err);
    }
  }
  units.reportStats();
}

export async function init(opts: GameOptions = {}): Promise<Game> {
  // From the first moment: a right click must not show the native menu, and
  // what the menu asks on the bus while the role is on its way is kept.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  const activeChampion = trackActiveChampion(bus);
  const inbox = holdBusEvents(bus);

  const role = await getWindowConfig();
  // Static placeholders: each unit makes its own hit box and the HUD builds the ribbon.
  document.getElementById('hit')?.remove();
  document.getElementById('ribbon')?.remove();

  // State, as named records the parts share.
  const [W, H] = windowSize();
  const view = new View(W, H);
  const snapshot = readSave();
  const ownedNow = ownedAtStartup(snapshot, CHAMPION_IDS);
  // Kills earned on satellites count from the first deploy on.
  if (role.isHome) takeInAwayProgress(snapshot, ownedNow);
  // Champions left on a satellite that is here again stay there; the rest come home.
  const away = role.isHome ? settleAwayAtStart(snapshot, ownedNow, role.satellites ?? []) : undefined;
  const settings = readSettings(snapshot);
  const idle = createIdleState(role.userIdle ?? null);
  const dev = createDevSwitches(readAdmin());

  const stage = new Stage();
  const stageEl = document.getElementById('stage');
  stage.createRenderer(stageEl ?? document.body, W, H, window.devicePixelRatio, webGLMaker(role.softwareGL));
  stage.fit(W, H, window.devicePixelRatio);

  const regions = createInteractivity(sendToHost);
  const team: Unit[] = [];
  const floatLabels = new FloatLabels(document);

  // Every window reads the run record (for peek); only the home window writes it.
  const run = createRunTime({ isHome: role.isHome });
  const hud = createHud<Unit>({
    doc: document,
    isHome: role.isHome,
    bus,
    activeChampion: activeChampion.get,
    units: () => team,
    run,
    settings,
    view,
    setRegion: regions.setRegion,
    invokeRecall: () => invoke('recall'),
    setStageVisible: (shown) => {
      if (stageEl) stageEl.style.display = shown ? '' : 'none';
      stage.requestRender();
    },
    clearFloatingLabels: () => floatLabels.clear(),
  });

  const units = createUnitsScene({
    doc: document,
    win: window,
    list: team,
    role,
    view,
    stage,
    settings,
    idle,
    bus,
    activeChampion: activeChampion.get,
    chosenElement: (id) => storedElement(id),
    regions,
    hud,
    snapshot,
    owned: ownedNow,
    endCrossDrag: () => void invoke('end_cross_drag').catch(() => {}),
    cross: crossToNeighbour,
    saveAway: (list) => writeAway(list, undefined, role.label),
    leftAway: (u) => leaveAway(u, role.label),
  });
  // A champion standing here is no satellite's to restore.
  if (role.isHome) units.events.on('mounted', (u) => clearAwaySpot(u.id));
  // The window's size again: camera, bounds, the units' spots, the HUD's pinning.
  const refit = (): void => {
    const [w, h] = windowSize();
    view.setSize(w, h);
    stage.fit(w, h, window.devicePixelRatio);
    units.resize();
    hud.applyRibbonStyle();
    units.placeUnplacedOnRibbon();
  };
  // Journeys between monitors: arrivals, the recall, the note, new neighbours.
  const journeys = startTravel({ doc: document, role, view, units, regions, bus, refit });

  const simScene = createSimScene({
    units: team,
    layer: stageEl ?? document.body,
    doc: document,
    view,
    dev,
    idle,
    bus,
    activeChampion: activeChampion.get,
    setSleeping: (u, v) => units.setSleeping(u as Unit, v),
    updateBar: (u) => units.updateBar(u as Unit),
    save: units.save,
    updateNameplates: hud.updateNameplates,
    worldShown: hud.worldShown,
    floatLabels,
  });

  // The menu's roster, deploy and unlock requests.
  const protocol = createUnitsProtocol({
    isHome: role.isHome,
    bus,
    activeChampion: activeChampion.get,
    owned: ownedNow,
    awayAtStart: away?.staying,
    scene: units,
    hud,
    burst: (u, color) => burst(simScene.sim, chestPos(u), color),
  });

  const settingsPart = createSettings({
    settings,
    bus,
    isHome: role.isHome,
    invoke: (cmd, args) => invoke(cmd, args),
    repinHud: () => hud.applyRibbonStyle(),
    placeUnplacedOnRibbon: units.placeUnplacedOnRibbon,
    refreshHotkeyTip: () => hud.updateHotkeyTip(),
    save: units.save,
  });

  // How the parts hear each other.
  hud.events.on('recall', () => units.recallToNameplates());
  hud.events.on('clearance', () => units.refloor());
  hud.events.on('shown', () => units.placeUnplacedOnRibbon());

  const resetWriters: (() => void)[] = [units.stopSaving, () => run.stop()];
  // A reset made in another window: stop, drop the champions, reload.
  const resetHere = createWindowReset({
    stopWriters: () => {
      for (const stop of resetWriters) isolated('reset: stopping a writer', stop);
    },
    dropChampions: () => units.dropAll(),
  });
  if (role.isHome && dev.isAdmin) {
    createDevRibbon({
      doc: document,
      dev,
      hud,
      bus,
      spawnAdTarget: (x, y) => void simScene.spawnAd(x, y),
      stopWrites: () => {
        for (const stop of resetWriters) isolated('reset: stopping a writer', stop);
      },
    });
  }

  const frame = createFrame({
    idle,
    sim: simScene.sim,
    mirror: simScene.mirror,
    units,
    hudOrder: () => {
      // The nameplates moved under the champions that follow them: seat those again,
      // or two that swapped places stand piled on one nameplate.
      if (hud.maybeReorderRibbon()) units.placeUnplacedOnRibbon();
      hud.updateRibbonHighlight();
    },
    render: () => {
      // The canvas holds only the champions: it covers the box around them,
      // the whole window while one is dragged, a pixel when none is here.
      const moving = units.moving();
      const box = moving ? null : units.standingBox();
      stage.setBand(moving ? null : box ? bandAround(box) : NO_BAND);
      journeys.note.tick();
      stage.render();
    },
  });

  const game: Game = {
    role,
    view,
    settings,
    activeChampion,
    idle,
    dev,
    stage,
    hud,
    units,
    simScene,
    frame,
    onDevReset: (stop) => void resetWriters.push(stop),
  };
  opts.configure?.(game);

  // Start: the clock, the HUD's first pinning, the bus, the deploy, the frame loop, the window and host events.
  const clock = createSecondClock({
    setInterval: (fn, ms) => setInterval(fn, ms),
    failed: (err) => console.warn('a once-a-second chore failed', err),
  });
  if (role.isHome) {
    hud.start({
      setInterval: (fn, ms) => (ms === CLOCK_MS ? clock.every(fn) : setInterval(fn, ms)),
      addEventListener: (type, fn) => window.addEventListener(type, fn),
    });
    // The faces arrive after the first pinning and change the pills' sizes:
    // pin again and seat the automatic champions on the moved nameplates.
    document.fonts?.addEventListener('loadingdone', () => {
      hud.applyRibbonStyle();
      units.placeUnplacedOnRibbon();
    });
  } else {
    // No pills here: the clearance line sits on the rail, and a stored peek
    // applies at once, since a satellite has no deployment to wait for.
    hud.applyRibbonStyle();
    if (hud.peek) hud.applyVisibility();
  }

  const onBusEvent = (type: BusEventName, detail: unknown): void => {
    // The home window saves settings; a satellite hands its menu's changes over.
    if (type === 'setting' && settingsPart.onSetting(detail) && !role.isHome) relaySetting(detail);
    protocol.onBusEvent(type, detail);
    handleBusEvent(simScene.sim, type, detail);
  };
  bus.on(onBusEvent);
  inbox.release(onBusEvent);

  // The keyboard stays with the user's window unless something here needs keys.
  const keys = createKeyboardWants(setKeyboard);
  document.addEventListener('focusin', (e) => keys.want('text', isTyping(e.target)));
  document.addEventListener('focusout', () => keys.want('text', false));
  // Back into the overlay after a click elsewhere, with the menu still open.
  window.addEventListener('pointerdown', () => document.hasFocus() || keys.reassert(), { capture: true });
  const pointerWatchers = new Set<(p: { x: number; y: number }) => void>();

  // The menu layer over the scene: it hears the start-up reports from here on.
  const uiEl = document.getElementById('ui');
  if (uiEl) {
    mountMenu({
      el: uiEl,
      bus,
      isHome: role.isHome,
      activeChampion: activeChampion.get,
      settings: () => settings,
      ribbonRect: hud.ribbonRect,
      setRegion: regions.setRegion,
      setRegionFromEl: regions.setRegionFromEl,
      listenHost: (event, fn) => listen(event, () => fn()),
      wantKeys: keys.want,
      onPointer: (fn) => {
        pointerWatchers.add(fn);
        return () => pointerWatchers.delete(fn);
      },
      onDevReset: game.onDevReset,
      reload: resetHere,
      hotkeyReach: role.hotkey ?? 'grab',
      openAtStart: role.isHome && role.openMenu === true,
    });
  }
  settingsPart.start();

  void protocol.deploy().then(async () => {
    if (!away?.returning.length) return;
    // Their satellite is gone: they come home as the bell brings them, every
    // champion onto its nameplate (once the faces have sized the nameplates).
    await document.fonts?.ready;
    units.recallToNameplates();
  });
  if (!role.isHome) void restoreLeftHere(units, role, view, snapshot);

  // Other windows' writes: a reset, the home's saved settings, a satellite's setting.
  window.addEventListener('storage', (e) => {
    if (!isLocal(e)) return;
    if (isResetSignal(e.key, e.newValue)) {
      resetHere();
    } else if (e.key === SAVE_KEY && !role.isHome) {
      const stored = readSettings(readSave({ getItem: () => e.newValue, setItem: () => {} }));
      const changed = adoptStoredSettings(settings, stored, {
        repinHud: () => hud.applyRibbonStyle(),
        placeUnplacedOnRibbon: units.placeUnplacedOnRibbon,
        refreshHotkeyTip: () => hud.updateHotkeyTip(),
      });
      for (const r of changed) bus.emit('restore-setting', r);
      if (changed.length) stage.requestRender();
    } else if (e.key === SETTING_RELAY_KEY && role.isHome) {
      const d = decodeRelayedSetting(e.newValue);
      if (d && settingsPart.onSetting(d)) {
        for (const r of restoreSettings(settings)) if (r.key === d.key) bus.emit('restore-setting', r);
      }
    }
  });

  const pause = createPause();
  pause.paused = role.paused === true;
  const loop = createFrameLoop(
    pausable(
      {
        frame,
        pace: () =>
          paceFor({
            shown: hud.worldShown(),
            units: team.length,
            inFlight: simScene.inFlight(),
            allAsleep: units.allAsleep(),
            moving: stage.renderPending || units.moving() || journeys.note.nudging(),
          }),
        requestFrame: (cb) => requestAnimationFrame(cb),
        setTimer: (cb, ms) => setTimeout(cb, ms),
        clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
        now: () => performance.now(),
        clock,
      },
      pause,
    ),
  );
  // Whatever asks for a draw gets the next display frame, not the next paced one.
  stage.events.on('request', () => loop.wake());
  loop.start();

  window.addEventListener('resize', refit);
  clock.every(units.refreshRegions);
  window.addEventListener('beforeunload', () => isolated('save', units.save));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') isolated('save', units.save);
  });

  listen('cursor', (p) => {
    const wasAway = isUserAway(idle);
    if (onCursorFeed(p, idle, role.label)) for (const fn of pointerWatchers) fn(idle.lastCursor);
    // The user is back: the champions wake now, not at the sleeping pace.
    if (wasAway && !isUserAway(idle)) loop.wake();
  });
  listen('user-idle', (p) => {
    const wasAway = isUserAway(idle);
    if (onSessionIdle(p, idle) && wasAway && !isUserAway(idle)) loop.wake();
  });
  listen('toggle-peek', () => hud.togglePeek());
  listen('step-aside', (p) => {
    if (applyStepAside(pause, p) && !pause.paused) loop.wake();
  });
  listen('ui-toggle-avatar', () => hud.setHidden(!hud.hidden));
  document.addEventListener('keydown', (e) => units.onKey(e));

  return game;
}
