// @vitest-environment node
// The first screen's build steps run in the real bundler over a small page: an entry that imports
// the start-up on demand, a start-up that imports a screen on demand, modules both share with
// another screen, and a button and a field component with a stylesheet each.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { build } from 'vite'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { firstScreenPieceModules, firstScreenPieces } from '../../vite/firstScreenPieces.js'

const FILES = {
  'index.html': '<!doctype html><html><head><script type="module" src="/main.js"></script></head><body></body></html>',
  'main.js': "import { text } from './words.js'\nconsole.log(text)\nvoid import('./start.js')\n",
  'words.js': "export const text = 'words'\n",
  'start.js': [
    "import { settings } from './settings.js'",
    "import { text } from './words.js'",
    "import { button } from './button.js'",
    'console.log(settings, text, button())',
    "export const screen = () => import('./Screen.js')",
    "export const other = () => import('./Other.js')",
  ].join('\n'),
  // Shared by the start-up and the screen, and importing a module of the entry's.
  'settings.js': "import { native } from './native.js'\nimport { text } from './words.js'\nexport const settings = () => native(text)\n",
  'native.js': 'export const native = (name) => globalThis.fetch?.(name)\n',
  'Screen.js': "import { settings } from './settings.js'\nimport { field } from './field.js'\nexport default () => [settings(), field()]\n",
  'Other.js': "import { native } from './native.js'\nimport { field } from './field.js'\nimport { button } from './button.js'\nexport default () => [native('other'), field(), button()]\n",
  'field.js': "import './field.css'\nexport const field = () => 'field'\n",
  'field.css': '.field { color: red }\n',
  'button.js': "import './button.css'\nexport const button = () => 'button'\n",
  'button.css': '.button { color: blue }\n',
}

const FIRST = { startSuffix: '/start.js', moduleSuffix: '/Screen.js' }

let root = null
let output = null

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), 'quillmor-first-build-'))
  for (const [name, text] of Object.entries(FILES)) writeFileSync(join(root, name), text)
  const pieces = firstScreenPieces({
    startName: 'start',
    screenName: 'Screen',
    entrySuffix: '/main.js',
    startSuffix: FIRST.startSuffix,
    screenSuffix: FIRST.moduleSuffix,
  })
  const result = await build({
    root,
    configFile: false,
    logLevel: 'silent',
    plugins: [pieces.plugin],
    build: { write: false, minify: false, rolldownOptions: { output: { codeSplitting: { groups: pieces.groups } } } },
  })
  output = (Array.isArray(result) ? result[0] : result).output
}, 60_000)

afterAll(() => rmSync(root, { recursive: true, force: true }))

const chunkWith = (suffix) => output.find((file) => file.type === 'chunk' && file.facadeModuleId?.endsWith(suffix))
const entryChunk = () => output.find((file) => file.type === 'chunk' && file.isEntry)
const chunkNamed = (name) => output.find((file) => file.type === 'chunk' && file.name === name)
const modulesOf = (chunk) => Object.keys(chunk.modules).map((id) => id.slice(id.lastIndexOf('/') + 1))

describe('first screen build', () => {
  it("makes the start-up's graph and the screen's one piece each, with one stylesheet each, and leaves the entry's where it was", () => {
    const start = chunkNamed('start')
    const screen = chunkNamed('Screen')
    // The modules the screen shares with the start-up without styles travel with the start-up.
    expect(modulesOf(start).sort()).toEqual(['button.css', 'button.js', 'native.js', 'settings.js', 'start.js'])
    expect(modulesOf(screen).sort()).toEqual(['Screen.js', 'field.css', 'field.js'])
    expect([...start.viteMetadata.importedCss]).toHaveLength(1)
    expect([...screen.viteMetadata.importedCss]).toHaveLength(1)
    expect(output.filter((file) => file.type === 'chunk' && file.name !== 'rolldown-runtime').map((file) => file.name).sort()).toEqual(['Other', 'Screen', 'index', 'start'])
    // The entry runs as soon as it has arrived: nothing it needs waits in the start-up's piece.
    expect(modulesOf(entryChunk())).toContain('words.js')
    expect(entryChunk().imports).not.toContain(start.fileName)
    // The other screen finds what it shares with the first screen in those two pieces.
    expect(chunkWith('/Other.js').imports).toEqual(expect.arrayContaining([start.fileName, screen.fileName]))
    expect(modulesOf(chunkWith('/Other.js'))).toEqual(['Other.js'])
  })
})

describe('first screen pieces', () => {
  const graph = {
    '/w/src/main.js': ['/w/src/i18n.js'],
    '/w/src/i18n.js': ['/w/nm/vue.js'],
    '/w/src/start.js': ['/w/nm/vue.js', '/w/src/connection.js', '/w/src/styles.css'],
    '/w/src/connection.js': ['/w/src/native.js'],
    '/w/src/native.js': [],
    '/w/nm/vue.js': [],
    '/w/src/styles.css': [],
    '/w/src/Screen.vue': ['/w/src/Screen.vue?vue&type=style&index=0&scoped=1&lang.css', '/w/nm/VBtn.js', '/w/src/drainHold.js'],
    '/w/src/Screen.vue?vue&type=style&index=0&scoped=1&lang.css': [],
    '/w/nm/VBtn.js': ['/w/nm/VBtn.css', '/w/nm/ripple.js'],
    '/w/nm/VBtn.css': [],
    '/w/nm/ripple.js': [],
    '/w/src/drainHold.js': [],
    '/w/src/Other.vue': ['/w/src/unrelated.js'],
    '/w/src/unrelated.js': [],
  }
  const importsOf = (id) => graph[id] ?? []
  const suffixes = { entrySuffix: '/src/main.js', startSuffix: '/src/start.js', screenSuffix: '/src/Screen.vue' }

  it("gives the start-up its graph and the screen's modules without styles, and the screen the rest, leaving out the entry's", () => {
    const { start, screen } = firstScreenPieceModules(Object.keys(graph), importsOf, suffixes)
    expect([...start].sort()).toEqual([
      '/w/nm/ripple.js',
      '/w/src/connection.js',
      '/w/src/drainHold.js',
      '/w/src/native.js',
      '/w/src/start.js',
      '/w/src/styles.css',
    ])
    expect([...screen].sort()).toEqual([
      '/w/nm/VBtn.css',
      '/w/nm/VBtn.js',
      '/w/src/Screen.vue',
      '/w/src/Screen.vue?vue&type=style&index=0&scoped=1&lang.css',
    ])
  })

  it('fails the build when the start-up or the screen is missing from it', () => {
    const ids = Object.keys(graph).filter((id) => id !== '/w/src/Screen.vue')
    expect(() => firstScreenPieceModules(ids, importsOf, suffixes)).toThrow(/Screen\.vue/)
  })
})
