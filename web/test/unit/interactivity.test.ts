import { describe, expect, it } from 'vitest';
import type { Rect } from '../../src/bridge';
import { createInteractivity } from '../../src/interactivity';

function setup() {
  const reports: Rect[][] = [];
  const ia = createInteractivity((list) => reports.push(list));
  return { ia, reports };
}

// Resolves after the current task's microtasks, i.e. once the report has gone out.
const afterTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// Just enough of an element for setRegionFromEl.
function fakeEl(box: { left: number; top: number; width: number; height: number }, connected = true) {
  return { isConnected: connected, offsetParent: null, getBoundingClientRect: () => box } as unknown as Element;
}

describe('region reporting', () => {
  it('sends one report per task carrying the final set', async () => {
    const { ia, reports } = setup();
    for (let i = 0; i < 5; i++) ia.setRegion(`r${i}`, { x: i, y: 0, w: 1, h: 1 });
    expect(reports).toHaveLength(0); // not before the task ends
    await afterTask();
    expect(reports).toHaveLength(1);
    expect(reports[0]!.map((r) => r.x)).toEqual([0, 1, 2, 3, 4]);

    ia.setRegion('r0', null);
    await afterTask();
    expect(reports).toHaveLength(2);
    expect(reports[1]).toHaveLength(4); // the whole set again, not a difference
  });

  it('set then clear within one task sends one report without the id', async () => {
    const { ia, reports } = setup();
    ia.setRegion('keep', { x: 0, y: 0, w: 5, h: 5 });
    ia.setRegion('menu', { x: 1, y: 1, w: 5, h: 5 });
    ia.setRegion('menu', null);
    await afterTask();
    expect(reports).toEqual([[{ x: 0, y: 0, w: 5, h: 5 }]]);
  });

  it('reports an unchanged or empty set all the same', async () => {
    const { ia, reports } = setup();
    ia.setRegion('gone', null);
    await afterTask();
    ia.setRegion('gone', null);
    await afterTask();
    expect(reports).toEqual([[], []]);
  });
});

describe('setRegionFromEl', () => {
  it.each([
    ['no element', null],
    ['detached element', fakeEl({ left: 0, top: 0, width: 50, height: 50 }, false)],
    ['element without area', fakeEl({ left: 5, top: 5, width: 0, height: 20 })],
  ])('%s clears the id', async (_name, el) => {
    const { ia, reports } = setup();
    ia.setRegion('menu', { x: 0, y: 0, w: 9, h: 9 });
    ia.setRegionFromEl('menu', el);
    await afterTask();
    expect(reports).toEqual([[]]);
  });

  it('registers a fixed element (no offset parent) by its box', async () => {
    const { ia, reports } = setup();
    ia.setRegionFromEl('menu', fakeEl({ left: 12.5, top: 40, width: 340, height: 200 }));
    await afterTask();
    expect(reports).toEqual([[{ x: 12.5, y: 40, w: 340, h: 200 }]]);
  });
});
