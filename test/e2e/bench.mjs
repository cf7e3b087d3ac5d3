// The whole program as a user runs it, on a virtual 1280 x 720 + 1024 x 600
// desktop: start-up to the first frame, then CPU per process and the memory
// (PSS) of the whole process tree in each state a user leaves it in (under
// Xorg, fighting and asleep at scale 2 on one 2560 x 1440 monitor, and
// fighting and asleep in a headless sway session), the host's watch-loop tick
// and the simulation's step. Prints one table, and the team's states beside
// the reference page's (CPU ratio, memory difference).
//   node test/e2e/bench.mjs [--quick] [--compare | --where] [--env NAME=VALUE ...]
//   node test/e2e/bench.mjs --soak MINUTES   (only the long run, see soak.mjs)
// --quick shortens every wait (for trying things out; the README's figures use
// the full run); --env passes a variable to the program (experiments with
// WebKit's own switches); --compare measures only the team's states against
// the reference page (see referenceStates); --where measures the fight with
// parts of the page switched off, one at a time (see whereTheCostGoes). BRINDLOW_BENCH_BINARY names another build of the
// program to measure (default build/brindlow), for before/after comparisons.
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { execFile, spawn } from 'node:child_process';
import { join, resolve, dirname } from 'node:path';
import { tmpdir } from 'node:os';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor, sleep } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';
import { SwaySession } from './sway.mjs';
import { CLK_TCK, tree, roles, pssKb } from './proctree.mjs';
import { soak, SOAK_LIMIT_MB } from './soak.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const run = promisify(execFile);
const quick = process.argv.includes('--quick');
const S = (full, short) => (quick ? short : full) * 1000;
const extraEnv = Object.fromEntries(
  process.argv.flatMap((a, i) => (process.argv[i - 1] === '--env' ? [a.split(/=(.*)/s).slice(0, 2)] : [])),
);
const MONITORS = [{ w: 1280, h: 720 }, { w: 1024, h: 600 }];

/** Moves the pointer between `a` and `b` every 2 s for `ms`, as a user at work does. */
function wiggler(a, b, moveTo) {
  let x = a;
  return async (ms) => {
    for (const end = Date.now() + ms; Date.now() < end; ) {
      x = x === a ? b : a;
      await moveTo(x);
      await sleep(2000);
    }
  };
}
const compareOnly = process.argv.includes('--compare');
const whereOnly = process.argv.includes('--where');

const soakAt = process.argv.indexOf('--soak');
if (soakAt >= 0) {
  const minutes = Number(process.argv[soakAt + 1]);
  if (!(minutes >= 1)) throw new Error('--soak needs a number of minutes');
  const { growth } = await soak({ minutes, monitors: MONITORS, env: extraEnv });
  if (growth > SOAK_LIMIT_MB) process.exitCode = 1;
  process.exit();
}

// The program's rows run build/brindlow, which only `./dev build` refreshes:
// run directly after a rebuild of the tree, the bench would measure an older
// program beside a current reference.
if (!process.env.BRINDLOW_BENCH_BINARY) {
  const age = (p) => statSync(resolve(ROOT, p), { throwIfNoEntry: false })?.mtimeMs ?? 0;
  if (age('build/brindlow') < age('build/release/host/platform/linux/brindlow')) {
    console.error('build/brindlow is older than the release build: run ./dev build (./dev bench does) first');
    process.exit(2);
  }
}

/** CPU per process role over `ms`, while `during` runs; and the tree's PSS at the end. */
async function measure(pid, ms, during = async () => {}) {
  const before = tree(pid);
  const t0 = Date.now();
  await during(ms);
  const left = ms - (Date.now() - t0);
  if (left > 0) await sleep(left);
  const secs = (Date.now() - t0) / 1000;
  const after = roles(tree(pid));
  const cpu = {};
  let all = 0;
  for (const p of after) {
    const b = before.find((q) => q.pid === p.pid);
    const pct = (100 * (p.ticks - (b?.ticks ?? 0))) / CLK_TCK / secs;
    cpu[p.role] = (cpu[p.role] ?? 0) + pct;
    all += pct;
  }
  const pss = after.reduce((s, p) => s + pssKb(p.pid), 0);
  return { cpu, all, pssMb: pss / 1024, load: loadAverage() };
}

function startProgram(desk, home, env = {}) {
  const binary = process.env.BRINDLOW_BENCH_BINARY ?? resolve(ROOT, 'build/brindlow');
  return spawn(binary, [], { env: desk.env({ XDG_DATA_HOME: home, ...env, ...extraEnv }), stdio: 'ignore' });
}

async function stopProgram(proc) {
  proc.kill('SIGTERM');
  await new Promise((r) => (proc.exitCode !== null ? r() : proc.once('exit', r)));
}

// The team on one 2560 x 1440 monitor at scale 2 (GDK_SCALE=2): the page works
// in 1280 x 720 CSS pixels and draws its canvas at its own pixel ratio.
async function hidpiRows() {
  const out = [];
  const desk = await VirtualDesktop.start();
  try {
    await desk.x('xsetroot', ['-solid', '#35546b']).catch(() => {});
    await desk.layout([{ w: 2560, h: 1440 }]);
    const home = join(desk.home, 'hidpi');
    mkdirSync(home, { recursive: true });
    await seedTeam(desk, { XDG_DATA_HOME: home, GDK_SCALE: '2' });
    const proc = startProgram(desk, home, { GDK_SCALE: '2' });
    await sleep(S(15, 8));
    const wiggle = wiggler(600, 1400, (x) => desk.x('xdotool', ['mousemove', String(x), '400']));
    out.push({ state: 'scale 2, one 2560 x 1440 monitor: four champions fighting', ...(await measure(proc.pid, S(60, 15), wiggle)) });
    await sleep(S(45, 45));
    out.push({ state: 'scale 2, one 2560 x 1440 monitor: four champions asleep', ...(await measure(proc.pid, S(60, 15))) });
    await stopProgram(proc);
  } finally {
    await desk.stop();
  }
  return out;
}

async function startUp(desk) {
  const runs = [];
  for (let i = 0; i < 3; i++) {
    const home = join(desk.home, `startup-${i}`);
    mkdirSync(home, { recursive: true });
    const t0 = Date.now();
    const app = await Harness.start(desk, { env: { XDG_DATA_HOME: home } });
    await app.send('mute', 'cursor');
    const frameAt = async (label) =>
      waitFor(`first frame on ${label}`, async () => {
        const t = await app.eval(label, "(() => { const m = performance.getEntriesByName('first-frame')[0]; return m ? performance.timeOrigin + m.startTime : 0; })()");
        return t > 0 && t;
      }, { timeout: 30000, interval: 50 });
    const [a, b] = await Promise.all([frameAt('main'), frameAt('overlay-1')]);
    runs.push(Math.max(a, b) - t0);
    await app.stop();
  }
  runs.sort((x, y) => x - y);
  return runs;
}

async function hostTick() {
  const { stdout } = await run(resolve(ROOT, 'build/release/host/bench/host_bench'), ['--benchmark_format=json']);
  const b = JSON.parse(stdout).benchmarks.find((x) => /tick/i.test(x.name)) ?? JSON.parse(stdout).benchmarks[0];
  const toUs = { ns: 1e-3, us: 1, ms: 1e3 }[b.time_unit] ?? 1;
  return { name: b.name, us: b.cpu_time * toUs };
}

async function simStep() {
  const out = join(tmpdir(), `brindlow-bench-sim-${process.pid}.json`);
  await run('npx', ['vitest', 'bench', '--run', 'tools/bench-sim.bench.ts', '--outputJson', out], { cwd: resolve(ROOT, 'web') });
  const json = JSON.parse(readFileSync(out, 'utf8'));
  rmSync(out, { force: true });
  const benches = json.files.flatMap((f) => f.groups.flatMap((g) => g.benchmarks));
  const step = benches.find((b) => /one step/.test(b.name));
  const restore = benches.find((b) => /restore alone/.test(b.name));
  return step && restore ? step.median - restore.median : step?.median;
}

function loadAverage() {
  try {
    return Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);
  } catch {
    return NaN;
  }
}

// The engine's own floor: the real host (test build) serving the reference
// page of test/bench/reference instead of the program's, on the same desktop
// and the same two overlays. It draws what a fight needs at the least (four
// small figures and falling pieces, 15 frames a second), then the figures
// once every two seconds (asleep), then nothing (the hide hotkey, as for the
// program). Each state is measured as long as the program's.
async function referenceStates(desk) {
  const home = join(desk.home, `reference-${Date.now()}`);
  mkdirSync(home, { recursive: true });
  const app = await Harness.start(desk, {
    env: { XDG_DATA_HOME: home, BRINDLOW_E2E_PAGE_DIR: resolve(ROOT, 'test/bench/reference'), ...extraEnv },
  });
  try {
    await app.send('mute', 'cursor');
    await app.pageReady('main');
    await app.pageReady('overlay-1');
    const mode = (m) => app.eval('main', `benchReference.setMode('${m}')`);
    await mode('fight');
    await sleep(S(10, 5));
    const wiggle = wiggler(300, 700, (x) => desk.x('xdotool', ['mousemove', String(x), '200']));
    const out = {};
    const drawn = await app.eval('main', 'benchReference.frames()');
    out.fight = await measure(app.proc.pid, S(60, 15), wiggle);
    out.fight.frames = (await app.eval('main', 'benchReference.frames()')) - drawn;
    out.fight.ms = S(60, 15);
    await mode('asleep');
    await sleep(3000);
    out.asleep = await measure(app.proc.pid, S(60, 15));
    await desk.x('xdotool', ['key', 'ctrl+grave']);
    await sleep(2000);
    out.peek = await measure(app.proc.pid, S(60, 15));
    return out;
  } finally {
    await app.stop();
  }
}

// The program's team states beside the reference's (the mean of its runs):
// CPU and its ratio, memory and its difference, the load average meanwhile.
function compareWithReference(programRows, runs) {
  if (!runs.length) return '';
  const states = [
    ['fight', 'fighting', /^four champions fighting/],
    ['asleep', 'asleep', /^four champions asleep/],
    ['peek', 'peek', /^peek mode/],
  ];
  const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
  const fmt = (v, d = 1) => (Number.isFinite(v) ? v.toFixed(d) : '?');
  const lines = [
    '| State | Program CPU | Reference CPU | Ratio | Difference | Program memory | Reference memory | Difference | Load (program; reference) |',
    '|---|---|---|---|---|---|---|---|---|',
  ];
  for (const [key, name, re] of states) {
    const p = programRows.find((r) => re.test(r.state));
    if (!p) continue;
    const cpu = mean(runs.map((r) => r[key].all));
    const mem = mean(runs.map((r) => r[key].pssMb));
    lines.push(
      `| ${name} | ${fmt(p.all)} % | ${fmt(cpu)} % (${runs.map((r) => fmt(r[key].all)).join(', ')}) | ${fmt(p.all / cpu, 2)}x | ` +
        `${fmt(p.all - cpu)} pt | ${Math.round(p.pssMb)} MB | ${Math.round(mem)} MB | ${Math.round(p.pssMb - mem)} MB | ` +
        `${fmt(p.load, 2)}; ${runs.map((r) => fmt(r[key].load, 2)).join(', ')} |`,
    );
  }
  const text = `Against the reference page (CPU as % of one core; the reference's runs in parentheses, before and after the program's):\n${lines.join('\n')}`;
  console.log(`\n${text}`);
  return text;
}

// Where a fight's CPU goes: the test build with the team fighting, measured
// as built and then with one part of the page switched off from outside at a
// time (a style sheet hides a part; the GL draw calls become no-ops), each
// beside the reference page. Prints one table and exits.
async function whereTheCostGoes(desk) {
  const home = join(desk.home, 'where');
  mkdirSync(home, { recursive: true });
  await seedTeam(desk, { XDG_DATA_HOME: home });
  const app = await Harness.start(desk, { env: { XDG_DATA_HOME: home, ...extraEnv } });
  const hide = (css) => `(() => { const s = document.createElement('style'); s.id = 'bench-off'; s.textContent = ${JSON.stringify(css)}; document.head.append(s); return true; })()`;
  const variants = [
    ['as built', null],
    ['sky pieces hidden', hide('.sky { visibility: hidden !important; }')],
    ['every element but the stage hidden (ribbon, nameplates, bars, labels)', hide('body > :not(#stage) { display: none !important; }')],
    ['canvas hidden (the scene still renders)', hide('#stage canvas { visibility: hidden !important; }')],
    ['no GL draws (the frame script and the elements go on)',
      "(() => { const c = document.querySelector('#stage canvas'); const gl = c.getContext('webgl2') ?? c.getContext('webgl'); for (const f of ['clear', 'drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced', 'drawRangeElements']) gl[f] = () => {}; return true; })()"],
  ];
  const rowsOut = [];
  const perFrame = (m, frames, ms) => (frames > 0 ? ((m.all / 100) * ms / frames).toFixed(1) : '?');
  // Both overlays may share one web process; their sum is the page's share.
  const webCpu = (m) => `${Object.entries(m.cpu).filter(([k]) => k.startsWith('web')).reduce((a, [, v]) => a + v, 0).toFixed(1)} %`;
  try {
    await app.send('mute', 'cursor');
    await app.pageReady('main');
    await sleep(S(15, 8));
    const wiggle = wiggler(300, 700, (x) => desk.x('xdotool', ['mousemove', String(x), '200']));
    // Counts the page's display frames, so a variant reads as CPU per frame
    // drawn: on a loaded machine the page draws fewer frames than it asks for.
    await app.eval('main', '(() => { if (window.benchFrames === undefined) { window.benchFrames = 0; const raf = window.requestAnimationFrame.bind(window); window.requestAnimationFrame = (cb) => raf((t) => { window.benchFrames++; cb(t); }); } return true; })()');
    const box = await app.eval('main', "(() => { const r = document.querySelector('#stage canvas').getBoundingClientRect(); return `${Math.round(r.width)} x ${Math.round(r.height)}`; })()");
    console.log(`the canvas box while fighting: ${box} CSS px of ${MONITORS[0].w} x ${MONITORS[0].h}`);
    for (const [name, script] of variants) {
      if (script) {
        await app.eval('main', script);
        await sleep(1000);
      }
      const drawn = await app.eval('main', 'window.benchFrames');
      const m = await measure(app.proc.pid, S(40, 12), wiggle);
      const frames = (await app.eval('main', 'window.benchFrames')) - drawn;
      rowsOut.push({ variant: name, web: webCpu(m), 'frames/s': (frames / (S(40, 12) / 1000)).toFixed(1), 'CPU ms per frame': perFrame(m, frames, S(40, 12)), all: `${m.all.toFixed(1)} %`, memory: `${Math.round(m.pssMb)} MB`, load: m.load.toFixed(2) });
      // Each variant alone (the draw calls, last, stay off).
      if (script?.includes('bench-off')) await app.eval('main', "(document.getElementById('bench-off').remove(), true)");
    }
  } finally {
    await app.stop();
  }
  const ref = await referenceStates(desk);
  rowsOut.push({ variant: 'reference page, fighting', web: webCpu(ref.fight), 'frames/s': (ref.fight.frames / (ref.fight.ms / 1000)).toFixed(1), 'CPU ms per frame': perFrame(ref.fight, ref.fight.frames, ref.fight.ms), all: `${ref.fight.all.toFixed(1)} %`, memory: `${Math.round(ref.fight.pssMb)} MB`, load: ref.fight.load.toFixed(2) });
  console.log('\nWhere a fight goes (CPU as % of one core):');
  console.table(rowsOut);
}

const rows = [];
const referenceRuns = [];
const desk = await VirtualDesktop.start();
let startRuns;
try {
  await desk.x('xsetroot', ['-solid', '#35546b']).catch(() => {});
  await desk.layout(MONITORS);
  if (whereOnly) {
    await whereTheCostGoes(desk);
    await desk.stop();
    process.exit(0);
  }
  if (!compareOnly) startRuns = await startUp(desk);

  // A fresh install: nothing on the rail, the cursor still, after the first minute.
  if (!compareOnly) {
    const home = join(desk.home, 'fresh');
    mkdirSync(home, { recursive: true });
    const proc = startProgram(desk, home);
    await sleep(S(65, 10));
    rows.push({ state: 'fresh install, after the first minute', ...(await measure(proc.pid, S(60, 15))) });
    await stopProgram(proc);
  }

  // The reference runs just before and just after the team, so drift of this
  // shared machine falls on both alike.
  referenceRuns.push(await referenceStates(desk));

  // The team on the rail.
  const home = join(desk.home, 'team');
  mkdirSync(home, { recursive: true });
  await seedTeam(desk, { XDG_DATA_HOME: home });
  const proc = startProgram(desk, home);
  await sleep(S(15, 8));
  const wiggle = wiggler(300, 700, (x) => desk.x('xdotool', ['mousemove', String(x), '200']));
  rows.push({ state: 'four champions fighting (mouse moved every 2 s)', ...(await measure(proc.pid, S(60, 15), wiggle)) });
  // No input: after 22 s no more targets come, the last ones fall out, and the team dozes off.
  await sleep(S(45, 45));
  rows.push({ state: 'four champions asleep (no input for 45 s)', ...(await measure(proc.pid, S(60, 15))) });
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  await sleep(2000);
  rows.push({ state: 'peek mode (world hidden)', ...(await measure(proc.pid, S(60, 15))) });
  await stopProgram(proc);
  referenceRuns.push(await referenceStates(desk));
} finally {
  await desk.stop();
}

rows.push(...(await hidpiRows()));

// The same team in a headless sway session (software rendering, as above).
let sway;
try {
  if (compareOnly) throw new Error('--compare');
  sway = await SwaySession.start({ outputs: MONITORS });
  const home = join(sway.home, 'team');
  mkdirSync(home, { recursive: true });
  await seedTeam(sway, { XDG_DATA_HOME: home });
  const proc = startProgram(sway, home);
  await sleep(S(15, 8));
  const wiggle = wiggler(300, 700, (x) => sway.move(x, 200));
  rows.push({ state: 'sway (Wayland): four champions fighting', ...(await measure(proc.pid, S(60, 15), wiggle)) });
  await sleep(S(45, 45));
  rows.push({ state: 'sway (Wayland): four champions asleep', ...(await measure(proc.pid, S(60, 15))) });
  await stopProgram(proc);
} catch (e) {
  console.log(`no sway rows: ${e.message}`);
} finally {
  await sway?.stop();
}

const tick = compareOnly ? null : await hostTick();
const step = compareOnly ? undefined : await simStep();

const roleNames = [...new Set(rows.flatMap((r) => Object.keys(r.cpu)))];
const pct = (v) => (v === undefined ? '' : `${v.toFixed(1)} %`);
const table = rows.map((r) => ({
  state: r.state,
  ...Object.fromEntries(roleNames.map((n) => [n, pct(r.cpu[n])])),
  all: pct(r.all),
  'memory (PSS)': `${Math.round(r.pssMb)} MB`,
}));
console.log(`\nBrindlow bench${quick ? ' (quick)' : ''}: ${MONITORS.map((m) => `${m.w} x ${m.h}`).join(' + ')} virtual desktop, ${readFileSync('/proc/cpuinfo', 'utf8').match(/^processor/gm).length} cores, CPU as % of one core`);
if (startRuns) console.log(`start-up to the first frame on both monitors: median ${Math.round(startRuns[1])} ms (runs: ${startRuns.map(Math.round).join(', ')})`);
console.table(table);
if (tick) console.log(`host watch-loop tick (${tick.name}): ${tick.us.toFixed(2)} µs CPU`);
if (!compareOnly) console.log(`simulation step (4 units, 60 targets, 30 projectiles, 200 particles): ${step === undefined ? '?' : (step * 1000).toFixed(1)} µs`);
const comparison = compareWithReference(rows, referenceRuns);
const md = [
  `| State | ${roleNames.join(' | ')} | All | Memory |`,
  `|---|${roleNames.map(() => '---|').join('')}---|---|`,
  ...table.map((r) => `| ${r.state} | ${roleNames.map((n) => r[n]).join(' | ')} | ${r.all} | ${r['memory (PSS)']} |`),
].join('\n');
const mdFile = resolve(ROOT, 'build/bench.md');
mkdirSync(dirname(mdFile), { recursive: true });
writeFileSync(mdFile, `${md}\n\n${comparison}\n`);
console.log(`\nas Markdown (also in build/bench.md):\n${md}\n\n${comparison}`);
