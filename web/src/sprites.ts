// Where the page's sprites live in the asset tree (the champions' models and
// clips are built by ./champions/archer).

export const BELL = 'docs/characters/sprites/menu/bell.png';
export const HOME = 'docs/characters/sprites/menu/home.png';
export const PROJ_DIR = 'docs/characters/sprites/projectiles/';

export function ELEM_SIGIL(name: string): string {
  return `docs/characters/sprites/elements/${name.toLowerCase()}.png`;
}
