// Travel as the page wires it: the adventure note, the journey rules, and the
// host events that drive them.

import { createAdventureNote, type AdventureNote } from './note';
import { invoke, listen, type WindowRole } from '../bridge';
import type { CompanionBus } from '../companionBus';
import type { Interactivity } from '../interactivity';
import { BELL } from '../sprites';
import type { Unit, UnitsScene } from '../units/scene';
import type { View } from '../world';
import { readAway } from './away';
import { createCrossing } from './crossing';
import { createTravel, type Travel, type TravelHost } from './travelScene';

export {
  clearAwaySpot,
  leaveAway,
  leftOn,
  mergeProgress,
  restoredX,
  settleAwayAtStart,
  takeInAwayProgress,
  writeAway,
} from './away';
export type { Travel };

/** The bridge commands a journey invokes. */
const host: TravelHost = {
  crossDrag: (args) => invoke('cross_drag', args),
  sendHome: (payload) => invoke('send_home', { payload }),
  arrived: (id) => invoke('arrived', { id }),
  windowConfig: () => invoke('get_window_config'),
};

/** The drag's edge hook, for the units: it asks the host to take the champion across. */
export const crossToNeighbour = createCrossing(host.crossDrag);

export interface TravelWiring {
  doc: Document;
  role: WindowRole;
  view: View;
  units: UnitsScene;
  regions: Interactivity;
  bus: CompanionBus;
  /** Re-fits camera, bounds, units and HUD to the window, as a resize does. */
  refit(): void;
}

export function startTravel(w: TravelWiring): { travel: Travel<Unit>; note: AdventureNote } {
  const note = createAdventureNote({
    doc: w.doc,
    bell: BELL,
    size: () => ({ W: w.view.W, H: w.view.H }),
    setRegion: w.regions.setRegion,
  });
  const travel = createTravel({
    role: w.role,
    view: w.view,
    units: w.units,
    regions: w.regions,
    bus: w.bus,
    note,
    host,
    readAway: (id) => readAway(id),
    refit: w.refit,
  });
  w.bus.on((type, detail) => {
    if (type === 'world-shown') note.setHidden(!(detail as { shown: boolean }).shown);
  });
  w.units.events.on('removed', () => travel.onRemoved());
  w.units.events.on('landed', (u) => travel.onLanded(u));
  listen('depart', (p) => travel.onDepart(p));
  listen('adopt', (p) => travel.onAdopt(p));
  listen('recall', () => travel.onRecall());
  listen('incoming-home', (p) => void travel.onIncomingHome(p));
  listen('reconfigure', () => void travel.onReconfigure());
  return { travel, note };
}
