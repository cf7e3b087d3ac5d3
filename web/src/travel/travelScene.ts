// The scene's half of a champion's journey between monitors: the crossing out
// of a drag, the removal on `depart`, the arrival on `adopt` that carries the
// drag on under the held button, the recall and the return home, and the
// neighbour refresh. The host only relays; every rule is here.

import { readRole, type Rect, type TravelState, type WindowRole } from '../bridge';
import type { ChampionId } from '../companionBus';
import { isRecord } from '../storage';
import type { CrossDir } from '../units/drag';
import type { MountOptions } from '../units/record';
import type { Anchor, AnchorBox } from './note';
import { type AwayRecord, mergeProgress } from './away';
import { type CrossDrag, createCrossing, pageTimers, type Timers } from './crossing';
import { type ArrivingState, dragState, entrySlot, readTravelState, type TravellingUnit } from './state';

/** What travel needs of a unit. */
export interface TravelUnit extends TravellingUnit {
  id: ChampionId;
  userPlaced: boolean;
  region: string;
  hitEl: { getBoundingClientRect(): AnchorBox };
}

/** What travel needs of the window's units. */
export interface TravelUnits<U extends TravelUnit> {
  readonly list: readonly U[];
  findUnit(id: string): U | undefined;
  mountUnit(id: ChampionId, opts: MountOptions & { farCost?: number }): Promise<U>;
  removeUnit(u: U): void;
  attachDrag(u: U, grabX: number, grabY: number, synthetic: boolean): void;
  recallToNameplates(): void;
  /** A drag that came through a seam is being finished here. */
  hostCrossDrag(): void;
  /** Ends such a crossing as a release would. */
  endHostedCrossing(): void;
  /** Moves champions standing at an edge that now has a neighbour back inside it. */
  clearSeams(): void;
}

/** The bridge commands travel invokes. */
export interface TravelHost {
  crossDrag: CrossDrag;
  sendHome(payload: TravelState): Promise<unknown>;
  /** The champion the host handed here is mounted; until it hears so, the host keeps it safe. */
  arrived(id: ChampionId): Promise<unknown>;
  windowConfig(): Promise<unknown>;
}

export interface TravelDeps<U extends TravelUnit> {
  /** This window's role; its neighbours are replaced in place on `reconfigure`. */
  role: WindowRole;
  view: { readonly B: { halfW: number }; readonly W: number; readonly H: number };
  units: TravelUnits<U>;
  regions: { setRegion(id: string, rect: Rect | null): void };
  bus: { emit(type: 'switch-champion', id: ChampionId): void };
  note: { arrived(anchor: Anchor): void; landed(anchor: Anchor): void; emptied(): void };
  host: TravelHost;
  /** What the champion earned on a satellite (home window). */
  readAway(id: string): AwayRecord | null;
  /** Re-fits camera, bounds, units and HUD, as a resize does. */
  refit(): void;
  warn?: (...args: unknown[]) => void;
  timers?: Timers;
}

/** A recall waits this long for the host to take a champion; then the champion counts as still here. */
export const SEND_HOME_TIMEOUT_MS = 3000;

export type Travel<U extends TravelUnit = TravelUnit> = ReturnType<typeof createTravel<U>>;

export function createTravel<U extends TravelUnit>(d: TravelDeps<U>) {
  const { role, units } = d;
  const warn = d.warn ?? console.warn;
  const timers = d.timers ?? pageTimers;
  // Arrivals still mounting, the newest of each champion: an older one still
  // loading gives way to it, and one that is missing here was called off.
  const mounting = new Map<string, { seq: number; state: ArrivingState }>();
  let arrivals = 0;
  // Champions on their way home from here, by the attempt that sends them.
  const sending = new Map<U, object>();
  // Returning champions whose model is loading on the home window.
  const returning = new Set<string>();

  /** Progress an arriving champion brings, raised to what it earned on a satellite (home only). */
  function progressOf(s: ArrivingState): { score: number; mana?: number } {
    const carried = { score: s.score, mana: s.mana };
    return role.isHome ? mergeProgress(carried, d.readAway(s.id)) : carried;
  }

  function checked(what: string, v: unknown): ArrivingState | null {
    const r = readTravelState(v);
    if ('error' in r) {
      warn(`${what} ignored: ${r.error}`);
      return null;
    }
    return r.state;
  }

  /** The drag's edge hook: hands the champion to the neighbour on `dir`. */
  const cross: (u: U, dir: CrossDir) => Promise<boolean> = createCrossing(d.host.crossDrag, { warn, timers: d.timers });

  function onDepart(p: unknown): void {
    if (!isRecord(p) || typeof p.id !== 'string') return;
    // One still mounting is called off: it must not turn up after leaving.
    mounting.delete(p.id);
    const u = units.findUnit(p.id);
    if (!u) return;
    // Its slot here was the edge it crossed at: when it comes back by a restart
    // it takes its nameplate instead.
    u.userPlaced = false;
    units.removeUnit(u);
  }

  const anchorOf =
    (u: U): Anchor =>
    () =>
      units.list.includes(u) ? u.hitEl.getBoundingClientRect() : null;

  async function spawnIncoming(s: ArrivingState, edge: unknown, entryFracY: unknown): Promise<void> {
    units.hostCrossDrag();
    const seq = ++arrivals;
    const before = units.findUnit(s.id);
    if (before) units.removeUnit(before);
    const { x, liftFrac } = entrySlot(edge, entryFracY, d.view.B.halfW);
    const { score, mana } = progressOf(s);
    mounting.set(s.id, { seq, state: { ...s, score, ...(mana === undefined ? {} : { mana }) } });
    let u: U;
    try {
      u = await units.mountUnit(s.id, { x, liftFrac, score, mana, element: s.element, farCost: s.farCost });
    } catch (err) {
      // Not mounting any more: a recall or a return home must not wait on it.
      if (mounting.get(s.id)?.seq === seq) mounting.delete(s.id);
      throw err;
    }
    const current = mounting.get(s.id);
    if (current?.seq !== seq) {
      // A newer arrival of the same champion has taken over (one unit only),
      // or this one was sent home or away while it loaded.
      if (units.list.includes(u)) units.removeUnit(u);
      if (!current) units.endHostedCrossing();
      return;
    }
    mounting.delete(s.id);
    for (const other of [...units.list]) if (other.id === s.id && other !== u) units.removeUnit(other);
    if (units.findUnit(s.id) !== u) {
      // Removed while its model loaded.
      units.endHostedCrossing();
      return;
    }
    d.host.arrived(u.id).catch((err: unknown) => warn('arrived failed', err));
    if (!role.isHome) d.note.arrived(anchorOf(u));
    d.bus.emit('switch-champion', u.id);
    // The whole window, so the overlay keeps the mouse for the continued drag.
    d.regions.setRegion(u.region, { x: 0, y: 0, w: d.view.W, h: d.view.H });
    units.attachDrag(u, 0, 0, true);
  }

  function onAdopt(p: unknown): void {
    if (!isRecord(p)) return;
    if (p.target !== undefined && p.target !== null && p.target !== role.label) return;
    if (p.state === undefined || p.state === null) return;
    const s = checked('adopt', p.state);
    if (!s) {
      // Nothing will carry this drag on here: the host must stop holding the mouse for it.
      units.endHostedCrossing();
      return;
    }
    spawnIncoming(s, p.edge, p.entryFracY).catch((err: unknown) => {
      warn('adopt failed', err);
      units.endHostedCrossing();
    });
  }

  /**
   * Asks the host to take the unit home; it leaves once the host has. An
   * answer that never comes leaves it here as it was, for the next recall.
   */
  function sendUnitHome(u: U): void {
    const attempt = {};
    sending.set(u, attempt);
    const current = (): boolean => sending.get(u) === attempt;
    let answered = false;
    const timer = timers.setTimeout(() => {
      if (answered || !current()) return;
      sending.delete(u);
      warn('send_home failed', new Error(`no answer within ${SEND_HOME_TIMEOUT_MS} ms`));
    }, SEND_HOME_TIMEOUT_MS);
    d.host.sendHome(dragState(u)).then(
      () => {
        answered = true;
        timers.clearTimeout(timer);
        if (current()) sending.delete(u);
        // Even a late answer: the home window has it now, so it can't stay here too.
        if (units.list.includes(u)) units.removeUnit(u);
      },
      (err: unknown) => {
        answered = true;
        timers.clearTimeout(timer);
        if (!current()) return;
        // Still standing where it was: nothing is lost, the bell can try again.
        sending.delete(u);
        warn('send_home failed', err);
      },
    );
  }

  /** A satellite sends every champion home, those still mounting included. */
  function onRecall(): void {
    if (role.isHome) return;
    for (const u of [...units.list]) if (!sending.has(u)) sendUnitHome(u);
    for (const [id, { state }] of [...mounting]) {
      // Called off: the mount, when it finishes, drops the unit.
      mounting.delete(id);
      d.host.sendHome(state).catch((err: unknown) => warn('send_home failed', err));
    }
  }

  async function onIncomingHome(p: unknown): Promise<void> {
    if (!role.isHome || !isRecord(p) || p.state === undefined || p.state === null) return;
    const s = checked('incoming-home', p.state);
    // An arrival of it mounting here already brings it home.
    if (!s || returning.has(s.id) || mounting.has(s.id)) return;
    if (!units.findUnit(s.id)) {
      returning.add(s.id);
      const { score, mana } = progressOf(s);
      try {
        await units.mountUnit(s.id, { score, mana, element: s.element, liftFrac: s.liftFrac, farCost: s.farCost });
      } catch (err) {
        warn('incoming-home failed', err);
        return;
      } finally {
        returning.delete(s.id);
      }
    }
    // Saves, with the returning champion's kills.
    units.recallToNameplates();
  }

  async function onReconfigure(): Promise<void> {
    try {
      const answer = await d.host.windowConfig();
      if (isRecord(answer) && isRecord(answer.neighbors)) {
        const { neighbors } = readRole(answer);
        role.neighbors.left = neighbors.left;
        role.neighbors.right = neighbors.right;
      }
    } catch (err) {
      warn('reconfigure failed', err);
    }
    d.refit();
    // A champion left at an edge before a neighbour appeared there would cross
    // at the first move of a click: it steps in first.
    units.clearSeams();
  }

  return {
    cross,
    onDepart,
    onAdopt,
    onRecall,
    onIncomingHome,
    onReconfigure,
    /** A unit left this window: the note's visit ends with the last one. */
    onRemoved(): void {
      if (units.list.length === 0) d.note.emptied();
    },
    /** A unit was put down: a waiting note moves beside it. */
    onLanded(u: U): void {
      d.note.landed(anchorOf(u));
    },
  };
}
