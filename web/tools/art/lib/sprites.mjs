export function spriteFiles() {
  return [];
}
