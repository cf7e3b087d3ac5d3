// The 3D view: scene graph, camera and lights (no WebGL needed) and the renderer
// (which needs WebGL and may be missing). three.js stays in here and the parts
// that draw into the scene.

import * as THREE from 'three';
import { Emitter } from './events';
import { CAMERA } from './world';

export type MakeRenderer = () => THREE.WebGLRenderer;

/**
 * The GL runs on the CPU (no graphics driver): there, multisampling costs a
 * third of every frame, which an always-on overlay can't afford.
 */
export function isSoftwareGL(doc: Pick<Document, 'createElement'> = document): boolean {
  try {
    const c = doc.createElement('canvas');
    const gl = (c.getContext('webgl2') ?? c.getContext('webgl')) as WebGLRenderingContext | null;
    if (!gl) return false;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return /llvmpipe|softpipe|swiftshader|software/i.test(name);
  } catch {
    return false;
  }
}

/**
 * The renderer for the page; `softwareGL` is what the host knows, since an
 * engine may hide the renderer's name (WebKit does).
 */
export function webGLMaker(softwareGL = false): MakeRenderer {
  return () => new THREE.WebGLRenderer({ alpha: true, antialias: !(softwareGL || isSoftwareGL()) });
}

export class Stage {
  readonly scene = new THREE.Scene();
  readonly camera = new THREE.PerspectiveCamera(CAMERA.fov, 1, CAMERA.near, CAMERA.far);
  renderer: THREE.WebGLRenderer | null = null;
  /** `request`: something changed that the next frame must show. */
  readonly events = new Emitter<{ request: undefined }>();
  private dirty = true;
  private drewContent = true;
  private markedFirst = false;
  private W = 1;
  private H = 1;
  // The canvas covers the window from this y down; 0 is the whole window.
  private bandTop = 0;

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
    make: MakeRenderer = webGLMaker(),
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
    this.W = W > 0 ? W : 1;
    this.H = H > 0 ? H : 1;
    this.bandTop = Math.min(this.bandTop, this.H - 1);
    this.camera.aspect = this.W / this.H;
    this.renderer?.setPixelRatio(Math.min(2, dpr || 1));
    this.applySize();
    this.requestRender();
  }

  /**
   * Draws only the window's band from `top` (CSS px) down, or the whole window
   * with null: the canvas handed to the window shrinks with it, and so does
   * each frame's cost. What lies above the band must be empty.
   */
  setBand(top: number | null): void {
    const t = top === null ? 0 : Math.min(this.H - 1, Math.max(0, Math.floor(top)));
    if (t === this.bandTop) return;
    this.bandTop = t;
    this.applySize();
    this.dirty = true;
  }

  private applySize(): void {
    const h = this.H - this.bandTop;
    this.renderer?.setSize(this.W, h);
    if (this.bandTop > 0) this.camera.setViewOffset(this.W, this.H, 0, this.bandTop, this.W, h);
    else this.camera.clearViewOffset();
    this.camera.updateProjectionMatrix();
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
