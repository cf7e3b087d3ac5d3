// Test-only page: the page's real stage, frame loop and game with stand-in
// champions (a box each), built apart from the shipped page. The query sets
// `speed` (gameSpeed) and `units` (how many); `score` seeds their kills.

import * as THREE from 'three';
import { CHAMPION_IDS, roster } from '../../src/champions/roster';
import { bus } from '../../src/companionBus';
import { createDevSwitches } from '../../src/devSwitches';
import { createFrame } from '../../src/app/frame';
import { createIdleState } from '../../src/idle';
import { createFrameLoop } from '../../src/app/loop';
import { createSimScene, SKY_PARKED, type SceneUnit } from '../../src/sky/scene';
import { handleBusEvent, type Role } from '../../src/sim';
import { PROJ_DIR } from '../../src/sprites';
import { Stage } from '../../src/stage';
import { rollTempo } from '../../src/timing';
import { View } from '../../src/world';

declare global {
  interface Window {
    __combat: {
      sim: ReturnType<typeof createSimScene>['sim'];
      scene: THREE.Scene;
      view: View;
      renderer: () => THREE.WebGLRenderer | null;
      plays: Role[];
      /** Each bus event, with the sky's pieces (their classes) at that moment. */
      events: { type: string; detail: unknown; drawn: string[] }[];
    };
  }
}

const q = new URLSearchParams(location.search);
const dev = createDevSwitches();
dev.gameSpeed = Number(q.get('speed') ?? 1);
const count = Number(q.get('units') ?? 1);
const score = Number(q.get('score') ?? 0);

const view = new View(innerWidth, innerHeight);
const stage = new Stage();
const scene = stage.scene;
const fit = () => {
  view.setSize(innerWidth, innerHeight);
  stage.fit(innerWidth, innerHeight, devicePixelRatio);
};
stage.createRenderer(document.getElementById('stage') ?? document.body, innerWidth, innerHeight, devicePixelRatio);
fit();
const B = view.B;

const plays: Role[] = [];
const units: SceneUnit[] = [];
// Feet at the origin, like a champion model.
const body = new THREE.BoxGeometry(0.12, 0.28, 0.08).translate(0, 0.14, 0);
for (let i = 0; i < count; i++) {
  const object = new THREE.Mesh(body, new THREE.MeshStandardMaterial({ color: 0x8a6d3b }));
  const x = count > 1 ? ((i / (count - 1)) * 2 - 1) * B.halfW * 0.6 : 0;
  object.position.set(x, B.floorY + 0.05, 0);
  scene.add(object);
  const id = CHAMPION_IDS[i % CHAMPION_IDS.length]!;
  const M = roster[id];
  units.push({
    id,
    M,
    champ: { object, play: (role) => void plays.push(role) },
    // The first unit keeps tempo 1 so a test's timing doesn't hang on a roll.
    tempo: i === 0 ? 1 : rollTempo(M.tempo),
    curH: 0.28,
    aiState: 'idle',
    aiTimer: 0,
    locked: null,
    score,
    mana: 100,
    farCost: 8,
    element: { ...M.element },
    projAngle: 0,
    projSprite: `${PROJ_DIR}arrow.png`,
  });
}

const events: Window['__combat']['events'] = [];
const drawn = () =>
  [...document.querySelectorAll<HTMLElement>('.sky')]
    .filter((el) => el.style.transform !== SKY_PARKED)
    .map((el) => el.className);
bus.on((type, detail) => void events.push({ type, detail, drawn: drawn() }));

const idle = createIdleState();
const game = createSimScene({
  units,
  layer: document.getElementById('stage') ?? document.body,
  doc: document,
  view,
  dev,
  idle,
  bus,
});
bus.on((type, detail) => handleBusEvent(game.sim, type, detail));
window.__combat = { sim: game.sim, scene, view, renderer: () => stage.renderer, plays, events };
addEventListener('resize', fit);
// Stands in for the cursor feed: the user never goes idle here.
setInterval(() => (idle.userIdle = 0), 1000);

const frame = createFrame({ idle, sim: game.sim, mirror: game.mirror, render: () => stage.render() });
createFrameLoop({
  frame,
  pace: () => ({ intervalMs: 0, draw: true }),
  requestFrame: (cb) => requestAnimationFrame(cb),
  setTimer: (cb, ms) => setTimeout(cb, ms),
  clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
}).start();
