// The reference page's drawing and pacing (see index.html).
'use strict';
const PACE_MS = { fight: 1000 / 15, asleep: 2000 };
const FIGURES = 4;
const PIECES = 14;
let mode = 'fight';
let peeking = false;
let timer = 0;
let frames = 0;
let gl = null;
let canvas = null;
let buf = null;
let prog = null;
const verts = new Float32Array((FIGURES * 2 + PIECES) * 6 * 6);

function setup() {
  canvas = document.createElement('canvas');
  document.body.appendChild(canvas);
  gl = canvas.getContext('webgl', { alpha: true, antialias: false });
  const vs = gl.createShader(gl.VERTEX_SHADER);
  gl.shaderSource(
    vs,
    'attribute vec2 p; attribute vec4 c; uniform vec2 s; varying vec4 v;' +
      'void main(){ v=c; gl_Position=vec4(p/s*vec2(2.,-2.)+vec2(-1.,1.),0.,1.); }',
  );
  gl.compileShader(vs);
  const fs = gl.createShader(gl.FRAGMENT_SHADER);
  gl.shaderSource(fs, 'precision mediump float; varying vec4 v; void main(){ gl_FragColor=vec4(v.rgb*v.a,v.a); }');
  gl.compileShader(fs);
  prog = gl.createProgram();
  gl.attachShader(prog, vs);
  gl.attachShader(prog, fs);
  gl.linkProgram(prog);
  gl.useProgram(prog);
  buf = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buf);
  const p = gl.getAttribLocation(prog, 'p');
  const c = gl.getAttribLocation(prog, 'c');
  gl.enableVertexAttribArray(p);
  gl.enableVertexAttribArray(c);
  gl.vertexAttribPointer(p, 2, gl.FLOAT, false, 24, 0);
  gl.vertexAttribPointer(c, 4, gl.FLOAT, false, 24, 8);
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
  gl.clearColor(0, 0, 0, 0);
  fit();
  addEventListener('resize', fit);
}

function fit() {
  const dpr = Math.min(2, devicePixelRatio || 1);
  canvas.width = Math.round(innerWidth * dpr);
  canvas.height = Math.round(innerHeight * dpr);
  gl.viewport(0, 0, canvas.width, canvas.height);
  gl.uniform2f(gl.getUniformLocation(prog, 's'), innerWidth, innerHeight);
}

let n = 0;
function quad(x, y, w, h, r, g, b) {
  for (const [px, py] of [[x, y], [x + w, y], [x, y + h], [x + w, y], [x + w, y + h], [x, y + h]]) {
    verts.set([px, py, r, g, b, 1], n);
    n += 6;
  }
}

function draw() {
  const t = performance.now() / 1000;
  const W = innerWidth;
  const H = innerHeight;
  n = 0;
  for (let i = 0; i < FIGURES; i++) {
    const x = W * (0.3 + 0.13 * i);
    const bob = mode === 'fight' ? Math.abs(Math.sin(t * 6 + i)) * 6 : Math.sin(t + i) * 2;
    quad(x, H - 64 - bob, 36, 44, 0.3 + 0.15 * i, 0.5, 0.8 - 0.15 * i);
    quad(x + 8, H - 86 - bob, 20, 20, 0.95, 0.8, 0.65);
  }
  if (mode === 'fight') {
    for (let i = 0; i < PIECES; i++) {
      const speed = 60 + ((i * 37) % 90);
      const y = ((t * speed + i * 131) % (H - 120)) - 20;
      quad(((i * 211) % (W - 40)) + 20, y, 18, 18, 0.9, 0.35 + 0.04 * i, 0.2);
    }
  }
  gl.bufferData(gl.ARRAY_BUFFER, verts.subarray(0, n), gl.DYNAMIC_DRAW);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.drawArrays(gl.TRIANGLES, 0, n / 6);
}

// A timer, then the display's next frame, as the program paces itself.
function schedule() {
  clearTimeout(timer);
  if (peeking) return;
  timer = setTimeout(() => requestAnimationFrame(pass), PACE_MS[mode]);
}
function pass() {
  if (peeking) return;
  draw();
  frames++;
  schedule();
}

function start() {
  setup();
  requestAnimationFrame(pass);
}

window.benchReference = {
  /** Passes drawn so far. */
  frames: () => frames,
  setMode(m) {
    if (!(m in PACE_MS)) throw new Error(`unknown mode ${m}`);
    mode = m;
    if (gl && !peeking) requestAnimationFrame(pass);
    return m;
  },
};

const bridge = window.brindlowBridge;
if (!bridge) {
  start();
} else {
  bridge.invoke('get_window_config').then((role) => {
    if (!role || !role.isHome) return;
    start();
    bridge.listen('toggle-peek', () => {
      peeking = !peeking;
      canvas.style.display = peeking ? 'none' : '';
      if (peeking) clearTimeout(timer);
      else requestAnimationFrame(pass);
    });
  });
}
