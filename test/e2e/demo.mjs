// Runs the shipped program on a virtual two-monitor desktop (Xorg dummy driver
// and a compositor) with a team on the rail and writes screenshots of the whole desktop.
//   node test/e2e/demo.mjs [seconds to keep running, default 12]
import { mkdirSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, sleep } from './desktop.mjs';
import { seedTeam } from './harness.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const OUT = resolve(ROOT, 'build/screenshots');
const seconds = Number(process.argv[2] ?? 12);

mkdirSync(OUT, { recursive: true });
const desk = await VirtualDesktop.start();
try {
  // A desktop-coloured backdrop so the overlays' transparency shows.
  await desk.x('xsetroot', ['-solid', '#35546b']).catch(() => {});
  await desk.layout([{ w: 1280, h: 720 }, { w: 1024, h: 600 }]);
  console.log(`virtual desktop ${desk.display}: ${JSON.stringify(await desk.monitors())}`);
  // A first run of the test build owns the whole team, so the demo has champions on the rail.
  await seedTeam(desk);
  const proc = spawn(resolve(ROOT, 'build/brindlow'), [], { env: desk.env(), stdio: 'inherit' });
  const shots = [];
  const step = Math.max(2, Math.floor(seconds / 3));
  for (let t = step; t <= seconds; t += step) {
    await sleep(step * 1000);
    const file = resolve(OUT, `desktop-${String(t).padStart(2, '0')}s.png`);
    await desk.screenshot(file);
    shots.push(file);
  }
  proc.kill('SIGTERM');
  await sleep(500);
  console.log(`screenshots:\n${shots.join('\n')}`);
} finally {
  await desk.stop();
}
