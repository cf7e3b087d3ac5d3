// The scene script: learns the window's role, builds the 3D view and the world
// bounds, and runs the frame loop, the region refresh and the save hooks. The
// scene's parts join in through the hooks of ./scene.

import { getWindowConfig } from './bridge';
import { createFrameLoop } from './loop';
import {
  applyRole,
  clearTravelFlags,
  readAdmin,
  regionHooks,
  requestRender,
  resizeHooks,
  runIsolated,
  S,
  saveHooks,
  startHooks,
} from './scene';
import { createRenderer, fitStage, renderStage, stageIsEmpty } from './stage';
// The scene's parts join in through the hooks when imported.
import './unitsScene';
import './combat';
import './hudScene';

const REGION_REFRESH_MS = 1000;

// Right from the start: a right-click during start-up must not show the native menu either.
document.addEventListener('contextmenu', (e) => e.preventDefault());

function windowSize(): [number, number] {
  return [window.innerWidth, window.innerHeight];
}

function onResize(): void {
  const [W, H] = windowSize();
  fitStage(W, H, window.devicePixelRatio);
  resizeHooks.run();
  requestRender();
}

function installWindowHooks(): void {
  window.addEventListener('resize', onResize);
  setInterval(() => runIsolated(regionHooks, 'region refresh'), REGION_REFRESH_MS);
  window.addEventListener('beforeunload', () => runIsolated(saveHooks, 'save'));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') runIsolated(saveHooks, 'save');
  });
}

async function start(): Promise<void> {
  applyRole(await getWindowConfig());
  clearTravelFlags();

  // Static placeholders: each unit makes its own hit box and the HUD builds the ribbon.
  document.getElementById('hit')?.remove();
  document.getElementById('ribbon')?.remove();

  S.IS_ADMIN = readAdmin();
  startHooks.runPhase('save');

  const [W, H] = windowSize();
  const stage = document.getElementById('stage') ?? document.body;
  createRenderer(stage, W, H, window.devicePixelRatio);
  fitStage(W, H, window.devicePixelRatio);

  startHooks.runPhase('hud');
  startHooks.runPhase('bus');
  startHooks.runPhase('deploy');
  startHooks.runPhase('travel');

  const tick = createFrameLoop({
    requestFrame: (cb) => requestAnimationFrame(cb),
    now: () => performance.now(),
    render: renderStage,
    idle: stageIsEmpty,
    setTimer: (cb, ms) => setTimeout(cb, ms),
  });
  tick();

  installWindowHooks();
  startHooks.runPhase('input');
}

start().catch((err: unknown) => console.error('scene start failed', err));
