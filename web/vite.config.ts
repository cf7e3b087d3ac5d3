import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import vue from '@vitejs/plugin-vue';
import { cpSync, existsSync, createReadStream, statSync } from 'node:fs';
import { resolve, join, normalize } from 'node:path';

const root = __dirname;
const docsDir = resolve(root, 'docs');

// The generated character tree lives in web/docs; ship it as /docs in the build
// and serve it from there in the dev server.
function characterDocs(): Plugin {
  return {
    name: 'brindlow-docs',
    configureServer(server) {
      server.middlewares.use('/docs', (req, res, next) => {
        const file = normalize(join(docsDir, decodeURIComponent((req.url ?? '/').split('?')[0] ?? '/')));
        if (!file.startsWith(docsDir) || !existsSync(file) || !statSync(file).isFile()) return next();
        createReadStream(file).pipe(res);
      });
    },
    closeBundle() {
      if (existsSync(docsDir)) cpSync(docsDir, resolve(root, 'dist/docs'), { recursive: true });
    },
  };
}

export default defineConfig({
  base: './',
  publicDir: false,
  plugins: [vue(), characterDocs()],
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
