import { defineConfig } from 'vite'
import { fileURLToPath } from 'node:url'

// The key benchmark bodies as one classic script for the automation build's page (bench/webView.ts);
// written under build/, never into the program's dist/.
export default defineConfig({
  publicDir: false,
  logLevel: 'warn',
  build: {
    outDir: fileURLToPath(new URL('../build/bench-webview', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
    lib: {
      entry: fileURLToPath(new URL('./webViewPage.ts', import.meta.url)),
      formats: ['iife'],
      name: 'tabrinKeyBench',
      fileName: () => 'webViewPage.js',
    },
  },
})
