// hud-harness.html's script: the real page with the bus probe and the HUD probe.
import { init } from '../../src/app/game';
import { busProbe } from './bus-probe';
import { hudProbe } from './hud-probe';

const probe = busProbe();
init({
  configure(g) {
    probe.configure(g);
    hudProbe();
  },
}).catch((err: unknown) => console.error('scene start failed', err));
