import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The build output is compressed into the executable, so paths are absolute from the app root and
// no development-only files are emitted.
export default defineConfig({
  plugins: [vue()],
  base: '/',
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    // The shell serves every file from memory; inlining small files would only hide them from the table.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    include: ['tests/unit/**/*.test.js'],
    environment: 'happy-dom',
    // Component tests mount the framework's own components, which import their stylesheets.
    server: { deps: { inline: ['vuetify'] } },
    // CTest runs this beside the C++ tests on every core; a slow import is not a failure.
    testTimeout: 20000,
    environmentOptions: {
      // Unit tests never leave the machine: a followed link would try the network.
      happyDOM: {
        settings: {
          navigation: {
            disableMainFrameNavigation: true,
            disableChildFrameNavigation: true,
            disableChildPageNavigation: true,
          },
        },
      },
    },
  },
})
