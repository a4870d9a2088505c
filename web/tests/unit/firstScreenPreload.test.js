// @vitest-environment node
// The page names the connect screen's files beside the main script's, without those it already has.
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
    const tags = firstScreenTags(bundle, bundle['assets/index.js'], bundle['assets/Screen.js'])
    const named = (rel) => tags.filter(({ attrs }) => attrs.rel === rel).map(({ attrs }) => attrs.href)

    expect(named('modulepreload')).toEqual(['/assets/Screen.js', '/assets/VField.js', '/assets/transitions.js'])
    expect(named('preload')).toEqual(['/assets/Screen.css', '/assets/VField.css'])
    for (const { attrs, injectTo } of tags) {
      expect(attrs.crossorigin).toBe(true)
      expect(injectTo).toBe('head')
      if (attrs.rel === 'preload') expect(attrs.as).toBe('style')
    }
  })
})
