import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Browser tests against the built page; run after `npm run build`.
export default defineConfig({
  root: resolve(import.meta.dirname, '../..'),
  test: {
    include: ['test/page/**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 120_000,
    // Two cores shared with other builds: one browser at a time.
    fileParallelism: false,
  },
});
