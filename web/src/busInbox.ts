// Bus events that arrive before the scene can answer them (the menu asks for
// the roster while the window's role is still on its way) are kept, in order,
// and handed over once the scene has subscribed.

import type { BusEventName, BusEvents, CompanionBus } from './companionBus';

export type BusHandler = (type: BusEventName, detail: unknown) => void;

export interface BusInbox {
  /** Stops collecting and hands every kept event to `handler`, oldest first. */
  release(handler: BusHandler): void;
}

export function holdBusEvents(bus: Pick<CompanionBus, 'on'>): BusInbox {
  const kept: [BusEventName, unknown][] = [];
  const off = bus.on(<K extends BusEventName>(type: K, detail: BusEvents[K]) => void kept.push([type, detail]));
  return {
    release(handler) {
      off();
      for (const [type, detail] of kept.splice(0)) handler(type, detail);
    },
  };
}
