// Runs the shipped program on a virtual two-monitor desktop (Xorg dummy driver
// and a compositor) with a team on the rail and writes screenshots of the whole
// desktop; then the same in a headless sway session (build/screenshots/wayland/).
//   node test/e2e/demo.mjs [seconds to keep running, default 12]
import { mkdirSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, sleep } from './desktop.mjs';
import { SwaySession } from './sway.mjs';
import { seedTeam } from './harness.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const OUT = resolve(ROOT, 'build/screenshots');
const seconds = Number(process.argv[2] ?? 12);

const MONITORS = [{ w: 1280, h: 720 }, { w: 1024, h: 600 }];

/** Seeds a team, runs the program on `desk` for `seconds`, and writes `shoot(file)` pictures into `dir`. */
async function demo(desk, dir, shoot) {
  mkdirSync(dir, { recursive: true });
  // A first run of the test build owns the whole team, so the demo has champions on the rail.
  await seedTeam(desk);
  const proc = spawn(resolve(ROOT, 'build/brindlow'), [], { env: desk.env(), stdio: 'inherit' });
  const shots = [];
  const step = Math.max(2, Math.floor(seconds / 3));
  for (let t = step; t <= seconds; t += step) {
    await sleep(step * 1000);
    const file = resolve(dir, `desktop-${String(t).padStart(2, '0')}s.png`);
    await shoot(file);
    shots.push(file);
  }
  proc.kill('SIGTERM');
  await sleep(500);
  return shots;
}

const desk = await VirtualDesktop.start();
try {
  // A desktop-coloured backdrop so the overlays' transparency shows.
  await desk.x('xsetroot', ['-solid', '#35546b']).catch(() => {});
  await desk.layout(MONITORS);
  console.log(`virtual desktop ${desk.display}: ${JSON.stringify(await desk.monitors())}`);
  console.log(`screenshots:\n${(await demo(desk, OUT, (f) => desk.screenshot(f))).join('\n')}`);
} finally {
  await desk.stop();
}

let sway;
try {
  sway = await SwaySession.start({ outputs: MONITORS });
  console.log(`headless sway ${sway.wayland}: ${JSON.stringify(await sway.monitors())}`);
  await sway.move(MONITORS[0].w + 900, 500);
  console.log(`Wayland screenshots:\n${(await demo(sway, resolve(OUT, 'wayland'), (f) => sway.screenshot(f))).join('\n')}`);
} catch (e) {
  console.log(`no Wayland screenshots: ${e.message}`);
} finally {
  await sway?.stop();
}
