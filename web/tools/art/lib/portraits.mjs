// Head-and-shoulders portraits in three moods. The face sits in the upper middle so
// the menu's top-centre crops (108 x 138, 48 x 56) keep it.
const INK = '#241a12';

const LOOK = {
  archer: { accent: '#86c05a', skin: '#f0c09a', cloth: '#3f8a3c', clothDark: '#2b5e2c', hair: '#b0502c' },
  mage: { accent: '#c9a356', skin: '#f2c6a4', cloth: '#c0243c', clothDark: '#7a1426', hair: '#3a2228' },
  wizard: { accent: '#9b8bff', skin: '#e6b896', cloth: '#3d4fae', clothDark: '#27336f', hair: '#ece6dc' },
  rogue: { accent: '#9b6bff', skin: '#d9a47e', cloth: '#3a3550', clothDark: '#24202f', hair: '#1e1b26' },
};

function eyes(mood, { glow = false, y = 240 } = {}) {
  const fill = glow ? '#f0dca8' : INK;
  if (mood === 'happy') {
    return `<path d="M196 ${y + 6} Q214 ${y - 16} 232 ${y + 6} M280 ${y + 6} Q298 ${y - 16} 316 ${y + 6}" stroke="${fill}" stroke-width="9" fill="none" stroke-linecap="round"/>`;
  }
  if (mood === 'sleepy') {
    return `<path d="M194 ${y} Q214 ${y + 14} 234 ${y} M278 ${y} Q298 ${y + 14} 318 ${y}" stroke="${fill}" stroke-width="8" fill="none" stroke-linecap="round"/>`;
  }
  const ry = glow ? 8 : 16;
  return (
    `<ellipse cx="214" cy="${y}" rx="12" ry="${ry}" fill="${fill}"/><ellipse cx="298" cy="${y}" rx="12" ry="${ry}" fill="${fill}"/>` +
    (glow
      ? ''
      : `<circle cx="218" cy="${y - 6}" r="4.5" fill="#fff"/><circle cx="302" cy="${y - 6}" r="4.5" fill="#fff"/>`)
  );
}

function mouth(mood, y = 300) {
  if (mood === 'happy')
    return `<path d="M224 ${y - 4} Q256 ${y + 34} 288 ${y - 4} Z" fill="#7a2a2a" stroke="${INK}" stroke-width="5" stroke-linejoin="round"/><path d="M236 ${y + 2} L276 ${y + 2}" stroke="#fff" stroke-width="6"/>`;
  if (mood === 'sleepy')
    return `<ellipse cx="262" cy="${y + 4}" rx="9" ry="7" fill="#7a2a2a" stroke="${INK}" stroke-width="4"/>`;
  return `<path d="M234 ${y} Q256 ${y + 12} 278 ${y}" stroke="${INK}" stroke-width="6" fill="none" stroke-linecap="round"/>`;
}

const blush = (mood) =>
  mood === 'happy'
    ? `<ellipse cx="190" cy="282" rx="20" ry="11" fill="#ff7a7a" opacity="0.45"/><ellipse cx="322" cy="282" rx="20" ry="11" fill="#ff7a7a" opacity="0.45"/>`
    : '';
const zzz = (mood) =>
  mood === 'sleepy'
    ? `<g fill="none" stroke="#f0dca8" stroke-linejoin="round" stroke-linecap="round"><path d="M372 118 L404 118 L372 150 L404 150" stroke-width="9"/><path d="M420 70 L444 70 L420 94 L444 94" stroke-width="7"/></g>`
    : '';
const brows = (mood, color, y = 206) => {
  const lift = mood === 'happy' ? -8 : mood === 'sleepy' ? 6 : 0;
  return `<path d="M192 ${y + lift} Q214 ${y - 10 + lift} 236 ${y + lift} M276 ${y + lift} Q298 ${y - 10 + lift} 320 ${y + lift}" stroke="${color}" stroke-width="9" fill="none" stroke-linecap="round"/>`;
};

const head = (L) =>
  `<rect x="226" y="300" width="60" height="70" fill="${L.skin}"/><ellipse cx="256" cy="240" rx="100" ry="110" fill="url(#skin)" stroke="${INK}" stroke-width="6"/><ellipse cx="160" cy="256" rx="14" ry="22" fill="${L.skin}" stroke="${INK}" stroke-width="5"/><ellipse cx="352" cy="256" rx="14" ry="22" fill="${L.skin}" stroke="${INK}" stroke-width="5"/><path d="M252 258 Q246 276 258 280" stroke="#b07a5a" stroke-width="5" fill="none" stroke-linecap="round"/>`;
const shoulders = (_L) =>
  `<path d="M40 512 C44 404 132 352 256 352 C380 352 468 404 472 512 Z" fill="url(#cloth)" stroke="${INK}" stroke-width="6"/>`;

const PARTS = {
  archer: (L, mood) => ({
    back:
      `<path d="M78 500 C20 360 60 150 150 70" stroke="#9a6430" stroke-width="16" fill="none" stroke-linecap="round"/><path d="M78 500 L150 70" stroke="#f0e6c8" stroke-width="4"/>` +
      `<path d="M330 150 C420 170 430 300 396 420 C380 360 360 260 330 220 Z" fill="${L.hair}" stroke="${INK}" stroke-width="6"/>` +
      `<g stroke="${INK}" stroke-width="5"><path d="M372 250 L420 170 L436 182 L392 262 Z" fill="#8a5a34"/><path d="M412 172 L418 120 L440 150 Z M426 180 L450 140 L456 176 Z" fill="#e8e0cc"/></g>`,
    front: `<path d="M120 512 C130 420 170 380 256 378 C342 380 382 420 392 512" fill="none" stroke="${L.clothDark}" stroke-width="26"/><path d="M150 200 C150 110 220 100 256 104 C320 100 370 130 362 230 C340 170 300 150 260 150 C230 175 190 180 150 200 Z" fill="${L.hair}" stroke="${INK}" stroke-width="6"/>`,
    face: brows(mood, '#7a3018') + eyes(mood) + blush(mood) + mouth(mood),
  }),
  mage: (L, mood) => ({
    back: `<path d="M126 380 C90 220 140 60 256 40 C372 60 422 220 386 380 Z" fill="${L.clothDark}" stroke="${INK}" stroke-width="6"/>`,
    front:
      `<path d="M150 196 C160 140 210 126 256 126 C302 126 352 140 362 196 C330 170 290 160 256 176 C222 160 182 170 150 196 Z" fill="${L.hair}" stroke="${INK}" stroke-width="5"/><path d="M152 168 Q256 130 360 168" stroke="#e3c074" stroke-width="10" fill="none"/><path d="M240 146 L256 128 L272 146 L256 164 Z" fill="#ffd36a" stroke="${INK}" stroke-width="4"/>` +
      `<path d="M140 380 L256 420 L372 380 L360 350 L256 380 L152 350 Z" fill="#e3c074" stroke="${INK}" stroke-width="5"/>` +
      `<circle cx="96" cy="440" r="62" fill="url(#glow)"/><circle cx="96" cy="440" r="30" fill="#fff4d0" stroke="#ffd36a" stroke-width="8"/>`,
    face: brows(mood, '#3a2228') + eyes(mood) + blush(mood) + mouth(mood),
  }),
  wizard: (L, mood) => ({
    back: `<path d="M330 460 L430 40" stroke="#7a5230" stroke-width="18" stroke-linecap="round"/><circle cx="432" cy="40" r="24" fill="#b79bff" stroke="${INK}" stroke-width="5"/>`,
    front:
      `<path d="M140 180 C160 140 200 150 256 150 C312 150 352 140 372 180" fill="none"/>` +
      `<path d="M130 360 C140 300 170 290 200 300 C230 330 282 330 312 300 C342 290 372 300 382 360 C360 460 300 500 256 506 C212 500 152 460 130 360 Z" fill="#ece6dc" stroke="${INK}" stroke-width="6"/>` +
      `<path d="M230 316 Q256 300 282 316" stroke="${INK}" stroke-width="5" fill="none"/>` +
      `<ellipse cx="256" cy="168" rx="196" ry="38" fill="url(#hat)" stroke="${INK}" stroke-width="6"/><path d="M158 164 C176 110 200 60 240 30 C270 8 320 2 360 20 C320 30 300 60 300 100 C302 130 320 150 354 164 Z" fill="url(#hat)" stroke="${INK}" stroke-width="6"/><path d="M162 150 C220 134 300 134 350 150 L354 166 C300 152 220 152 158 166 Z" fill="#e3c074" stroke="${INK}" stroke-width="4"/>`,
    face:
      `<path d="M186 212 Q214 196 240 214 M272 214 Q298 196 326 212" stroke="#ece6dc" stroke-width="16" fill="none" stroke-linecap="round"/>` +
      eyes(mood, { y: 244 }) +
      blush(mood) +
      (mood === 'happy'
        ? `<path d="M236 318 Q256 336 276 318" stroke="${INK}" stroke-width="6" fill="#7a2a2a"/>`
        : mood === 'sleepy'
          ? `<ellipse cx="258" cy="322" rx="8" ry="6" fill="#7a2a2a"/>`
          : ''),
  }),
  rogue: (L, mood) => ({
    back: `<path d="M120 370 C84 220 140 60 256 44 C330 36 400 80 420 150 C450 160 470 200 468 240 C430 210 410 210 392 220 C400 280 396 330 392 370 Z" fill="${L.clothDark}" stroke="${INK}" stroke-width="6"/>`,
    front:
      `<path d="M150 250 C140 150 200 110 256 110 C312 110 372 150 362 250 C340 190 300 168 256 168 C212 168 172 190 150 250 Z" fill="${L.cloth}" stroke="${INK}" stroke-width="5"/>` +
      `<path d="M154 262 C200 250 312 250 358 262 C360 330 320 370 256 372 C192 370 152 330 154 262 Z" fill="${L.hair}" stroke="${INK}" stroke-width="5"/>` +
      `<path d="M120 420 C200 400 312 400 392 420 L400 452 C312 432 200 432 112 452 Z" fill="#9b6bff" stroke="${INK}" stroke-width="5"/>` +
      `<g stroke="${INK}" stroke-width="5"><path d="M352 500 L440 330 L452 336 L372 508 Z" fill="#dfe6ee"/><path d="M338 478 L390 504" stroke="#c9a356" stroke-width="12"/></g>`,
    face: brows(mood, '#1e1b26', 214) + eyes(mood, { glow: true, y: 236 }),
  }),
};

export function portraitSvg(id, mood) {
  const L = LOOK[id];
  const p = PARTS[id](L, mood);
  const tilt = mood === 'sleepy' ? 'rotate(-6 256 330)' : mood === 'happy' ? 'rotate(3 256 330)' : '';
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512" width="512" height="512"><defs>
<radialGradient id="bg" cx="0.5" cy="0.45" r="0.5"><stop offset="0" stop-color="${L.accent}" stop-opacity="0.55"/><stop offset="0.7" stop-color="${L.accent}" stop-opacity="0.18"/><stop offset="1" stop-color="${L.accent}" stop-opacity="0"/></radialGradient>
<radialGradient id="skin" cx="0.42" cy="0.38" r="0.7"><stop offset="0" stop-color="${L.skin}"/><stop offset="1" stop-color="${L.skin}" stop-opacity="1"/><stop offset="1" stop-color="#000"/></radialGradient>
<linearGradient id="cloth" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${L.cloth}"/><stop offset="1" stop-color="${L.clothDark}"/></linearGradient>
<linearGradient id="hat" x1="0" y1="0" x2="0.4" y2="1"><stop offset="0" stop-color="#4d5fc0"/><stop offset="1" stop-color="#27336f"/></linearGradient>
<radialGradient id="glow"><stop offset="0" stop-color="#ffe9a8"/><stop offset="0.5" stop-color="#ffd36a" stop-opacity="0.6"/><stop offset="1" stop-color="#e07a3a" stop-opacity="0"/></radialGradient>
</defs><circle cx="256" cy="240" r="250" fill="url(#bg)"/>${p.back}${shoulders(L)}<g transform="${tilt}">${head(L)}${p.face}${p.front}</g>${zzz(mood)}</svg>`;
}
