// The user's reduced-motion preference, read when it matters (it can change while the page runs).

export const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

export function reducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia(REDUCED_MOTION).matches;
}
