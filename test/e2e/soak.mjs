// A long run of the whole program: the team fights for a given number of
// minutes (the mouse moved every 2 s), then sleeps; the process tree's memory
// and CPU are read every minute, with what the home page holds (elements, performance
// entries), and the fight's slope is fitted over minutes 5 to the end: the
// first minutes fill caches and pools, a leak shows after them. The trend is
// read from anonymous memory (what the processes allocated): PSS and private
// memory also move when other programs on the machine map the same libraries
// (another WebKit program starting or ending).
//   node test/e2e/bench.mjs --soak MINUTES
// Runs the test build (same program, with the probe that reads the page).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor, sleep } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';
import { memoryByRole, tree, CLK_TCK } from './proctree.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SOAK_FROM_MINUTE = 5;
// At most this much more at the end than at the fifth minute.
export const SOAK_LIMIT_MB = 10;

/** Least-squares slope of `ys` against `xs`. */
export function slope(xs, ys) {
  const n = xs.length;
  if (n < 2) return 0;
  const mx = xs.reduce((a, b) => a + b, 0) / n;
  const my = ys.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  for (let i = 0; i < n; i++) {
    num += (xs[i] - mx) * (ys[i] - my);
    den += (xs[i] - mx) ** 2;
  }
  return den ? num / den : 0;
}

const PAGE_PROBE = `({ elements: document.getElementsByTagName('*').length,
  entries: performance.getEntries().length })`;

const treeTicks = (pid) => tree(pid).reduce((sum, p) => sum + p.ticks, 0);

async function sample(app, phase, minute, cpu) {
  const mem = memoryByRole(app.proc.pid);
  const page = await app.eval('main', PAGE_PROBE).catch(() => ({}));
  return { phase, minute, mb: mem.anon, pss: mem.pss, by: mem.by, cpu, ...page };
}

function line(s) {
  const by = Object.entries(s.by).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', ');
  return `${s.phase} minute ${String(s.minute).padStart(2)}: anonymous ${s.mb.toFixed(1)} MB (${by}), PSS ${s.pss.toFixed(1)} MB; CPU ${s.cpu.toFixed(1)} %; page: ${s.elements ?? '?'} elements, ${s.entries ?? '?'} performance entries`;
}

/**
 * Fights for `minutes`, then sleeps for `sleepMinutes`, on `monitors`. Prints a
 * line a minute and the summary; returns the samples and the figures.
 */
export async function soak({ minutes, sleepMinutes = 5, monitors, env = {}, log = console.log }) {
  const samples = [];
  const desk = await VirtualDesktop.start();
  let app;
  try {
    await desk.layout(monitors);
    const home = join(desk.home, 'soak');
    mkdirSync(home, { recursive: true });
    await seedTeam(desk, { XDG_DATA_HOME: home, ...env });
    app = await Harness.start(desk, { env: { XDG_DATA_HOME: home, ...env } });
    await app.send('mute', 'cursor');
    await app.pageReady('main');
    await waitFor('the team on the rail', async () => (await app.eval('main', "document.querySelectorAll('.hit').length")) === 4,
      { timeout: 60000, interval: 500 });
    const minute = async (phase, m, during) => {
      const t0 = Date.now();
      const ticks0 = treeTicks(app.proc.pid);
      const end = t0 + 60000;
      await during(end);
      if (end > Date.now()) await sleep(end - Date.now());
      // The whole tree's CPU over the minute, as % of one core.
      const cpu = (100 * (treeTicks(app.proc.pid) - ticks0)) / CLK_TCK / ((Date.now() - t0) / 1000);
      const s = await sample(app, phase, m, cpu);
      samples.push(s);
      log(line(s));
    };
    let x = 300;
    const wiggle = async (end) => {
      while (Date.now() < end - 100) {
        x = x === 300 ? 700 : 300;
        await desk.x('xdotool', ['mousemove', String(x), '200']);
        await sleep(Math.min(2000, Math.max(0, end - Date.now())));
      }
    };
    for (let m = 1; m <= minutes; m++) await minute('fighting', m, wiggle);
    for (let m = 1; m <= sleepMinutes; m++) await minute('asleep', m, async () => {});
  } finally {
    await app?.stop();
    await desk.stop();
  }
  const fight = samples.filter((s) => s.phase === 'fighting' && s.minute >= SOAK_FROM_MINUTE);
  const fifth = fight[0];
  const last = samples.filter((s) => s.phase === 'fighting').at(-1);
  const asleep = samples.filter((s) => s.phase === 'asleep').at(-1);
  const result = {
    samples,
    slope: slope(fight.map((s) => s.minute), fight.map((s) => s.mb)),
    growth: fifth && last ? last.mb - fifth.mb : undefined,
    asleepGrowth: fifth && asleep ? asleep.mb - fifth.mb : undefined,
  };
  const mb = (v) => (v === undefined ? '?' : `${v >= 0 ? '+' : ''}${v.toFixed(1)} MB`);
  log(`\nsoak: ${minutes} min fighting, ${sleepMinutes} min asleep on ${monitors.map((m) => `${m.w} x ${m.h}`).join(' + ')}`);
  log(`anonymous memory, slope over minutes ${SOAK_FROM_MINUTE}..${minutes}: ${result.slope.toFixed(2)} MB/min`);
  log(`end of the fight against minute ${SOAK_FROM_MINUTE}: ${mb(result.growth)} (at most ${SOAK_LIMIT_MB} MB); asleep at the end: ${mb(result.asleepGrowth)}`);
  const md = [
    '| Phase | Minute | Anonymous | PSS | CPU | Elements |',
    '|---|---|---|---|---|---|',
    ...samples.map((s) => `| ${s.phase} | ${s.minute} | ${s.mb.toFixed(1)} MB | ${s.pss.toFixed(1)} MB | ${s.cpu.toFixed(1)} % | ${s.elements ?? '?'} |`),
  ].join('\n');
  const file = resolve(ROOT, 'build/soak.md');
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, `${md}\n\nslope ${result.slope.toFixed(2)} MB/min, end − minute ${SOAK_FROM_MINUTE}: ${mb(result.growth)}\n`);
  log(`(table in build/soak.md)`);
  return result;
}
