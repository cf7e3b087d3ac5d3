// The scene's half of a champion's journey between monitors: the crossing out
// of a drag, the removal on `depart`, the arrival on `adopt` that carries the
// drag on under the held button, the recall and the return home, and the
// neighbour refresh. The host only relays; every rule is here.

import { readRole, type Rect, type TravelState, type WindowRole } from '../bridge';
import type { ChampionId } from '../companionBus';
import type { CrossDir } from '../units/drag';
import type { MountOptions } from '../units/record';
import { LIFT_MAX } from '../world';
import type { AnchorBox } from '../adventureNote';
import { type AwayRecord, mergeProgress } from './away';
import { askToCross, type Timers } from './crossing';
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
}

/** The bridge commands travel invokes. */
export interface TravelHost {
  crossDrag(args: { dir: CrossDir; payload: TravelState; entryFracY: number }): Promise<unknown>;
  sendHome(payload: TravelState): Promise<unknown>;
  windowConfig(): Promise<unknown>;
}

export interface TravelDeps<U extends TravelUnit> {
  /** This window's role; its neighbours are replaced in place on `reconfigure`. */
  role: WindowRole;
  view: { readonly B: { halfW: number }; readonly W: number; readonly H: number };
  units: TravelUnits<U>;
  regions: { setRegion(id: string, rect: Rect | null): void };
  bus: { activeChampion: ChampionId };
  note: { arrived(anchor: AnchorBox): void; landed(anchor: AnchorBox): void; emptied(): void };
  host: TravelHost;
  /** What the champion earned on a satellite (home window). */
  readAway(id: string): AwayRecord | null;
  /** Re-fits camera, bounds, units and HUD, as a resize does. */
  refit(): void;
  warn?: (...args: unknown[]) => void;
  timers?: Timers;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

export type Travel<U extends TravelUnit = TravelUnit> = ReturnType<typeof createTravel<U>>;

export function createTravel<U extends TravelUnit>(d: TravelDeps<U>) {
  const { role, units } = d;
  const warn = d.warn ?? console.warn;
  // The newest arrival of each champion: an older one still loading gives way to it.
  const latestArrival = new Map<string, number>();
  let arrivals = 0;
  // Champions on their way home from here, waiting for the host to take them.
  const sending = new Set<U>();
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
  function cross(u: U, dir: CrossDir): Promise<boolean> {
    const payload = dragState(u);
    const entryFracY = u.liftFrac / LIFT_MAX;
    return askToCross(() => d.host.crossDrag({ dir, payload, entryFracY }), { warn, timers: d.timers });
  }

  function onDepart(p: unknown): void {
    if (!isRecord(p) || typeof p.id !== 'string') return;
    const u = units.findUnit(p.id);
    if (!u) return;
    // Its slot here was the edge it crossed at: when it comes back by a restart
    // it takes its nameplate instead.
    u.userPlaced = false;
    units.removeUnit(u);
  }

  async function spawnIncoming(s: ArrivingState, edge: unknown, entryFracY: unknown): Promise<void> {
    units.hostCrossDrag();
    const seq = ++arrivals;
    latestArrival.set(s.id, seq);
    const before = units.findUnit(s.id);
    if (before) units.removeUnit(before);
    const { x, liftFrac } = entrySlot(edge, entryFracY, d.view.B.halfW);
    const { score, mana } = progressOf(s);
    const u = await units.mountUnit(s.id, { x, liftFrac, score, mana, element: s.element, farCost: s.farCost });
    if (latestArrival.get(s.id) !== seq) {
      // A newer arrival of the same champion has taken over: one unit only.
      if (units.list.includes(u)) units.removeUnit(u);
      return;
    }
    latestArrival.delete(s.id);
    for (const other of [...units.list]) if (other.id === s.id && other !== u) units.removeUnit(other);
    if (units.findUnit(s.id) !== u) {
      // Removed while its model loaded.
      units.endHostedCrossing();
      return;
    }
    if (!role.isHome) d.note.arrived(u.hitEl.getBoundingClientRect());
    d.bus.activeChampion = u.id;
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

  /** A satellite sends every champion home; each leaves once the host has taken it. */
  function onRecall(): void {
    if (role.isHome) return;
    for (const u of [...units.list]) {
      if (sending.has(u)) continue;
      sending.add(u);
      d.host.sendHome(dragState(u)).then(
        () => {
          sending.delete(u);
          if (units.list.includes(u)) units.removeUnit(u);
        },
        (err: unknown) => {
          // Still standing where it was: nothing is lost, the bell can try again.
          sending.delete(u);
          warn('send_home failed', err);
        },
      );
    }
  }

  async function onIncomingHome(p: unknown): Promise<void> {
    if (!role.isHome || !isRecord(p) || p.state === undefined || p.state === null) return;
    const s = checked('incoming-home', p.state);
    if (!s || returning.has(s.id)) return;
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
      d.note.landed(u.hitEl.getBoundingClientRect());
    },
  };
}
