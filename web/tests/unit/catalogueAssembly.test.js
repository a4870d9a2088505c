// @vitest-environment node
// The build joins each locale's base and area catalogue files into the one catalogue the page loads.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import { overlayCatalogue } from '../../src/i18n/mergeCatalogue.js'
import { assembleFromFiles, catalogueAssembly, scriptString } from '../../vite/catalogueAssembly.js'

let folder = null

function catalogueFolder(files) {
  folder = mkdtempSync(join(tmpdir(), 'quillmor-catalogues-'))
  for (const [path, messages] of Object.entries(files)) {
    const file = join(folder, path)
    mkdirSync(join(file, '..'), { recursive: true })
    writeFileSync(file, typeof messages === 'string' ? messages : JSON.stringify(messages))
  }
  return folder
}

afterEach(() => {
  if (folder) rmSync(folder, { recursive: true, force: true })
  folder = null
})

// What the page receives for the base file `path`: the plugin's module, run as a script would.
function loadAsPage(path) {
  const watched = []
  const { code } = catalogueAssembly().load.call({ addWatchFile: (file) => watched.push(file) }, `${path}?catalogue`)
  const body = code.replace(/^export default /, 'return ')
  return { catalogue: new Function(body)(), watched }
}

describe('catalogue assembly at build time', () => {
  it("merges a locale's area files into its base, and only that locale's", () => {
    const root = catalogueFolder({
      'de-DE.json': { app: { name: 'Name' }, list: ['a', 'b'] },
      'fr-FR.json': { app: { name: 'Nom' } },
      'live/de-DE.json': { live: { start: 'Start' }, app: { mode: 'Modus' } },
      'schedule/de-DE.json': { schedule: { title: 'Plan' } },
      'schedule/fr-FR.json': { schedule: { title: 'Programme' } },
    })
    const { catalogue, watched } = loadAsPage(join(root, 'de-DE.json'))
    expect(catalogue).toEqual({
      app: { name: 'Name', mode: 'Modus' },
      list: ['a', 'b'],
      live: { start: 'Start' },
      schedule: { title: 'Plan' },
    })
    // A change to any of the locale's files builds the catalogue again.
    expect(watched.sort()).toEqual(['de-DE.json', 'live/de-DE.json', 'schedule/de-DE.json'].map((p) => join(root, p)).sort())
    expect(loadAsPage(join(root, 'fr-FR.json')).catalogue).toEqual({ app: { name: 'Nom' }, schedule: { title: 'Programme' } })
  })

  it('fails the build on a text defined twice, naming it', () => {
    const root = catalogueFolder({
      'de-DE.json': { app: { name: 'Name' } },
      'live/de-DE.json': { app: { name: 'Anders' } },
    })
    expect(() => assembleFromFiles(join(root, 'de-DE.json'))).toThrow('catalogue key "app.name" is defined twice')
  })

  it('gives another English catalogue as its differences from en-GB, whole again once laid over it', () => {
    const root = catalogueFolder({
      'en-GB.json': { app: { name: 'Quillmor', colour: 'Colour' }, list: ['Colour', 'Size'], same: 'Same' },
      'live/en-GB.json': { live: { flavour: 'Flavour', start: 'Start' } },
      'en-US.json': { app: { name: 'Quillmor', colour: 'Color' }, list: ['Color', 'Size'], same: 'Same' },
      'live/en-US.json': { live: { flavour: 'Flavor', start: 'Start' } },
      'de-DE.json': { app: { name: 'Quillmor', colour: 'Farbe' }, list: ['Farbe', 'Größe'], same: 'Same' },
    })
    const { catalogue, watched } = loadAsPage(join(root, 'en-US.json'))
    // Only what differs travels; a list that differs in one item travels whole.
    expect(catalogue).toEqual({ app: { colour: 'Color' }, list: ['Color', 'Size'], live: { flavour: 'Flavor' } })
    const reference = assembleFromFiles(join(root, 'en-GB.json')).catalogue
    const before = structuredClone(reference)
    expect(overlayCatalogue(reference, catalogue)).toEqual(assembleFromFiles(join(root, 'en-US.json')).catalogue)
    expect(reference).toEqual(before)
    // A change to the reference changes what differs.
    expect(watched).toContain(join(root, 'live/en-GB.json'))
    // Another language is whole, its texts equal to en-GB's too.
    expect(loadAsPage(join(root, 'de-DE.json')).catalogue).toEqual(assembleFromFiles(join(root, 'de-DE.json')).catalogue)
  })

  it('leaves every other import alone', () => {
    expect(catalogueAssembly().load.call({ addWatchFile() {} }, '/src/i18n/catalogues/de-DE.json')).toBeNull()
  })

  it.each([
    ['quotes and apostrophes', { a: `l'heure "exacte"`, b: "it's" }],
    ['backslashes and escapes', { path: 'C:\\data\\new', tab: 'a\tb', line: 'one\ntwo' }],
    ['line and paragraph separators', { sep: 'a\u2028b\u2029c' }],
    ['placeholders and plural bars', { count: '{n} lot | {n} lots', linked: "@:app.name's" }],
    ['non-Latin scripts', { el: 'Καβούρδισμα', ja: '焙煎を開始' }],
  ])('carries %s through unchanged', (_, messages) => {
    const text = JSON.stringify(messages)
    expect(JSON.parse(new Function(`return ${scriptString(text)}`)())).toEqual(messages)
  })
})
