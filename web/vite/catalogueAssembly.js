// Each locale's catalogue is one base file and one file per screen area. Joining them when the page
// starts cost the start a deep copy and merge of the whole catalogue, before the first screen could
// be drawn. This plugin joins them at build time instead: a base file imported with the query
// "?catalogue" (catalogues/<locale>.json?catalogue) is the locale's whole catalogue, its area files
// (catalogues/<area>/<locale>.json) already merged in, as one JSON text the script engine parses
// in one pass. A text defined twice fails the build, as it failed the page before. Another English
// catalogue is given as its texts that differ from the reference's (en-GB, which the page always
// has); the page lays them over the reference when it loads them (i18n/catalogues.js). A built page
// gets its texts compiled (catalogueTexts.js) and its script leaves the message compiler out.
import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { basename, dirname, join } from 'node:path'
import { REFERENCE_LOCALE, assembleCatalogue, differencesFrom, shippedAsDifferences } from '../src/i18n/mergeCatalogue.js'
import { compileCatalogueTexts } from './catalogueTexts.js'

export const CATALOGUE_QUERY = '?catalogue'

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'))

/** The area files of the locale whose base file is `basePath` (catalogues/<area>/<locale>.json). */
export function areaFilesOf(basePath) {
  const folder = dirname(basePath)
  const name = basename(basePath)
  return readdirSync(folder, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => join(folder, entry.name, name))
    .filter((path) => existsSync(path))
}

/** The whole catalogue of the locale whose base file is `basePath`, and the files it was read from. */
export function assembleFromFiles(basePath) {
  const areas = areaFilesOf(basePath)
  const catalogue = assembleCatalogue(
    readJson(basePath),
    areas.map((path) => [path.replaceAll('\\', '/'), readJson(path)]),
  )
  return { catalogue, files: [basePath, ...areas] }
}

// A JSON text parses faster than the same object written as a script literal. Quoted with single
// quotes, it needs few escapes (JSON itself escapes every double quote and control character).
export function scriptString(text) {
  return `'${text.replaceAll('\\', '\\\\').replaceAll("'", "\\'")}'`
}

export function catalogueAssembly() {
  let compileTexts = false
  return {
    name: 'quillmor-catalogue-assembly',
    enforce: 'pre',
    // The internationalisation runtime's flag that leaves its message compiler out of the bundle.
    config(_, { command }) {
      return command === 'build' ? { define: { __INTLIFY_DROP_MESSAGE_COMPILER__: 'true' } } : null
    },
    configResolved(config) {
      compileTexts = config.command === 'build'
    },
    load(id) {
      if (!id.endsWith(`.json${CATALOGUE_QUERY}`)) return null
      const basePath = id.slice(0, -CATALOGUE_QUERY.length)
      const { catalogue, files } = assembleFromFiles(basePath)
      let shipped = catalogue
      if (shippedAsDifferences(basename(basePath, '.json'))) {
        const reference = assembleFromFiles(join(dirname(basePath), `${REFERENCE_LOCALE}.json`))
        shipped = differencesFrom(reference.catalogue, catalogue)
        files.push(...reference.files)
      }
      for (const file of files) this.addWatchFile(file)
      if (compileTexts) shipped = compileCatalogueTexts(shipped)
      return { code: `export default JSON.parse(${scriptString(JSON.stringify(shipped))})`, map: null }
    },
  }
}
