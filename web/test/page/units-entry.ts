// units-harness.html's script: the real page with the bus probe and the units probe.
import { init } from '../../src/app/game';
import { busProbe } from './bus-probe';
import { unitsProbe } from './units-probe';

const probe = busProbe();
init({
  configure(g) {
    probe.configure(g);
    unitsProbe(g);
  },
}).catch((err: unknown) => console.error('scene start failed', err));
