import { defineConfig } from 'vitest/config';
// @ts-expect-error plain ES module shared with the document build
import { loadBuildInfo } from './interface/build/settings.mjs';

export default defineConfig({
  define: { __VMD_BUILD__: JSON.stringify(loadBuildInfo('test')) },
  test: {
    include: ['interface/**/*.test.ts'],
    environment: 'jsdom',
    // A first test that loads a large module graph can pass 5 s on a busy two-core machine.
    testTimeout: 20_000,
  },
});
