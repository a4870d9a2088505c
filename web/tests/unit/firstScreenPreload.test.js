// @vitest-environment node
// The page names the start-up's files and the connect screen's beside its entry script, each without
// those already named.
import { describe, expect, it } from 'vitest'
import { chunkOf, entryAtHighPriority, firstScreenTags } from '../../vite/firstScreenPreload.js'

const chunk = (fileName, imports = [], css = [], { facadeModuleId = null, moduleIds = [] } = {}) => ({
  type: 'chunk',
  fileName,
  facadeModuleId,
  moduleIds,
  imports,
  viteMetadata: { importedCss: new Set(css) },
})

describe('first screen preload', () => {
  it("preloads the screen's own scripts and stylesheets, deep imports included, and nothing the entry brings", () => {
    const files = [
      chunk('assets/index.js', ['assets/runtime.js', 'assets/shared.js'], ['assets/index.css']),
      chunk('assets/runtime.js'),
      chunk('assets/shared.js', [], ['assets/shared.css']),
      chunk('assets/Screen.js', ['assets/shared.js', 'assets/VField.js'], ['assets/Screen.css', 'assets/shared.css']),
      chunk('assets/VField.js', ['assets/runtime.js', 'assets/transitions.js'], ['assets/VField.css']),
      chunk('assets/transitions.js'),
      chunk('assets/Other.js', ['assets/Unrelated.js'], ['assets/Other.css']),
    ]
    const bundle = Object.fromEntries(files.map((file) => [file.fileName, file]))
    const tags = firstScreenTags(bundle, { entry: bundle['assets/index.js'], screen: bundle['assets/Screen.js'] })
    const named = (rel) => tags.filter(({ attrs }) => attrs.rel === rel).map(({ attrs }) => attrs.href)

    expect(named('modulepreload')).toEqual(['/assets/Screen.js', '/assets/VField.js', '/assets/transitions.js'])
    expect(named('preload')).toEqual(['/assets/Screen.css', '/assets/VField.css'])
    for (const { attrs, injectTo } of tags) {
      expect(attrs.crossorigin).toBe(true)
      expect(injectTo).toBe('head')
      if (attrs.rel === 'preload') expect(attrs).toMatchObject({ as: 'style', fetchpriority: 'low' })
      else expect(attrs.fetchpriority).toBeUndefined()
    }
  })

  it("links the start-up's stylesheets in the build's own order and preloads only what the screen adds to it", () => {
    const files = [
      chunk('assets/index.js', ['assets/catalogues.js']),
      chunk('assets/catalogues.js'),
      // The start-up imports the framework's pieces; each piece's imports come before its own sheets.
      chunk('assets/start.js', ['assets/VBtn.js', 'assets/VOverlay.js', 'assets/catalogues.js'], ['assets/start.css']),
      chunk('assets/VBtn.js', ['assets/runtime.js'], ['assets/VBtn.css']),
      chunk('assets/VOverlay.js', ['assets/VBtn.js', 'assets/forwardRefs.js'], ['assets/VOverlay.css']),
      chunk('assets/forwardRefs.js', [], ['assets/forwardRefs.css']),
      chunk('assets/runtime.js'),
      chunk('assets/Screen.js', ['assets/VBtn.js', 'assets/VField.js'], ['assets/Screen.css', 'assets/VBtn.css']),
      chunk('assets/VField.js', ['assets/VOverlay.js'], ['assets/VField.css']),
    ]
    const bundle = Object.fromEntries(files.map((file) => [file.fileName, file]))
    const tags = firstScreenTags(bundle, {
      entry: bundle['assets/index.js'],
      start: bundle['assets/start.js'],
      screen: bundle['assets/Screen.js'],
    })
    const named = (rel) => tags.filter(({ attrs }) => attrs.rel === rel).map(({ attrs }) => attrs.href)

    expect(named('modulepreload')).toEqual([
      '/assets/start.js',
      '/assets/VBtn.js',
      '/assets/runtime.js',
      '/assets/VOverlay.js',
      '/assets/forwardRefs.js',
      '/assets/Screen.js',
      '/assets/VField.js',
    ])
    expect(named('stylesheet')).toEqual(['/assets/VBtn.css', '/assets/forwardRefs.css', '/assets/VOverlay.css', '/assets/start.css'])
    expect(named('preload')).toEqual(['/assets/Screen.css', '/assets/VField.css'])
    // The start-up's scripts and sheets come before the screen's, as the page needs them first.
    const firstOfScreen = tags.findIndex(({ attrs }) => attrs.href === '/assets/Screen.js')
    expect(tags.slice(firstOfScreen).some(({ attrs }) => attrs.rel === 'stylesheet')).toBe(false)
  })

  it("asks for the page's entry script at high priority, and for nothing else", () => {
    const page = [
      '<head>',
      '<script type="module" crossorigin src="/assets/other.js"></script>',
      '<script async type="module" crossorigin src="/assets/index-x1.js"></script>',
      '<link rel="modulepreload" crossorigin href="/assets/index-x1.js">',
      '</head>',
    ].join('')
    const raised = entryAtHighPriority(page, '/assets/index-x1.js')

    expect(raised.match(/<script[^>]*>/g)).toEqual([
      '<script type="module" crossorigin src="/assets/other.js">',
      '<script fetchpriority="high" async type="module" crossorigin src="/assets/index-x1.js">',
    ])
    expect(raised.replace(' fetchpriority="high"', '')).toBe(page)
    // A tag that states a priority of its own keeps it.
    const stated = page.replace('<script async', '<script fetchpriority="auto" async')
    expect(entryAtHighPriority(stated, '/assets/index-x1.js')).toBe(stated)
    expect(() => entryAtHighPriority(page, '/assets/index-y2.js')).toThrow(/no script tag/)
  })

  it('finds the start-up and the screen in the pieces that hold them, an entry of its own or gathered with others', () => {
    const files = [
      chunk('assets/index.js', [], [], { facadeModuleId: '/w/src/main.js', moduleIds: ['/w/src/main.js'] }),
      // The start-up gathered with the framework into a piece that is nobody's entry.
      chunk('assets/startApp.js', [], [], { moduleIds: ['/w/nm/vue.js', '/w/src/startApp.js', '/w/src/App.vue'] }),
      chunk('assets/ConnectScreen.js', [], [], { facadeModuleId: '/w/src/ConnectScreen.vue', moduleIds: ['/w/src/ConnectScreen.vue'] }),
    ]
    const bundle = Object.fromEntries(files.map((file) => [file.fileName, file]))
    expect(chunkOf(bundle, '/src/startApp.js').fileName).toBe('assets/startApp.js')
    expect(chunkOf(bundle, '/src/ConnectScreen.vue').fileName).toBe('assets/ConnectScreen.js')
    expect(() => chunkOf(bundle, '/src/Other.vue')).toThrow(/Other\.vue/)
  })
})
