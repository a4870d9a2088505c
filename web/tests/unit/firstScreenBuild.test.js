// @vitest-environment node
// The first screen's build steps run in the real bundler over a small page: an entry that imports
// the start-up on demand, a start-up that imports a screen on demand, modules both share with
// another screen, and a field component with a stylesheet of its own.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { build } from 'vite'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { firstScreenShared, sharedFirstScreenModules } from '../../vite/firstScreenShared.js'

const FILES = {
  'index.html': '<!doctype html><html><head><script type="module" src="/main.js"></script></head><body></body></html>',
  'main.js': "import { text } from './words.js'\nconsole.log(text)\nvoid import('./start.js')\n",
  'words.js': "export const text = 'words'\n",
  'start.js': [
    "import { settings } from './settings.js'",
    "import { text } from './words.js'",
    'console.log(settings, text)',
    "export const screen = () => import('./Screen.js')",
    "export const other = () => import('./Other.js')",
  ].join('\n'),
  // Shared by the start-up and the screen, and importing a module of the entry's.
  'settings.js': "import { native } from './native.js'\nimport { text } from './words.js'\nexport const settings = () => native(text)\n",
  'native.js': 'export const native = (name) => globalThis.fetch?.(name)\n',
  'Screen.js': "import { settings } from './settings.js'\nimport { field } from './field.js'\nexport default () => [settings(), field()]\n",
  'Other.js': "import { native } from './native.js'\nimport { field } from './field.js'\nexport default () => [native('other'), field()]\n",
  'field.js': "import './field.css'\nexport const field = () => 'field'\n",
  'field.css': '.field { color: red }\n',
}

const FIRST = { startSuffix: '/start.js', moduleSuffix: '/Screen.js' }

let root = null
let output = null

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), 'quillmor-first-build-'))
  for (const [name, text] of Object.entries(FILES)) writeFileSync(join(root, name), text)
  const shared = firstScreenShared({ name: 'firstScreen', entrySuffix: '/main.js', firstSuffixes: [FIRST.startSuffix, FIRST.moduleSuffix] })
  const result = await build({
    root,
    configFile: false,
    logLevel: 'silent',
    plugins: [shared.plugin],
    build: { write: false, minify: false, rolldownOptions: { output: { codeSplitting: { groups: [shared.group] } } } },
  })
  output = (Array.isArray(result) ? result[0] : result).output
}, 60_000)

afterAll(() => rmSync(root, { recursive: true, force: true }))

const chunkWith = (suffix) => output.find((file) => file.type === 'chunk' && file.facadeModuleId?.endsWith(suffix))
const entryChunk = () => output.find((file) => file.type === 'chunk' && file.isEntry)
const chunkNamed = (name) => output.find((file) => file.type === 'chunk' && file.name === name)
const modulesOf = (chunk) => Object.keys(chunk.modules).map((id) => id.slice(id.lastIndexOf('/') + 1))

describe('first screen build', () => {
  it("gathers the shared modules without styles into one piece and leaves the styled ones and the entry's where they were", () => {
    expect(modulesOf(chunkNamed('firstScreen')).sort()).toEqual(['native.js', 'settings.js'])
    const field = output.find((file) => file.type === 'chunk' && modulesOf(file).includes('field.js'))
    expect(field.name).not.toBe('firstScreen')
    expect([...field.viteMetadata.importedCss]).toHaveLength(1)
    // The entry runs as soon as it has arrived: nothing it needs waits in the shared piece.
    expect(modulesOf(entryChunk())).toContain('words.js')
    expect(entryChunk().imports).not.toContain(chunkNamed('firstScreen').fileName)
    // The other screen finds the shared modules in that piece.
    expect(chunkWith('/Other.js').imports).toContain(chunkNamed('firstScreen').fileName)
  })
})

describe('shared first screen modules', () => {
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
  const suffixes = { entrySuffix: '/src/main.js', firstSuffixes: ['/src/start.js', '/src/Screen.vue'] }

  it("takes what the start-up and the screen import whose graph has no styles, but the entry's and theirs", () => {
    const gathered = sharedFirstScreenModules(Object.keys(graph), importsOf, suffixes)
    expect([...gathered].sort()).toEqual(['/w/nm/ripple.js', '/w/src/connection.js', '/w/src/drainHold.js', '/w/src/native.js'])
  })

  it('fails the build when the start-up or the screen is missing from it', () => {
    const ids = Object.keys(graph).filter((id) => id !== '/w/src/Screen.vue')
    expect(() => sharedFirstScreenModules(ids, importsOf, suffixes)).toThrow(/Screen\.vue/)
  })
})
