import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import vuetify, { transformAssetUrls } from 'vite-plugin-vuetify'
import { dropUnusedWidthHelpers, sourceWords } from './vite/breakpointUtilities.js'
import { catalogueAssembly } from './vite/catalogueAssembly.js'
import { preloadFirstScreen } from './vite/firstScreenPreload.js'
import { firstScreenPieces } from './vite/firstScreenPieces.js'
import { iconFontSubset } from './vite/iconFont.js'
import { themeStylesheetsModule } from './vite/themeStylesheets.js'
import { dropUnusedPaletteClasses } from './vite/paletteClasses.js'
import { dropUnusedHelpers } from './vite/helperClasses.js'
import { dropRightToLeftRules } from './vite/readingDirection.js'
import { LOCALE_CODES } from './src/i18n/locales.js'

// The build output is compressed into the executable, so paths are absolute from the app root and
// no development-only files are emitted.
const here = fileURLToPath(new URL('.', import.meta.url))
const iconFont = iconFontSubset({
  root: here,
  sourceDirs: [fileURLToPath(new URL('./src', import.meta.url))],
  extraFiles: [fileURLToPath(new URL('./node_modules/vuetify/lib/iconsets/mdi.js', import.meta.url))],
  cacheDir: fileURLToPath(new URL('./node_modules/.cache/quillmor-icon-font', import.meta.url)),
})

// The framework's helper classes the sources never name are left out of its main stylesheet. The
// sources' words are read once per build.
const isFrameworkSheet = (file) => file.replaceAll('\\', '/').endsWith('/vuetify/lib/styles/main.css')
const readSourceWords = sourceWords({
  sourceDirs: [fileURLToPath(new URL('./src', import.meta.url))],
  frameworkDir: fileURLToPath(new URL('./node_modules/vuetify/lib', import.meta.url)),
})
let sourceWordsRead = null
const usedWords = () => (sourceWordsRead ??= readSourceWords())
const widthHelpers = dropUnusedWidthHelpers({ isFrameworkSheet, usedWords })
const paletteClasses = dropUnusedPaletteClasses({ isFrameworkSheet, usedWords })
const helperClasses = dropUnusedHelpers({ isFrameworkSheet, usedWords })
// Every stylesheet of the framework, its components' among them, drops its right-to-left rules.
const isAnyFrameworkSheet = (file) => file.replaceAll('\\', '/').includes('/node_modules/vuetify/lib/')
const rightToLeftRules = dropRightToLeftRules({ isFrameworkSheet: isAnyFrameworkSheet, localeCodes: LOCALE_CODES })

// The locale a catalogue (catalogues/<locale>.json?catalogue, its areas joined in) is of.
function catalogueChunk(id) {
  const match = /\/i18n\/catalogues\/([A-Za-z0-9-]+)\.json\?catalogue$/.exec(id)
  return match && match[1] !== 'en-GB' ? `messages-${match[1]}` : null
}

// The start-up's module and, as a first start opens on the connect screen, that screen's component.
const FIRST_SCREEN = { startSuffix: '/src/startApp.js', moduleSuffix: '/src/components/connect/ConnectScreen.vue' }
// The start-up and the connect screen travel as two pieces, each with one stylesheet.
const firstPieces = firstScreenPieces({
  startName: 'startApp',
  screenName: 'ConnectScreen',
  entrySuffix: '/src/main.js',
  startSuffix: FIRST_SCREEN.startSuffix,
  screenSuffix: FIRST_SCREEN.moduleSuffix,
})

// Only the framework's components and directives the templates use are bundled, each with its
// own styles: the page's first screen loads a fraction of the whole framework.
export default defineConfig({
  plugins: [
    catalogueAssembly(),
    themeStylesheetsModule({ themesFile: fileURLToPath(new URL('./src/modules/theme/themes.js', import.meta.url)), webRoot: here }),
    iconFont,
    // The page's components are all written with setup functions: the framework's support for the
    // older options-style components is left out of the script every start evaluates.
    vue({ template: { transformAssetUrls }, features: { optionsAPI: false } }),
    vuetify({ autoImport: true }),
    // The start-up's files and the connect screen's are fetched beside the page's small entry
    // script. The engine compiles their functions as they are first called: compiling every
    // function of these pieces ahead (a compile hint) cost a cold start more processor time than
    // it saved, most of the framework's functions being never called on the first screen.
    preloadFirstScreen(FIRST_SCREEN),
    firstPieces.plugin,
  ],
  base: '/',
  // The internationalisation runtime's parts the page never uses, left out of the script every start
  // evaluates: its legacy (options-style) interface, its global components and directive, and its
  // developer-tools hooks. The page reads its texts through the composition interface alone.
  define: {
    __VUE_I18N_LEGACY_API__: 'false',
    __VUE_I18N_FULL_INSTALL__: 'false',
    __INTLIFY_PROD_DEVTOOLS__: 'false',
  },
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  css: { postcss: { plugins: [widthHelpers, paletteClasses, helperClasses, rightToLeftRules] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    // The shell serves every file from memory; inlining small files would only hide them from the table.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      output: {
        codeSplitting: {
          // Each locale's catalogue arrives as one file of its own (en-GB stays in the script).
          groups: [{ debugName: 'catalogues', name: catalogueChunk }, ...firstPieces.groups],
        },
      },
    },
  },
  test: {
    include: ['tests/unit/**/*.test.js'],
    environment: 'happy-dom',
    // The files of a worker share its process, its page and the libraries' modules, which a fresh
    // worker per file started and imported again (most of the run's time); each file starts on a
    // page made fresh for it, with the page's own modules evaluated anew.
    isolate: false,
    setupFiles: ['tests/support/freshTestFile.js'],
    // Component tests mount the framework's own components, which import their stylesheets.
    server: { deps: { inline: ['vuetify'] } },
    // CTest runs this beside the C++ tests on every core; a slow import is not a failure, in a
    // test or in the hook before it that loads the page's modules afresh.
    testTimeout: 60000,
    hookTimeout: 60000,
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
