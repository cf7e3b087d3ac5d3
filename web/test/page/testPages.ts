// Builds a test-only page (the real scene plus its probes) into a temporary
// folder next to the character art, and serves it. Nothing of it ships.

import { mkdtempSync, mkdirSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import vue from '@vitejs/plugin-vue';
import { serveDir, type StaticServer } from './server';

const web = resolve(import.meta.dirname, '../..');

/** Builds `test/page/<name>` and serves it; the page is at `/test/page/<name>`. */
export async function serveTestPage(name: string): Promise<StaticServer> {
  const out = mkdtempSync(join(tmpdir(), 'brindlow-page-'));
  await build({
    configFile: false,
    root: web,
    base: './',
    logLevel: 'silent',
    plugins: [vue()],
    build: { outDir: out, emptyOutDir: true, rollupOptions: { input: join(web, 'test/page', name) } },
  });
  // The page asks for its art relative to itself.
  mkdirSync(join(out, 'test/page'), { recursive: true });
  symlinkSync(join(web, 'generated/docs'), join(out, 'test/page/docs'));
  const site = await serveDir(out);
  return {
    origin: site.origin,
    async close() {
      await site.close();
      rmSync(out, { recursive: true, force: true });
    },
  };
}
