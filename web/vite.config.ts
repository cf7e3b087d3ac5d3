import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import vue from '@vitejs/plugin-vue';
import { cpSync, existsSync, createReadStream, statSync } from 'node:fs';
import { resolve, join, normalize } from 'node:path';

const root = __dirname;
// Everything the art tools write, laid out as the page asks for it (docs/characters/...).
const generatedDir = resolve(root, 'generated');

// Ship the generated tree beside the page in the build and serve it in the dev server.
function generatedArt(): Plugin {
  return {
    name: 'brindlow-generated-art',
    configureServer(server) {
      server.middlewares.use('/docs', (req, res, next) => {
        const docsDir = join(generatedDir, 'docs');
        const file = normalize(join(docsDir, decodeURIComponent((req.url ?? '/').split('?')[0] ?? '/')));
        if (!file.startsWith(docsDir) || !existsSync(file) || !statSync(file).isFile()) return next();
        createReadStream(file).pipe(res);
      });
    },
    closeBundle() {
      if (existsSync(generatedDir)) cpSync(generatedDir, resolve(root, 'dist'), { recursive: true });
    },
  };
}

export default defineConfig({
  base: './',
  publicDir: false,
  plugins: [vue(), generatedArt()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'src',
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: 'src/[name].js',
        chunkFileNames: 'src/[name].js',
        assetFileNames: 'src/[name][extname]',
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts', 'test/unit/**/*.test.ts', 'tools/**/*.test.ts'],
    environment: 'node',
  },
});
