import { defineConfig } from 'vitest/config';
// @ts-expect-error plain ES module shared with the document build
import { loadBuildInfo } from './interface/build/settings.mjs';

export default defineConfig({
  define: { __VMD_BUILD__: JSON.stringify(loadBuildInfo('test')) },
  test: {
    include: ['interface/**/*.test.ts'],
    environment: 'jsdom',
    // A first test (or its beforeEach) that loads a large module graph can pass the defaults on a busy two-core machine.
    testTimeout: 20_000,
    hookTimeout: 30_000,
  },
});
