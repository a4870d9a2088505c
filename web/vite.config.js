import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import vuetify, { transformAssetUrls } from 'vite-plugin-vuetify'

// The build output is compressed into the executable, so paths are absolute from the app root and
// no development-only files are emitted.
// Both web views (WebKitGTK and Chromium) read WOFF2, so the icon font ships in that format only;
// the stylesheet of the icon package also names EOT, WOFF and TTF copies, which would be bundled.
function iconFontWoff2Only() {
  return {
    name: 'quillmor-icon-font-woff2-only',
    enforce: 'pre',
    transform(code, id) {
      if (!id.includes('@mdi/font/css/materialdesignicons')) return null
      const woff2 = /url\("([^"]*materialdesignicons-webfont\.woff2[^"]*)"\)\s*format\("woff2"\)/.exec(code)
      if (!woff2) throw new Error('the icon font stylesheet no longer names a WOFF2 file')
      const fontFace = /@font-face\s*{[^}]*}/
      const replacement = `@font-face {
  font-family: "Material Design Icons";
  src: url("${woff2[1]}") format("woff2");
  font-weight: normal;
  font-style: normal;
  font-display: block;
}`
      return { code: code.replace(fontFace, replacement), map: null }
    },
  }
}

// Only the framework's components and directives the templates use are bundled, each with its
// own styles: the page's first screen loads a fraction of the whole framework.
export default defineConfig({
  plugins: [iconFontWoff2Only(), vue({ template: { transformAssetUrls } }), vuetify({ autoImport: true })],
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
    testTimeout: 60000,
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
