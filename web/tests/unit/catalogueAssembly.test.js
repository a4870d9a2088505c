// @vitest-environment node
// The build joins each locale's base and area catalogue files into the one catalogue the page loads.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterEach, describe, expect, it } from 'vitest'
import { createI18n } from 'vue-i18n'
import { overlayCatalogue } from '../../src/i18n/mergeCatalogue.js'
import { LOCALE_CODES } from '../../src/i18n/locales.js'
import { hasMessageSyntax } from '../../src/i18n/messageSyntax.js'
import { useShippedTexts } from '../../src/i18n/shippedTexts.js'
import { assembleFromFiles, catalogueAssembly, scriptString } from '../../vite/catalogueAssembly.js'
import { compileCatalogueTexts } from '../../vite/catalogueTexts.js'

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

// What the page receives for the base file `path`: the plugin's module, run as a script would, in
// a page run from the sources or (`command` "build") in the built page.
function loadAsPage(path, command = 'serve') {
  const watched = []
  const plugin = catalogueAssembly()
  plugin.configResolved({ command })
  const { code } = plugin.load.call({ addWatchFile: (file) => watched.push(file) }, `${path}?catalogue`)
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

// Every text of a catalogue by its key path (a list's items by their index); a compiled text (a
// record of numeric type "t") counts as one.
function textsOf(tree, prefix = '', out = []) {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key
    if (typeof value === 'string' || typeof value?.t === 'number') out.push([path, value])
    else if (value && typeof value === 'object') textsOf(value, path, out)
  }
  return out
}

describe("a built page's texts", () => {
  it('leaves the message compiler out of the built script only', () => {
    expect(catalogueAssembly().config({}, { command: 'build' })).toEqual({ define: { __INTLIFY_DROP_MESSAGE_COMPILER__: 'true' } })
    expect(catalogueAssembly().config({}, { command: 'serve' })).toBeNull()
  })

  it('ships a plain text as it stands and a text with placeholders, plurals or links compiled', () => {
    const root = catalogueFolder({
      'de-DE.json': { plain: "Heute's Röstplan", count: '{n} Los | {n} Lose', linked: '@:plain!', email: "a{'@'}b.example", list: ['x', '{n} y'] },
    })
    const built = loadAsPage(join(root, 'de-DE.json'), 'build').catalogue
    expect(built.plain).toBe("Heute's Röstplan")
    expect(built.list[0]).toBe('x')
    for (const compiled of [built.count, built.linked, built.email, built.list[1]]) expect(compiled).toMatchObject({ t: 0, b: expect.any(Object) })
    // Run from the sources, the page gets the texts as written.
    expect(loadAsPage(join(root, 'de-DE.json')).catalogue.count).toBe('{n} Los | {n} Lose')
  })

  it('fails the build on a text the message compiler cannot read, naming it', () => {
    const root = catalogueFolder({ 'de-DE.json': { app: { broken: 'Offen {n' } } })
    expect(() => loadAsPage(join(root, 'de-DE.json'), 'build')).toThrow('catalogue text "app.broken" cannot be read')
  })

  it('lays a compiled English difference over the compiled en-GB as one text', () => {
    const root = catalogueFolder({
      'en-GB.json': { count: '{n} colour | {n} colours', plain: 'Colour', same: '{n} roasts' },
      'en-US.json': { count: '{n} color | {n} colors', plain: 'Color', same: '{n} roasts' },
    })
    const reference = loadAsPage(join(root, 'en-GB.json'), 'build').catalogue
    const differences = loadAsPage(join(root, 'en-US.json'), 'build').catalogue
    expect(Object.keys(differences).sort()).toEqual(['count', 'plain'])
    expect(overlayCatalogue(reference, differences)).toEqual({ count: differences.count, plain: 'Color', same: reference.same })
  })

  // Two instances as the page makes them: one with the texts as written, one with them as built.
  it.each(LOCALE_CODES)('%s reads the same built as written, with its placeholders, plurals and links', (locale) => {
    const base = fileURLToPath(new URL(`../../src/i18n/catalogues/${locale}.json`, import.meta.url))
    const written = assembleFromFiles(base).catalogue
    const built = compileCatalogueTexts(written)
    useShippedTexts()
    const make = (messages) => createI18n({ legacy: false, locale, messages: { [locale]: messages }, missingWarn: false, fallbackWarn: false }).global
    const [asWritten, asBuilt] = [make(written), make(built)]
    const texts = textsOf(written)
    expect(texts.length).toBeGreaterThan(500)
    // The built page has no compiler for a text left as written.
    for (const [key, text] of textsOf(built)) expect(typeof text !== 'string' || !hasMessageSyntax(text), key).toBe(true)
    for (const [key, text] of texts) {
      const named = Object.fromEntries([...text.matchAll(/\{\s*(\w+)\s*\}/g)].map(([, name]) => [name, `<${name}>`]))
      for (const count of text.includes('|') ? [0, 1, 2, 5] : [undefined]) {
        const read = (i18n) => (count === undefined ? i18n.t(key, named) : i18n.t(key, named, count))
        expect(read(asBuilt), key).toBe(read(asWritten))
      }
    }
  })
})
