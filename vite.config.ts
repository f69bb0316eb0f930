import { defineConfig } from 'vite'
import { fileURLToPath } from 'node:url'

// The host embeds exactly two files: the page and its one script, at a fixed path.
export default defineConfig({
  root: fileURLToPath(new URL('./frontend/assets', import.meta.url)),
  base: '/',
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: fileURLToPath(new URL('./dist', import.meta.url)),
    emptyOutDir: true,
    assetsInlineLimit: Number.MAX_SAFE_INTEGER,
    cssCodeSplit: false,
    modulePreload: false,
    target: 'es2022',
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index-D6IyfkCb.js',
        inlineDynamicImports: true,
      },
    },
  },
})
