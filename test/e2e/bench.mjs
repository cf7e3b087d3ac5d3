// Start-up time to the first rendered frame on both monitors, and the whole
// program's idle CPU use, on a virtual two-monitor desktop.
//   node test/e2e/bench.mjs [idle seconds, default 60] [warm-up seconds, default 65]
// BRINDLOW_BENCH_BINARY names another build of the program to measure idle
// (default build/brindlow), for before/after comparisons.
// The warm-up passes the first minute, in which the status bar's run time
// still changes every second.
import { readFileSync, readdirSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor, sleep } from './desktop.mjs';
import { Harness } from './harness.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const idleSeconds = Number(process.argv[2] ?? 60);
const warmupSeconds = Number(process.argv[3] ?? 65);
const CLK_TCK = 100;

function procStat(pid) {
  try {
    const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const rest = s.slice(s.lastIndexOf(')') + 2).split(' ');
    const comm = s.slice(s.indexOf('(') + 1, s.lastIndexOf(')'));
    return { pid, comm, ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]) };
  } catch {
    return null;
  }
}

function pssKb(pid) {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
  } catch {
    return 0;
  }
}

function tree(root) {
  const all = readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).map(procStat).filter(Boolean);
  const out = [];
  const walk = (pid) => {
    for (const p of all) if (p.ppid === pid) { out.push(p); walk(p.pid); }
  };
  const self = all.find((p) => p.pid === root);
  if (self) out.push(self);
  walk(root);
  return out;
}

const desk = await VirtualDesktop.start();
try {
  await desk.layout([{ w: 1280, h: 720 }, { w: 1280, h: 720 }]);

  // Start-up: from spawn to the first frame each page has drawn (a performance mark the scene sets).
  const runs = [];
  for (let i = 0; i < 3; i++) {
    const t0 = Date.now();
    const app = await Harness.start(desk);
    await app.send('mute', 'cursor');
    const frameAt = async (label) => waitFor(`first frame on ${label}`, async () => {
      const t = await app.eval(label, "(() => { const m = performance.getEntriesByName('first-frame')[0]; return m ? performance.timeOrigin + m.startTime : 0; })()");
      return t > 0 && t;
    }, { timeout: 30000, interval: 50 });
    const [a, b] = await Promise.all([frameAt('main'), frameAt('overlay-1')]);
    runs.push(Math.max(a, b) - t0);
    await app.stop();
  }
  runs.sort((x, y) => x - y);
  console.log(`start-up to first frame on both monitors: median ${Math.round(runs[1])} ms (runs: ${runs.map(Math.round).join(', ')})`);

  // Idle: the shipped program, nothing on the rail, the cursor still.
  const binary = process.env.BRINDLOW_BENCH_BINARY ?? resolve(ROOT, 'build/brindlow');
  const proc = spawn(binary, [], { env: desk.env(), stdio: 'ignore' });
  await sleep(warmupSeconds * 1000);
  const before = tree(proc.pid);
  await sleep(idleSeconds * 1000);
  const after = tree(proc.pid);
  let total = 0;
  let pss = 0;
  const rows = [];
  for (const p of after) {
    const b = before.find((q) => q.pid === p.pid);
    const used = (p.ticks - (b?.ticks ?? 0)) / CLK_TCK;
    total += used;
    const pssMB = Math.round(pssKb(p.pid) / 1024);
    pss += pssMB;
    rows.push({ process: p.comm, pid: p.pid, cpuPercent: +(100 * used / idleSeconds).toFixed(2), pssMB });
  }
  rows.sort((x, y) => y.cpuPercent - x.cpuPercent);
  console.log(`idle over ${idleSeconds} s, ${warmupSeconds} s after start: ${(100 * total / idleSeconds).toFixed(2)} % of one core, ${pss} MB (PSS)`);
  console.table(rows);
  proc.kill('SIGTERM');
  await sleep(500);
} finally {
  await desk.stop();
}
