// Test-only: records every bus event from the first moment and times each
// frame's own work apart from the WebGL draw.

import { bus, type BusEventName } from '../../src/companionBus';
import type { Game } from '../../src/app/game';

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
      /** The scene's settings record; null until the game is built. */
      settings(): unknown;
    };
    __frames: { total: number[]; render: number[]; units: number[] };
  }
}

/** Listens at once; `configure` joins the game once it is built. */
export function busProbe(): { configure(g: Game): void } {
  window.__bus = {
    events: [],
    emit: (type, detail) => (bus.emit as (t: BusEventName, d?: unknown) => void)(type as BusEventName, detail),
    // The game's owner, once it is built.
    activeChampion: () => 'archer',
    settings: () => null,
  };
  bus.on((type, detail) => {
    window.__bus.events.push({ type, detail: detail === undefined ? null : JSON.parse(JSON.stringify(detail)) });
  });
  return {
    configure(g) {
      window.__bus.activeChampion = g.activeChampion.get;
      window.__bus.settings = () => g.settings;
      // `?calm`: no falling targets, so kills never change what a test reads.
      if (new URLSearchParams(location.search).has('calm')) g.dev.spawnEnabled = false;
      timeFrames(g);
    },
  };
}

// Frame cost: each animation-frame callback in full, the draw inside it, and
// the units' steps (animation, hover, hit boxes and bars).
function timeFrames(g: Game): void {
  const frames = { total: [] as number[], render: [] as number[], units: [] as number[] };
  window.__frames = frames;
  const { units, stage } = g;
  let unitsFrom = 0;
  const animate = units.animate;
  units.animate = (dt) => {
    unitsFrom = performance.now();
    animate(dt);
  };
  const place = units.placeHitBoxes;
  units.placeHitBoxes = () => {
    place();
    frames.units.push(performance.now() - unitsFrom);
  };
  let renderMs = 0;
  const render = stage.render.bind(stage);
  stage.render = () => {
    const t0 = performance.now();
    render();
    renderMs += performance.now() - t0;
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) =>
    raf((t) => {
      renderMs = 0;
      const t0 = performance.now();
      cb(t);
      frames.total.push(performance.now() - t0);
      frames.render.push(renderMs);
    });
}
