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

/**
 * The canvas's pixels per CSS pixel: the screen's own ratio, up to 2. At scale
 * 2 a full-ratio canvas costs no more CPU than a ratio of 1 (the canvas covers
 * only the rail's band, and handing it to the window costs by its size on
 * screen) and some 10 MB, while a lower ratio blurs the champions' faces and
 * weapons. Above 2 it stays at 2: the pixels grow with the square of the ratio.
 */
export function canvasPixelRatio(devicePixelRatio: number): number {
  return Math.min(2, devicePixelRatio > 0 ? devicePixelRatio : 1);
}

/** The part of the window the canvas covers, in CSS px; it reaches the window's bottom. */
export interface Band {
  top: number;
  left: number;
  right: number;
}

/**
 * The band of a window with no champion: one pixel in its corner. A canvas
 * as large as the window holds some 15 MB of buffers for nothing.
 */
export const NO_BAND: Readonly<Band> = { top: Infinity, left: Infinity, right: Infinity };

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
  // The canvas covers the window from `top` down, between `left` and `right`;
  // null is the whole window.
  private band: Band | null = null;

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
      r.setPixelRatio(canvasPixelRatio(dpr));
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
    this.band = this.clampBand(this.band);
    this.camera.aspect = this.W / this.H;
    this.renderer?.setPixelRatio(canvasPixelRatio(dpr));
    this.applySize();
    this.requestRender();
  }

  /**
   * Draws only `band` of the window, or the whole window with null: the canvas
   * handed to the window shrinks with it, and so does each frame's cost (the
   * compositor redraws what the canvas covers). What lies outside must be empty.
   */
  setBand(band: Readonly<Band> | null): void {
    const b = this.clampBand(band);
    const was = this.band;
    if (b === was || (b && was && b.top === was.top && b.left === was.left && b.right === was.right)) return;
    this.band = b;
    this.applySize();
    this.dirty = true;
  }

  // Whole pixels inside the window; a band as large as the window is none.
  private clampBand(band: Readonly<Band> | null): Band | null {
    if (!band) return null;
    const top = Math.min(this.H - 1, Math.max(0, Math.floor(band.top)));
    const left = Math.min(this.W - 1, Math.max(0, Math.floor(band.left)));
    const right = Math.max(left + 1, Math.min(this.W, Math.ceil(band.right)));
    return top === 0 && left === 0 && right === this.W ? null : { top, left, right };
  }

  private applySize(): void {
    const b = this.band ?? { top: 0, left: 0, right: this.W };
    const w = b.right - b.left;
    const h = this.H - b.top;
    this.renderer?.setSize(w, h);
    const style = (this.renderer?.domElement as HTMLElement | undefined)?.style;
    if (style) style.left = `${b.left}px`;
    if (this.band) this.camera.setViewOffset(this.W, this.H, b.left, b.top, w, h);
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
