// @vitest-environment node
// The page names the start-up's files and the connect screen's beside its entry script, each without
// those already named.
import { describe, expect, it } from 'vitest'
import { firstScreenTags } from '../../vite/firstScreenPreload.js'

const chunk = (fileName, imports = [], css = []) => ({
  type: 'chunk',
  fileName,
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
})
