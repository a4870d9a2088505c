// The icon package's stylesheet names about 7,500 icons and its font draws all of them; the page
// shows about a hundred. At build time the stylesheet keeps only the rules of the icons the sources
// name (and those the component framework's own aliases name), and the font only their glyphs.
// Both web views (WebKitGTK and Chromium) read WOFF2, so the font ships in that format only; the
// stylesheet also names EOT, WOFF and TTF copies, which would be bundled.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join, relative } from 'node:path'

const ICON_NAME = /\bmdi-[a-z0-9]+(?:-[a-z0-9]+)*/g
const SOURCE_FILE = /\.(vue|js|json)$/

function filesUnder(folder) {
  const files = []
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name)
    if (entry.isDirectory()) files.push(...filesUnder(path))
    else if (SOURCE_FILE.test(entry.name)) files.push(path)
  }
  return files
}

/** Every icon class the given texts name ("mdi-" and a lower-case name). */
export function iconNamesIn(texts) {
  const names = new Set()
  for (const text of texts) for (const match of text.matchAll(ICON_NAME)) names.add(match[0])
  return names
}

/**
 * The stylesheet with only the glyph rules of `used` (every other rule stays), and the code points
 * those rules draw.
 */
export function keepIconRules(css, used) {
  const codePoints = []
  const kept = css.replace(/\.(mdi-[a-z0-9-]+)::before\s*{\s*content:\s*"\\([0-9A-Fa-f]+)";\s*}\s*/g, (rule, name, hex) => {
    if (!used.has(name)) return ''
    codePoints.push(Number.parseInt(hex, 16))
    return rule
  })
  return { css: kept, codePoints }
}

function woff2FontFace(css) {
  const woff2 = /url\("([^"]*materialdesignicons-webfont\.woff2)[^"]*"\)\s*format\("woff2"\)/.exec(css)
  if (!woff2) throw new Error('the icon font stylesheet no longer names a WOFF2 file')
  return woff2[1]
}

const fontFace = (url) => `@font-face {
  font-family: "Material Design Icons";
  src: url("${url}") format("woff2");
  font-weight: normal;
  font-style: normal;
  font-display: block;
}`

/**
 * sourceDirs: where the page's sources are; extraFiles: further files whose icon names count (the
 * framework's alias table); cacheDir: where the reduced font is written for the bundler to pick up.
 */
export function iconFontSubset({ root, sourceDirs, extraFiles = [], cacheDir }) {
  const require = createRequire(join(root, 'package.json'))
  return {
    name: 'quillmor-icon-font-subset',
    enforce: 'pre',
    async transform(code, id) {
      if (!id.includes('@mdi/font/css/materialdesignicons')) return null
      const cssFile = id.split('?')[0]
      const texts = [...sourceDirs.flatMap(filesUnder), ...extraFiles].map((file) => readFileSync(file, 'utf8'))
      const used = iconNamesIn(texts)
      const { css, codePoints } = keepIconRules(code, used)
      const fontUrl = woff2FontFace(code)
      const fullFont = join(dirname(cssFile), fontUrl)
      let subsetFont = null
      try {
        subsetFont = (await import(require.resolve('subset-font'))).default
      } catch {
        this.warn('subset-font is not installed (run scripts/setup.sh): the whole icon font ships')
      }
      let url = fontUrl
      if (subsetFont && codePoints.length > 0) {
        const reduced = await subsetFont(readFileSync(fullFont), String.fromCodePoint(...codePoints), {
          targetFormat: 'woff2',
        })
        mkdirSync(cacheDir, { recursive: true })
        const target = join(cacheDir, 'materialdesignicons-webfont.woff2')
        writeFileSync(target, reduced)
        url = relative(dirname(cssFile), target)
      }
      return { code: css.replace(/@font-face\s*{[^}]*}/, fontFace(url)), map: null }
    },
  }
}
