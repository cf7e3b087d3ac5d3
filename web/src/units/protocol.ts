// The units' half of the conversation with the menu: who is owned, the
// start-up deploy of the owned team, unlocks with their reveal, and the roster
// report the menu asks for. The mounting itself is ./scene's.

import type { ChampionId, CompanionBus } from '../companionBus';
import { deployOwned } from './deploy';
import type { Unit } from './record';
import { emitRosterState as emitRoster, startReveal, unlockChampion } from './unlock';

/** What the protocol needs of the scene that mounts the units. */
export interface ProtocolScene {
  mountUnit(id: ChampionId): Promise<Unit>;
  findUnit(id: string): Unit | undefined;
  placeUnplacedOnRibbon(): void;
  reportStats(): void;
  save(): void;
}

export interface ProtocolDeps {
  isHome: boolean;
  bus: CompanionBus;
  /** The active champion, as its owner has it. */
  activeChampion(): ChampionId;
  /** The owned champions, in roster order, then in unlock order; appended to here only. */
  owned: ChampionId[];
  /** Owned champions the home window leaves to the satellites they stand on. */
  awayAtStart?: ReadonlySet<string>;
  scene: ProtocolScene;
  /** Visibility: a stored peek or hide applies to what the deploy brought. */
  hud: { readonly hidden: boolean; readonly peek: boolean; applyVisibility(): void };
  /** A burst of sparkle at the unit's chest (the unlock reveal). */
  burst(u: Unit, color: number): void;
}

export type UnitsProtocol = ReturnType<typeof createUnitsProtocol>;

export function createUnitsProtocol(d: ProtocolDeps) {
  const { bus, owned, scene } = d;
  /** Paid for during a summon's drumroll, not yet on the rail. */
  const held = new Set<ChampionId>();
  // Known once the home window's deploy has ended (a satellite knows at once);
  // a request before then is answered when it has.
  let rosterKnown = !d.isHome;
  let rosterAsked = false;

  function emitRosterState(): void {
    emitRoster(owned, bus, d.activeChampion());
  }

  function onRosterRequest(): void {
    if (rosterKnown) emitRosterState();
    else rosterAsked = true;
  }

  function onUnlock(detail: unknown): void {
    void unlockChampion(detail, {
      owned,
      held,
      mountUnit: (id) => scene.mountUnit(id),
      findUnit: (id) => scene.findUnit(id),
      placeUnplacedOnRibbon: scene.placeUnplacedOnRibbon,
      startReveal: (r) => startReveal(r, (v, color) => d.burst(v as Unit, color)),
      save: scene.save,
      bus,
    });
  }

  /** The bus events the units answer. */
  function onBusEvent(type: string, detail: unknown): void {
    switch (type) {
      case 'unlock-champion':
        onUnlock(detail);
        break;
      case 'request-roster':
        onRosterRequest();
        break;
      default:
        break;
    }
  }

  /** Home window: mounts the owned champions; the roster is known once it ends, however it ends. */
  async function deploy(): Promise<boolean> {
    if (!d.isHome) return false;
    const away = d.awayAtStart;
    const ok = await deployOwned({
      owned: away ? owned.filter((id) => !away.has(id)) : owned,
      mountUnit: (id) => scene.mountUnit(id),
      reportStats: scene.reportStats,
      placeUnplacedOnRibbon: scene.placeUnplacedOnRibbon,
      emitRosterState,
    });
    rosterKnown = true;
    // A completed deploy has reported the roster already.
    if (rosterAsked && !ok) emitRosterState();
    rosterAsked = false;
    // The same whatever the deploy did: a stored peek hides what did arrive.
    if (d.hud.peek || d.hud.hidden) d.hud.applyVisibility();
    return ok;
  }

  return { owned: owned as readonly ChampionId[], emitRosterState, onBusEvent, deploy };
}
