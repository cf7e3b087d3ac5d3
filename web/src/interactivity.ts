// The page's one region set and its reporting to the host. Every interactive
// thing in the page registers here; nothing else calls `update_hit_regions`.

import { invoke, type Rect } from './bridge';
import { RegionSet, type RectLike } from './regions';

export interface Interactivity {
  readonly regions: RegionSet;
  setRegion(id: string, rect: RectLike | null | undefined): void;
  setRegionFromEl(id: string, el: Element | null | undefined): void;
}

/**
 * Batches every change made within one task into one report of the whole set,
 * sent right after the task (a microtask), before the page handles anything else.
 */
export function createInteractivity(report: (regions: Rect[]) => void): Interactivity {
  const regions = new RegionSet();
  let scheduled = false;

  function flush(): void {
    scheduled = false;
    report(regions.list());
  }

  function setRegion(id: string, rect: RectLike | null | undefined): void {
    regions.set(id, rect);
    if (!scheduled) {
      scheduled = true;
      queueMicrotask(flush);
    }
  }

  function setRegionFromEl(id: string, el: Element | null | undefined): void {
    // Attachment and area only: offsetParent is null for fixed elements such as
    // the menu panel and would wrongly clear them.
    if (!el || !el.isConnected) {
      setRegion(id, null);
      return;
    }
    const b = el.getBoundingClientRect();
    setRegion(id, { x: b.left, y: b.top, w: b.width, h: b.height });
  }

  return { regions, setRegion, setRegionFromEl };
}

/** Sends the whole set to the host as this window's hit regions. */
export function sendToHost(list: Rect[]): void {
  // Not retried: the next change sends the full set again.
  invoke('update_hit_regions', { regions: list }).catch(() => {});
}
