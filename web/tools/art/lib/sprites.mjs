// Every 2D sprite as SVG rendered to PNG: element sigils, projectiles, menu, item and
// weapon icons share one look (a gilt glyph on a dark plate with a gilt rim, the menu's
// colours) and stay bold enough to read at 15 px.
import { Resvg } from '@resvg/resvg-js';
import { portraitSvg } from './portraits.mjs';

export const SIZE = 256;
export const PORTRAIT_SIZE = 512;

export const T = {
  ob0: '#15110d',
  ob1: '#1b1610',
  ob2: '#221c14',
  line: '#3a352b',
  gilt: '#c9a356',
  bright: '#e3c074',
  pale: '#f0dca8',
  deep: '#7d5e27',
  muted: '#a99a78',
};
export const ELEMENTS = { nature: '#86c05a', arcane: '#c9a356', storm: '#9b6bff', fire: '#e07a3a', frost: '#5aa9d8' };
export const ELEMENT_ORDER = ['nature', 'arcane', 'storm', 'fire', 'frost'];
export const WEAPONS = {
  archer: ['thornsong', 'glyphstring', 'voltquiver', 'embercall', 'rimeglass'],
  mage: ['verdant', 'glyphcore', 'tempest', 'embercrown', 'rimecrystal'],
  wizard: ['thornwood', 'runeknot', 'sparkknot', 'cinderbrand', 'frostbough'],
  rogue: ['thornfang', 'glyphedge', 'voltfang', 'emberpoint', 'rimeshard'],
};
export const MENU = [
  'home',
  'bell',
  'team',
  'weapon',
  'omens',
  'inventory',
  'upgrades',
  'unlock',
  'cosmetics',
  'deploy',
  'settings',
];
export const ITEMS = ['lure', 'potion', 'scroll', 'gem', 'key', 'chest', 'shards', 'essence'];
export const PROJECTILES = ['arrow', 'magic', 'lightning', 'knife'];
export const MOODS = ['neutral', 'happy', 'sleepy'];

const mixHex = (a, b, k) => {
  const pa = [1, 3, 5].map((i) => parseInt(a.slice(i, i + 2), 16));
  const pb = [1, 3, 5].map((i) => parseInt(b.slice(i, i + 2), 16));
  return `#${pa
    .map((v, i) =>
      Math.round(v + (pb[i] - v) * k)
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
};
export const lighten = (c, k) => mixHex(c, '#ffffff', k);
export const darken = (c, k) => mixHex(c, '#000000', k);

export function render(svg, size = SIZE) {
  return new Resvg(svg, { fitTo: { mode: 'width', value: size }, font: { loadSystemFonts: false } }).render().asPng();
}

const wrap = (
  body,
  defs = '',
) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256"><defs>
<linearGradient id="gilt" x1="0" y1="0" x2="0.35" y2="1"><stop offset="0" stop-color="${T.pale}"/><stop offset="0.45" stop-color="${T.bright}"/><stop offset="1" stop-color="${T.deep}"/></linearGradient>
<radialGradient id="plate" cx="0.42" cy="0.35" r="0.75"><stop offset="0" stop-color="#2e261b"/><stop offset="0.7" stop-color="${T.ob1}"/><stop offset="1" stop-color="#0d0a07"/></radialGradient>
${defs}</defs>${body}</svg>`;

const grad = (id, c) =>
  `<linearGradient id="${id}" x1="0" y1="0" x2="0.3" y2="1"><stop offset="0" stop-color="${lighten(c, 0.55)}"/><stop offset="0.5" stop-color="${c}"/><stop offset="1" stop-color="${darken(c, 0.35)}"/></linearGradient>`;

// The shared plate: dark disc, gilt rim, an optional tint of colour in its centre.
const plate = (tint) =>
  `<circle cx="128" cy="128" r="116" fill="url(#plate)"/>${tint ? `<circle cx="128" cy="128" r="112" fill="${tint}" opacity="0.22"/>` : ''}<circle cx="128" cy="128" r="116" fill="none" stroke="url(#gilt)" stroke-width="10"/><circle cx="128" cy="128" r="104" fill="none" stroke="${T.deep}" stroke-width="2" opacity="0.8"/>`;

// A glyph: dark outline under a gradient fill so it holds against any background.
const glyph = (d, fill = 'url(#gilt)', outline = 10) =>
  `<path d="${d}" fill="none" stroke="${T.ob0}" stroke-width="${outline}" stroke-linejoin="round"/><path d="${d}" fill="${fill}"/>`;
const line = (d, color = 'url(#gilt)', w = 14) =>
  `<path d="${d}" fill="none" stroke="${T.ob0}" stroke-width="${w + 9}" stroke-linecap="round" stroke-linejoin="round"/><path d="${d}" fill="none" stroke="${color}" stroke-width="${w}" stroke-linecap="round" stroke-linejoin="round"/>`;

const star = (cx, cy, n, r0, r1, rot = -90) => {
  const pts = [];
  for (let i = 0; i < n * 2; i++) {
    const a = ((rot + (i * 180) / n) * Math.PI) / 180;
    const r = i % 2 ? r1 : r0;
    pts.push(`${(cx + r * Math.cos(a)).toFixed(1)} ${(cy + r * Math.sin(a)).toFixed(1)}`);
  }
  return `M${pts.join(' L')} Z`;
};
const gear = (cx, cy, teeth, r0, r1) => {
  const pts = [];
  for (let i = 0; i < teeth * 4; i++) {
    const a = (i / (teeth * 4)) * 2 * Math.PI;
    const r = i % 4 < 2 ? r1 : r0;
    pts.push(`${(cx + r * Math.cos(a)).toFixed(1)} ${(cy + r * Math.sin(a)).toFixed(1)}`);
  }
  return `M${pts.join(' L')} Z`;
};

// Element motifs, centred, about 150 px across.
export const ELEMENT_GLYPH = {
  nature: (f) =>
    glyph('M128 38 C196 74 204 156 128 218 C52 156 60 74 128 38 Z', f) +
    `<path d="M128 70 L128 196 M128 120 L156 98 M128 150 L100 126" stroke="${T.ob0}" stroke-width="7" stroke-linecap="round" fill="none" opacity="0.75"/>`,
  arcane: (f) =>
    glyph(star(128, 128, 8, 90, 44), f) +
    `<circle cx="128" cy="128" r="22" fill="${T.ob0}"/><circle cx="128" cy="128" r="11" fill="${T.pale}"/>`,
  storm: (f) => glyph('M150 30 L74 140 L120 140 L100 226 L184 106 L136 106 L160 30 Z', f),
  fire: (f) =>
    glyph(
      'M128 30 C150 78 198 104 186 160 C178 202 152 222 128 222 C100 222 70 202 68 160 C66 122 96 108 100 72 C116 92 118 108 122 120 C134 92 132 62 128 30 Z',
      f,
    ) +
    `<path d="M128 222 C110 222 98 206 100 186 C102 168 118 160 122 140 C134 160 156 170 154 192 C152 210 142 222 128 222 Z" fill="${T.pale}" opacity="0.85"/>`,
  frost: (f) => {
    let d = '';
    for (let i = 0; i < 6; i++) {
      const a = (i * Math.PI) / 3 - Math.PI / 2;
      const x = 128 + 88 * Math.cos(a);
      const y = 128 + 88 * Math.sin(a);
      d += `M128 128 L${x.toFixed(1)} ${y.toFixed(1)} `;
      const bx = 128 + 56 * Math.cos(a);
      const by = 128 + 56 * Math.sin(a);
      for (const s of [-1, 1]) {
        const b = a + (s * Math.PI) / 4;
        d += `M${bx.toFixed(1)} ${by.toFixed(1)} L${(bx + 28 * Math.cos(b)).toFixed(1)} ${(by + 28 * Math.sin(b)).toFixed(1)} `;
      }
    }
    return line(d, f, 15);
  },
};

function sigil(el) {
  const c = ELEMENTS[el];
  return wrap(
    plate(c) + `<g transform="translate(128 128) scale(0.8) translate(-128 -128)">${ELEMENT_GLYPH[el]('url(#el)')}</g>`,
    grad('el', c),
  );
}

const MENU_GLYPH = {
  home: () => glyph('M128 42 L220 122 L194 122 L194 206 L150 206 L150 156 L106 156 L106 206 L62 206 L62 122 L36 122 Z'),
  bell: () =>
    glyph(
      'M128 34 C138 34 144 40 144 50 L144 56 C174 64 190 92 190 124 L190 156 L212 184 L212 196 L44 196 L44 184 L66 156 L66 124 C66 92 82 64 112 56 L112 50 C112 40 118 34 128 34 Z',
    ) + glyph('M104 206 A24 24 0 0 0 152 206 Z'),
  team: () =>
    glyph('M128 60 A30 30 0 1 1 127.9 60 Z M70 210 C70 160 96 136 128 136 C160 136 186 160 186 210 Z') +
    glyph(
      'M66 86 A22 22 0 1 1 65.9 86 Z M24 196 C24 160 42 142 66 142 C78 142 88 146 96 154 C84 168 78 184 76 196 Z',
      'url(#gilt)',
      8,
    ) +
    glyph(
      'M190 86 A22 22 0 1 1 189.9 86 Z M232 196 C232 160 214 142 190 142 C178 142 168 146 160 154 C172 168 178 184 180 196 Z',
      'url(#gilt)',
      8,
    ),
  weapon: () =>
    glyph('M196 36 L220 36 L220 60 L112 168 L88 144 Z') +
    glyph('M60 36 L36 36 L36 60 L144 168 L168 144 Z') +
    glyph('M72 132 L124 184 L112 196 L60 144 Z M184 132 L132 184 L144 196 L196 144 Z') +
    glyph('M92 182 L74 200 L56 218 L38 200 L56 182 L74 164 Z M164 182 L182 200 L200 218 L218 200 L200 182 L182 164 Z'),
  omens: () =>
    glyph('M24 128 C64 64 192 64 232 128 C192 192 64 192 24 128 Z') +
    `<circle cx="128" cy="128" r="40" fill="${T.ob0}"/><circle cx="128" cy="128" r="24" fill="url(#gilt)"/><circle cx="118" cy="118" r="8" fill="${T.pale}"/>` +
    glyph(star(128, 34, 4, 22, 6)) +
    glyph(star(200, 200, 4, 16, 5)) +
    glyph(star(56, 200, 4, 16, 5)),
  inventory: () =>
    glyph('M96 74 C96 40 160 40 160 74 L148 74 C148 54 108 54 108 74 Z') +
    glyph(
      'M56 96 C56 80 66 72 82 72 L174 72 C190 72 200 80 200 96 L208 200 C208 214 200 222 186 222 L70 222 C56 222 48 214 48 200 Z',
    ) +
    `<path d="M56 120 L200 120" stroke="${T.ob0}" stroke-width="8"/><rect x="112" y="108" width="32" height="40" rx="6" fill="${T.ob0}"/><rect x="120" y="116" width="16" height="24" rx="3" fill="url(#gilt)"/>`,
  upgrades: () =>
    glyph('M128 28 L212 112 L172 112 L128 68 L84 112 L44 112 Z') +
    glyph('M128 98 L212 182 L172 182 L128 138 L84 182 L44 182 Z') +
    glyph('M104 190 L152 190 L152 228 L104 228 Z'),
  unlock: () =>
    line('M92 112 L92 76 C92 40 156 36 162 70', 'url(#gilt)', 18) +
    glyph(
      'M52 112 L204 112 C212 112 216 116 216 124 L216 208 C216 216 212 220 204 220 L52 220 C44 220 40 216 40 208 L40 124 C40 116 44 112 52 112 Z',
    ) +
    `<circle cx="128" cy="152" r="15" fill="${T.ob0}"/><path d="M120 156 L136 156 L142 194 L114 194 Z" fill="${T.ob0}"/>`,
  cosmetics: () =>
    glyph('M128 30 A66 66 0 1 1 127.9 30 Z') +
    `<circle cx="128" cy="96" r="46" fill="${T.ob0}"/><path d="M100 80 C108 66 124 60 138 62" stroke="${T.pale}" stroke-width="8" stroke-linecap="round" fill="none"/>` +
    glyph('M114 160 L142 160 L146 226 L110 226 Z') +
    glyph(star(198, 62, 4, 30, 8)),
  deploy: () =>
    line('M64 226 L64 34', 'url(#gilt)', 16) +
    glyph('M72 40 L210 40 L180 84 L210 128 L72 128 Z') +
    glyph('M40 214 L88 214 L96 230 L32 230 Z'),
  settings: () =>
    glyph(gear(128, 128, 9, 70, 98)) +
    `<circle cx="128" cy="128" r="34" fill="${T.ob0}"/><circle cx="128" cy="128" r="16" fill="url(#gilt)"/>`,
};

const menuIcon = (name) =>
  wrap(plate() + `<g transform="translate(128 128) scale(0.74) translate(-128 -128)">${MENU_GLYPH[name]()}</g>`);

const ITEM_GLYPH = {
  lure: () =>
    line('M128 24 L128 62', T.pale, 6) +
    glyph('M128 60 C170 84 176 150 128 200 C80 150 86 84 128 60 Z', 'url(#c1)') +
    `<circle cx="128" cy="112" r="14" fill="${T.ob0}"/><circle cx="124" cy="108" r="6" fill="${T.pale}"/>` +
    line('M128 200 L128 224 C128 240 104 240 102 222', 'url(#gilt)', 8) +
    glyph('M92 150 L56 176 L96 168 Z M164 150 L200 176 L160 168 Z', 'url(#c2)', 6),
  potion: () =>
    glyph(
      'M104 36 L152 36 L152 52 L146 52 L146 90 C186 104 208 136 208 168 C208 208 172 232 128 232 C84 232 48 208 48 168 C48 136 70 104 110 90 L110 52 L104 52 Z',
      'url(#glass)',
    ) +
    `<path d="M58 160 C80 150 100 172 128 164 C156 156 176 150 198 160 C200 198 170 224 128 224 C86 224 56 198 58 160 Z" fill="url(#c1)"/><ellipse cx="94" cy="142" rx="10" ry="22" fill="#ffffff" opacity="0.45" transform="rotate(28 94 142)"/>` +
    glyph('M100 24 L156 24 L156 46 L100 46 Z'),
  scroll: () =>
    glyph('M62 58 L178 58 L178 196 L62 196 Z', 'url(#parch)') +
    `<path d="M84 96 L158 96 M84 124 L158 124 M84 152 L140 152" stroke="${T.deep}" stroke-width="8" stroke-linecap="round"/>` +
    glyph('M46 42 C46 30 62 30 62 42 L194 42 C210 42 210 74 194 74 L62 74 C46 74 46 56 46 42 Z') +
    glyph('M62 182 L194 182 C210 182 210 214 194 214 L62 214 C46 214 46 198 46 198 C46 186 52 182 62 182 Z') +
    glyph('M150 194 L170 194 L174 236 L160 226 L146 236 Z', 'url(#c1)', 6),
  gem: () =>
    glyph('M76 56 L180 56 L222 104 L128 224 L34 104 Z', 'url(#c1)') +
    `<path d="M34 104 L222 104 M76 56 L100 104 L128 224 L156 104 L180 56 M100 104 L128 56 L156 104" stroke="${T.ob0}" stroke-width="5" fill="none" opacity="0.7"/><path d="M76 56 L128 56 L100 104 L34 104 Z" fill="#ffffff" opacity="0.3"/>`,
  key: () =>
    glyph('M82 40 A52 52 0 1 1 81.9 40 Z') +
    `<circle cx="82" cy="92" r="22" fill="${T.ob0}"/>` +
    glyph(
      'M112 118 L136 94 L226 184 L206 204 L190 188 L174 204 L160 190 L176 174 L166 164 L150 180 L138 168 L154 152 Z',
    ),
  chest: () =>
    glyph('M36 112 L220 112 L220 216 L36 216 Z', 'url(#wood)') +
    glyph('M36 112 C36 50 220 50 220 112 Z', 'url(#wood)') +
    `<path d="M36 112 L220 112 M36 160 L220 160" stroke="${T.ob0}" stroke-width="7"/>` +
    glyph('M64 64 L84 58 L84 216 L64 216 Z M192 64 L172 58 L172 216 L192 216 Z', 'url(#gilt)', 5) +
    glyph('M108 104 L148 104 L148 150 L128 164 L108 150 Z'),
  shards: () =>
    glyph('M96 232 L60 120 L92 40 L128 120 Z', 'url(#c1)') +
    glyph('M132 232 L116 108 L158 26 L186 116 Z', 'url(#c1)') +
    glyph('M170 232 L176 150 L214 96 L222 170 Z', 'url(#c1)') +
    `<path d="M92 40 L96 232 M158 26 L132 232 M214 96 L170 232" stroke="#ffffff" stroke-width="5" opacity="0.35"/>`,
  essence: () =>
    `<circle cx="128" cy="140" r="96" fill="url(#halo)"/>` +
    glyph(
      'M128 24 C150 72 196 112 196 160 C196 200 166 228 128 228 C90 228 60 200 60 160 C60 112 106 72 128 24 Z',
      'url(#c1)',
    ) +
    `<ellipse cx="102" cy="150" rx="12" ry="26" fill="#ffffff" opacity="0.5" transform="rotate(20 102 150)"/>`,
};
const ITEM_COLOURS = {
  lure: ['#e07a3a', '#86c05a'],
  potion: ['#d0304a', T.pale],
  scroll: ['#c0243c', T.pale],
  gem: ['#3fc7a0', T.pale],
  key: [T.bright, T.pale],
  chest: [T.bright, T.pale],
  shards: ['#a884ff', T.pale],
  essence: ['#4fd6d0', T.pale],
};
const itemDefs = (c1, c2) =>
  grad('c1', c1) +
  grad('c2', c2) +
  grad('wood', '#8a5a34') +
  grad('parch', '#e8ddc8') +
  `<linearGradient id="glass" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#f0f4f8" stop-opacity="0.55"/><stop offset="1" stop-color="#a0b0c0" stop-opacity="0.35"/></linearGradient>` +
  `<radialGradient id="halo"><stop offset="0" stop-color="${c1}" stop-opacity="0.55"/><stop offset="1" stop-color="${c1}" stop-opacity="0"/></radialGradient>`;
const itemIcon = (name) => {
  const [c1, c2] = ITEM_COLOURS[name];
  return wrap(
    plate(name === 'chest' || name === 'key' ? undefined : c1) +
      `<g transform="translate(128 128) scale(0.74) translate(-128 -128)">${ITEM_GLYPH[name]()}</g>`,
    itemDefs(c1, c2),
  );
};

const goldIcon = () =>
  wrap(
    plate() +
      `<g transform="translate(128 128) scale(0.74) translate(-128 -128)">` +
      glyph('M40 196 A88 26 0 0 0 216 196 L216 176 A88 26 0 0 0 40 176 Z') +
      glyph('M40 160 A88 26 0 0 0 216 160 L216 140 A88 26 0 0 0 40 140 Z') +
      glyph('M128 22 A76 76 0 1 1 127.9 22 Z') +
      `<circle cx="128" cy="98" r="56" fill="none" stroke="${T.deep}" stroke-width="7"/>` +
      glyph(star(128, 98, 5, 36, 15), T.pale, 6) +
      `</g>`,
  );

// Weapons: one silhouette per champion, the element's colour and motif on it.
const WEAPON_SHAPE = {
  archer: (c) =>
    line('M62 44 C150 40 214 106 212 194', 'url(#wood)', 16) +
    line('M62 44 L212 194', T.pale, 4) +
    glyph('M118 96 L150 128 L136 142 L104 110 Z', 'url(#gilt)', 6) +
    glyph(star(62, 44, 4, 18, 6), c) +
    glyph(star(212, 194, 4, 18, 6), c) +
    line('M44 212 L176 80', '#d9c7a0', 6) +
    glyph('M176 80 L196 56 L200 84 Z', 'url(#gilt)', 5) +
    glyph('M44 212 L30 210 L46 196 L58 198 Z M44 212 L46 226 L60 210 L58 198 Z', c, 4),
  mage: (_c) =>
    `<circle cx="128" cy="104" r="88" fill="url(#halo)"/>` +
    glyph('M128 22 A70 70 0 1 1 127.9 22 Z', 'url(#el)') +
    `<ellipse cx="104" cy="70" rx="18" ry="12" fill="#ffffff" opacity="0.5" transform="rotate(-30 104 70)"/>` +
    glyph(
      'M60 150 C70 184 96 196 128 196 C160 196 186 184 196 150 L180 176 L160 164 L150 186 L128 172 L106 186 L96 164 L76 176 Z',
    ) +
    glyph('M104 196 L152 196 L144 232 L112 232 Z'),
  wizard: (_c) =>
    `<circle cx="170" cy="74" r="70" fill="url(#halo)"/>` +
    line('M56 228 L160 100', 'url(#wood)', 18) +
    line('M160 100 C140 70 150 40 178 34 C206 30 222 56 210 80 C200 100 176 104 164 92', 'url(#wood)', 13) +
    glyph('M180 44 L202 72 L180 100 L158 72 Z', 'url(#el)', 7) +
    glyph('M120 142 L142 164 L132 174 L110 152 Z', 'url(#gilt)', 5),
  rogue: (_c) =>
    glyph('M204 36 L216 48 L110 166 L90 146 Z', 'url(#el)') +
    `<path d="M204 36 L100 156" stroke="#ffffff" stroke-width="4" opacity="0.5"/>` +
    glyph('M70 126 L86 110 L146 170 L130 186 Z') +
    glyph('M100 162 L114 176 L70 220 L56 206 Z', 'url(#wood)', 7) +
    glyph('M40 236 A18 18 0 1 1 66 210 A18 18 0 1 1 40 236 Z'),
};
const weaponIcon = (champ, el) => {
  const c = ELEMENTS[el];
  const emblem = `<g transform="translate(${champ === 'archer' ? 168 : 62} ${champ === 'archer' ? 62 : 196}) scale(0.3) translate(-128 -128)">${ELEMENT_GLYPH[el]('url(#el)')}</g>`;
  return wrap(
    plate(c) +
      `<g transform="translate(128 128) scale(0.8) translate(-128 -128)">${WEAPON_SHAPE[champ]('url(#el)')}</g>` +
      emblem,
    grad('el', c) +
      grad('wood', el === 'frost' ? '#a8c8e0' : el === 'fire' ? '#8a4a2a' : '#8a5a34') +
      `<radialGradient id="halo"><stop offset="0" stop-color="${c}" stop-opacity="0.6"/><stop offset="1" stop-color="${c}" stop-opacity="0"/></radialGradient>`,
  );
};

// Projectiles: no plate; they fly over the desktop as small bright sprites.
const PROJECTILE_SVG = {
  arrow: () =>
    wrap(
      line('M30 128 L206 128', '#e8d6a8', 12) +
        glyph('M196 104 L246 128 L196 152 L206 128 Z', '#dfe6ee', 8) +
        glyph('M18 104 L58 104 L74 128 L34 128 Z M18 152 L58 152 L74 128 L34 128 Z', '#86c05a', 6),
    ),
  magic: () =>
    wrap(
      `<path d="M14 128 C80 96 150 98 190 104 L190 152 C150 158 80 160 14 128 Z" fill="url(#tail)"/><circle cx="190" cy="128" r="58" fill="url(#glow)"/><circle cx="190" cy="128" r="30" fill="${T.pale}"/><circle cx="190" cy="128" r="18" fill="#ffffff"/>`,
      `<linearGradient id="tail" x1="0" x2="1"><stop offset="0" stop-color="${T.bright}" stop-opacity="0"/><stop offset="1" stop-color="${T.bright}" stop-opacity="0.9"/></linearGradient><radialGradient id="glow"><stop offset="0" stop-color="#ffe9a8" stop-opacity="1"/><stop offset="0.5" stop-color="#f0b848" stop-opacity="0.7"/><stop offset="1" stop-color="#e07a3a" stop-opacity="0"/></radialGradient>`,
    ),
  lightning: () =>
    wrap(
      `<path d="M10 128 L70 96 L96 134 L150 90 L170 124 L246 128 L170 132 L150 166 L96 122 L70 160 Z" fill="none" stroke="#9b6bff" stroke-width="26" stroke-linejoin="round" opacity="0.55"/><path d="M10 128 L70 96 L96 134 L150 90 L170 124 L246 128 L170 132 L150 166 L96 122 L70 160 Z" fill="#f4eeff" stroke="#c9b0ff" stroke-width="8" stroke-linejoin="round"/>`,
    ),
  knife: () =>
    wrap(
      `<g transform="rotate(135 128 128)">` +
        glyph('M30 118 L150 112 L150 144 L30 138 L8 128 Z', '#dfe6ee', 7) +
        `<path d="M20 128 L150 128" stroke="#8a96a8" stroke-width="4"/>` +
        glyph('M150 92 L166 92 L166 164 L150 164 Z', 'url(#gilt)', 6) +
        glyph('M166 114 L226 114 L226 142 L166 142 Z', '#5a3a22', 6) +
        glyph('M226 108 A20 20 0 1 1 226 148 A20 20 0 1 1 226 108 Z', 'url(#gilt)', 6) +
        `</g>`,
    ),
};

/** [relative path, PNG bytes] for every sprite and portrait in the tree. */
export function spriteFiles() {
  const files = [];
  for (const el of ELEMENT_ORDER) files.push([`sprites/elements/${el}.png`, render(sigil(el))]);
  for (const p of PROJECTILES) files.push([`sprites/projectiles/${p}.png`, render(PROJECTILE_SVG[p]())]);
  for (const m of MENU) files.push([`sprites/menu/${m}.png`, render(menuIcon(m))]);
  for (const i of ITEMS) files.push([`sprites/items/${i}.png`, render(itemIcon(i))]);
  files.push(['sprites/icons/gold.png', render(goldIcon())]);
  for (const [champ, slugs] of Object.entries(WEAPONS))
    slugs.forEach((s, i) => files.push([`weapons/${champ}/${s}.png`, render(weaponIcon(champ, ELEMENT_ORDER[i]))]));
  for (const champ of Object.keys(WEAPONS))
    for (const mood of MOODS)
      files.push([`${champ}/${champ}_portrait_${mood}.png`, render(portraitSvg(champ, mood), PORTRAIT_SIZE)]);
  return files;
}
