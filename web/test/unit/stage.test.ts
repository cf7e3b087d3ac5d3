import { describe, expect, it, vi } from 'vitest';
import { Mesh, type WebGLRenderer } from 'three';
import { NO_BAND, Stage } from '../../src/stage';

function fakeRenderer() {
  const r = {
    domElement: {},
    render: vi.fn(),
    setClearColor: vi.fn(),
    setPixelRatio: vi.fn(),
    setSize: vi.fn(),
    outputColorSpace: '',
  };
  return r;
}

describe('drawing on change', () => {
  it('draws every frame while something is visible, once more when it goes, then not at all', () => {
    const r = fakeRenderer();
    const container = { appendChild: vi.fn() };
    const stage = new Stage();
    const scene = stage.scene;
    expect(stage.createRenderer(container as never, 320, 200, 3, () => r as unknown as WebGLRenderer)).toBe(true);
    expect(r.setPixelRatio).toHaveBeenCalledWith(2); // capped
    expect(container.appendChild).toHaveBeenCalledWith(r.domElement);

    const frames = (n: number) => {
      r.render.mockClear();
      for (let i = 0; i < n; i++) stage.render();
      return r.render.mock.calls.length;
    };
    frames(2); // start-up draw settles
    expect(frames(5)).toBe(0); // lights only

    const unit = new Mesh();
    scene.add(unit);
    expect(frames(5)).toBe(5);

    unit.visible = false; // hidden world: one clearing draw
    expect(frames(5)).toBe(1);
    unit.visible = true;
    expect(frames(5)).toBe(5);
    scene.remove(unit); // gone: one clearing draw
    expect(frames(5)).toBe(1);

    stage.requestRender();
    expect(frames(5)).toBe(1);
  });

  it('draws only the champions’ band when asked, the camera keeping the whole window’s framing', () => {
    const r = fakeRenderer();
    const canvas = { style: { left: '' } };
    r.domElement = canvas;
    const stage = new Stage();
    stage.createRenderer({ appendChild: vi.fn() } as never, 1280, 720, 1, () => r as unknown as WebGLRenderer);
    stage.fit(1280, 720, 1);
    const full = stage.camera.projectionMatrix.clone();
    stage.setBand({ top: 448.7, left: 639.5, right: 1400 }); // the right edge held inside the window
    expect(r.setSize).toHaveBeenLastCalledWith(641, 272);
    expect(canvas.style.left).toBe('639px');
    expect(stage.camera.view).toMatchObject({
      fullWidth: 1280,
      fullHeight: 720,
      offsetX: 639,
      offsetY: 448,
      width: 641,
      height: 272,
    });
    expect(stage.camera.aspect).toBeCloseTo(1280 / 720, 9);
    expect(stage.renderPending).toBe(true); // the resized canvas starts empty
    r.setSize.mockClear();
    stage.setBand({ top: 448, left: 639, right: 1280 }); // same band: nothing to redo
    expect(r.setSize).not.toHaveBeenCalled();
    stage.setBand({ top: 0, left: -5, right: 2000 }); // the whole window: no offset
    expect(r.setSize).toHaveBeenLastCalledWith(1280, 720);
    expect(canvas.style.left).toBe('0px');
    expect(stage.camera.view?.enabled ?? false).toBe(false);
    expect(stage.camera.projectionMatrix.equals(full)).toBe(true);
    stage.setBand({ top: 100, left: 0, right: 1280 });
    stage.setBand(null);
    expect(r.setSize).toHaveBeenLastCalledWith(1280, 720);
    expect(stage.camera.projectionMatrix.equals(full)).toBe(true);
    stage.setBand(NO_BAND); // no champion here: a pixel in the corner, inside the window
    expect(r.setSize).toHaveBeenLastCalledWith(1, 1);
    expect(canvas.style.left).toBe('1279px');
    expect(stage.camera.view).toMatchObject({ offsetX: 1279, offsetY: 719, width: 1, height: 1 });
  });

  it('without WebGL warns and reports no renderer', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const container = { appendChild: vi.fn() };
    const ok = new Stage().createRenderer(container as never, 320, 200, 1, () => {
      throw new Error('Error creating WebGL context.');
    });
    expect(ok).toBe(false);
    expect(container.appendChild).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith('webgl unavailable', expect.any(Error));
    warn.mockRestore();
  });
});
