// The 3D view: scene graph, camera and lights (no WebGL needed) and the renderer
// (which needs WebGL and may be missing). three.js stays in here and the game.

import * as THREE from 'three';
import { CAMERA, setView } from './world';
import { renderPending, takeRenderRequest } from './scene';

export const scene = new THREE.Scene();

export const camera = new THREE.PerspectiveCamera(CAMERA.fov, 1, CAMERA.near, CAMERA.far);
camera.position.set(CAMERA.x, CAMERA.y, CAMERA.z);
camera.lookAt(CAMERA.x, CAMERA.y, 0);

const ambient = new THREE.AmbientLight(0xffffff, 1.2);
const key = new THREE.DirectionalLight(0xfff1dc, 2.2);
key.position.set(2, 4, 5);
const fill = new THREE.DirectionalLight(0x9fc0ff, 0.8);
fill.position.set(-3, 2, 3);
scene.add(ambient, key, fill);

export let renderer: THREE.WebGLRenderer | null = null;

type MakeRenderer = () => THREE.WebGLRenderer;
const makeWebGL: MakeRenderer = () => new THREE.WebGLRenderer({ alpha: true, antialias: true });

/** Builds the renderer into `container`; without WebGL, warns and leaves `renderer` null. */
export function createRenderer(
  container: Pick<HTMLElement, 'appendChild'>,
  W: number,
  H: number,
  dpr: number,
  make: MakeRenderer = makeWebGL,
): boolean {
  try {
    const r = make();
    r.setClearColor(0x000000, 0);
    r.outputColorSpace = THREE.SRGBColorSpace;
    r.setPixelRatio(Math.min(2, dpr || 1));
    r.setSize(W, H);
    container.appendChild(r.domElement);
    renderer = r;
    return true;
  } catch (err) {
    console.warn('webgl unavailable', err);
    renderer = null;
    return false;
  }
}

/** Re-fits camera, renderer and world bounds to a W × H window. */
export function fitStage(W: number, H: number, dpr: number): void {
  setView(W, H);
  camera.aspect = W > 0 && H > 0 ? W / H : 1;
  camera.updateProjectionMatrix();
  if (renderer) {
    renderer.setPixelRatio(Math.min(2, dpr || 1));
    renderer.setSize(W, H);
  }
}

/**
 * Nothing but the lights: no champion, target or effect, shown or hidden, and
 * no draw asked for. Such a scene only changes through events.
 */
export function stageIsEmpty(): boolean {
  return !renderPending() && scene.children.every((o) => (o as THREE.Light).isLight);
}

// Hidden objects (a tray-hidden or peeked world) count as nothing to draw.
function hasContent(): boolean {
  return scene.children.some((o) => o.visible && !(o as THREE.Light).isLight);
}

let drewContent = true;
let markedFirst = false;

/**
 * Draws only when something visible is there or a draw was asked for: an empty
 * scene (nothing on the rail) then costs no GPU work per frame. One more draw
 * after the scene empties clears what was last shown.
 */
export function renderStage(): void {
  const content = hasContent();
  const asked = takeRenderRequest();
  if (!renderer || !(content || drewContent || asked)) return;
  renderer.render(scene, camera);
  drewContent = content;
  if (!markedFirst) {
    markedFirst = true;
    // Read by the start-up benchmark.
    performance.mark('first-frame');
  }
}
