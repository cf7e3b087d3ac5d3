// The 3D view: scene graph, camera and lights (no WebGL needed) and the renderer
// (which needs WebGL and may be missing). three.js stays in here and the parts
// that draw into the scene.

import * as THREE from 'three';
import { Emitter } from './events';
import { CAMERA } from './world';

export type MakeRenderer = () => THREE.WebGLRenderer;
const makeWebGL: MakeRenderer = () => new THREE.WebGLRenderer({ alpha: true, antialias: true });

export class Stage {
  readonly scene = new THREE.Scene();
  readonly camera = new THREE.PerspectiveCamera(CAMERA.fov, 1, CAMERA.near, CAMERA.far);
  renderer: THREE.WebGLRenderer | null = null;
  /** `request`: something changed that the next frame must show. */
  readonly events = new Emitter<{ request: undefined }>();
  private dirty = true;
  private drewContent = true;
  private markedFirst = false;

  constructor() {
    this.camera.position.set(CAMERA.x, CAMERA.y, CAMERA.z);
    this.camera.lookAt(CAMERA.x, CAMERA.y, 0);
    const key = new THREE.DirectionalLight(0xfff1dc, 2.2);
    key.position.set(2, 4, 5);
    const fill = new THREE.DirectionalLight(0x9fc0ff, 0.8);
    fill.position.set(-3, 2, 3);
    this.scene.add(new THREE.AmbientLight(0xffffff, 1.2), key, fill);
  }

  /** Builds the renderer into `container`; without WebGL, warns and leaves `renderer` null. */
  createRenderer(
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
      this.renderer = r;
      return true;
    } catch (err) {
      console.warn('webgl unavailable', err);
      this.renderer = null;
      return false;
    }
  }

  /** Re-fits camera and renderer to a W × H window. */
  fit(W: number, H: number, dpr: number): void {
    this.camera.aspect = W > 0 && H > 0 ? W / H : 1;
    this.camera.updateProjectionMatrix();
    if (this.renderer) {
      this.renderer.setPixelRatio(Math.min(2, dpr || 1));
      this.renderer.setSize(W, H);
    }
    this.requestRender();
  }

  /** Asks for a draw on the next frame even if the scene holds nothing that moves. */
  requestRender(): void {
    this.dirty = true;
    this.events.emit('request', undefined);
  }

  /** A draw was asked for and has not happened yet. */
  get renderPending(): boolean {
    return this.dirty;
  }

  // Hidden objects (a tray-hidden or peeked world) count as nothing to draw.
  private hasContent(): boolean {
    return this.scene.children.some((o) => o.visible && !(o as THREE.Light).isLight);
  }

  /**
   * Draws only when something visible is there or a draw was asked for: an empty
   * scene (nothing on the rail) then costs no GPU work per frame. One more draw
   * after the scene empties clears what was last shown.
   */
  render(): void {
    const content = this.hasContent();
    const asked = this.dirty;
    this.dirty = false;
    if (!this.renderer || !(content || this.drewContent || asked)) return;
    this.renderer.render(this.scene, this.camera);
    this.drewContent = content;
    if (!this.markedFirst) {
      this.markedFirst = true;
      // Read by the start-up benchmark.
      performance.mark('first-frame');
    }
  }
}
