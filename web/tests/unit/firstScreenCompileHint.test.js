// @vitest-environment node
// The start-up's and the first screen's scripts open with the engine's hint to compile them whole
// while they arrive; no other script does, nor the page's entry, and a file's name changes with
// its hint.
import { describe, expect, it } from 'vitest'
import { COMPILE_HINT, compileFirstScreenEagerly, firstScreenScripts } from '../../vite/firstScreenCompileHint.js'

const FIRST = { startSuffix: '/src/start.js', moduleSuffix: '/src/Screen.vue' }

const chunk = (fileName, { imports = [], facade = null, isEntry = false, map = null } = {}) => ({
  type: 'chunk',
  fileName,
  imports,
  isEntry,
  facadeModuleId: facade,
  code: `// code of ${fileName}\n`,
  map,
})

// An entry, the start-up it imports dynamically (which takes shared modules from the entry), the
// screen, a piece each of them shares, and a screen the first one does not show (with its own piece).
function bundleOf({ withMaps = false } = {}) {
  const map = () => (withMaps ? { mappings: 'AAAA' } : null)
  const files = [
    chunk('assets/index.js', { imports: ['assets/runtime.js'], facade: '/w/src/main.js', isEntry: true, map: map() }),
    chunk('assets/runtime.js', { map: map() }),
    chunk('assets/start.js', { imports: ['assets/core.js', 'assets/index.js'], facade: '/w/src/start.js', map: map() }),
    chunk('assets/core.js', { imports: ['assets/runtime.js'], map: map() }),
    chunk('assets/Screen.js', { imports: ['assets/core.js', 'assets/VField.js'], facade: '/w/src/Screen.vue', map: map() }),
    chunk('assets/VField.js', { map: map() }),
    chunk('assets/Other.js', { imports: ['assets/core.js', 'assets/VTable.js'], facade: '/w/src/Other.vue', map: map() }),
    chunk('assets/VTable.js', { map: map() }),
  ]
  const bundle = Object.fromEntries(files.map((file) => [file.fileName, file]))
  if (withMaps) {
    for (const file of files) bundle[`${file.fileName}.map`] = { type: 'asset', source: JSON.stringify({ mappings: 'AAAA' }) }
  }
  bundle['assets/index.css'] = { type: 'asset', fileName: 'assets/index.css', source: '' }
  return bundle
}

const FIRST_SCREEN_FILES = ['assets/runtime.js', 'assets/start.js', 'assets/core.js', 'assets/Screen.js', 'assets/VField.js']

describe('first screen compile hint', () => {
  it("names the start-up's and the screen's scripts with what they import, but not the entry they share", () => {
    expect([...firstScreenScripts(bundleOf(), FIRST)].sort()).toEqual([...FIRST_SCREEN_FILES].sort())
  })

  it('opens only those files with the hint, moves their source maps down a line, and names them apart', () => {
    const plugin = compileFirstScreenEagerly(FIRST)
    const bundle = bundleOf({ withMaps: true })
    plugin.renderStart()
    plugin.renderChunk('', bundle['assets/index.js'], {}, { chunks: bundle })
    plugin.generateBundle.handler({}, bundle)

    for (const [name, file] of Object.entries(bundle).filter(([, file]) => file.type === 'chunk')) {
      const hinted = FIRST_SCREEN_FILES.includes(name)
      expect(file.code, name).toBe(`${hinted ? COMPILE_HINT : ''}// code of ${name}\n`)
      const mappings = hinted ? ';AAAA' : 'AAAA'
      expect(file.map.mappings, name).toBe(mappings)
      expect(JSON.parse(bundle[`${name}.map`].source).mappings, name).toBe(mappings)
      expect(plugin.augmentChunkHash(file), name).toBe(hinted ? COMPILE_HINT : undefined)
    }
    expect(COMPILE_HINT).toBe('//# allFunctionsCalledOnLoad\n')
  })

  it('fails the build when the start-up or the screen is missing from it', () => {
    const bundle = bundleOf()
    delete bundle['assets/Screen.js']
    expect(() => firstScreenScripts(bundle, FIRST)).toThrow(/Screen\.vue/)
  })
})
