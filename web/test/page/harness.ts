// Test-only page: the page's real region glue, reachable from the test, built
// apart from the shipped page.

import { createInteractivity, sendToHost } from '../../src/interactivity';

const { setRegion, setRegionFromEl } = createInteractivity(sendToHost);

declare global {
  interface Window {
    __regions: { setRegion: typeof setRegion; setRegionFromEl: typeof setRegionFromEl };
  }
}

window.__regions = { setRegion, setRegionFromEl };

// Through the CSSOM: the test server's policy refuses inline style attributes.
const panel = document.getElementById('panel');
if (panel) Object.assign(panel.style, { position: 'fixed', left: '30px', top: '20px', width: '100px', height: '50px' });

// One user event, one handler, five changes.
document.getElementById('five')?.addEventListener('click', () => {
  for (let i = 0; i < 5; i++) setRegion(`r${i}`, { x: i * 10, y: 0, w: 8, h: 8 });
});
