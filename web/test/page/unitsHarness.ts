// units-harness.html: the real scene plus the bus probe.
import { serveTestPage } from './testPages';

export const HARNESS_URL = '/test/page/units-harness.html';
export const serveUnitsHarness = () => serveTestPage('units-harness.html');
