// hud-harness.html: the real scene between the bus probe and the HUD probe.
import { serveTestPage } from './testPages';

export const HUD_URL = '/test/page/hud-harness.html';
export const serveHudHarness = () => serveTestPage('hud-harness.html');
