// Test-only: records every bus event and times each frame's own work apart
// from the WebGL draw. Loaded before the scene by units-harness.html.

import { bus, type BusEventName } from '../../src/companionBus';
import { frameHooks, S } from '../../src/scene';
import { renderer } from '../../src/stage';

export interface BusRecord {
  type: string;
  detail: unknown;
}

declare global {
  interface Window {
    __bus: {
      events: BusRecord[];
      emit(type: string, detail?: unknown): void;
      activeChampion(): string;
    };
    __frames: { total: number[]; render: number[]; units: number[] };
  }
}

window.__bus = {
  events: [],
  emit: (type, detail) => (bus.emit as (t: BusEventName, d?: unknown) => void)(type as BusEventName, detail),
  activeChampion: () => bus.activeChampion,
};
bus.on((type, detail) => {
  window.__bus.events.push({ type, detail: detail === undefined ? null : JSON.parse(JSON.stringify(detail)) });
});

// `?calm`: no falling targets, so kills never change what a test reads.
if (new URLSearchParams(location.search).has('calm')) S.spawnEnabled = false;

// Frame cost: each animation-frame callback in full, and the draw inside it.
const frames = { total: [] as number[], render: [] as number[], units: [] as number[] };
window.__frames = frames;
// Registered before the scene's own hooks, so these two bracket the units' slot.
let unitsFrom = 0;
frameHooks.add('units', () => void (unitsFrom = performance.now()));
frameHooks.add('ribbon', () => void frames.units.push(performance.now() - unitsFrom));
const raf = window.requestAnimationFrame.bind(window);
let wrapped: unknown = null;
let renderMs = 0;
window.requestAnimationFrame = (cb) =>
  raf((t) => {
    if (renderer && wrapped !== renderer) {
      const r = renderer;
      const draw = r.render.bind(r);
      r.render = (scene, camera) => {
        const t0 = performance.now();
        draw(scene, camera);
        renderMs += performance.now() - t0;
      };
      wrapped = r;
    }
    renderMs = 0;
    const t0 = performance.now();
    cb(t);
    frames.total.push(performance.now() - t0);
    frames.render.push(renderMs);
  });
