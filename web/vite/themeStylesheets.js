// The component framework writes its themes' stylesheet when the page starts: every colour of both
// themes as CSS variables and a class for each colour, some 25 KB of text worked out in script on
// the page's main thread (colour parsing, contrast of each colour's text) before the first screen.
// That text depends only on the themes and on which of them is shown, so the build works it out
// once per theme, with the framework's own code, and the page writes the one it starts in
// (src/plugins/writtenThemeStylesheet.js). The page imports the texts as a module of their own.
import { createRequire } from 'node:module'
import { fileURLToPath, pathToFileURL } from 'node:url'

export const THEME_STYLESHEETS_MODULE = 'virtual:quillmor-theme-stylesheets'
const RESOLVED = `\0${THEME_STYLESHEETS_MODULE}`

/** The framework's stylesheet text for each of `themes`, as the framework writes it when started in that theme. */
export function themeStylesheets(createVuetify, themes) {
  return Object.fromEntries(
    Object.keys(themes).map((name) => [name, createVuetify({ theme: { defaultTheme: name, themes } }).theme.styles.value]),
  )
}

/** The plugin serving the texts; `themesFile` is the module exporting THEMES, `webRoot` the folder of the page's package.json. */
export function themeStylesheetsModule({ themesFile, webRoot }) {
  return {
    name: 'quillmor-theme-stylesheets',
    resolveId(id) {
      return id === THEME_STYLESHEETS_MODULE ? RESOLVED : null
    },
    async load(id) {
      if (id !== RESOLVED) return null
      this.addWatchFile(themesFile)
      const require = createRequire(fileURLToPath(new URL('package.json', pathToFileURL(`${webRoot}/`))))
      const { createVuetify } = await import(pathToFileURL(require.resolve('vuetify')).href)
      // A fresh copy of the themes each time, so a changed file is read again by a running server.
      const { THEMES } = await import(`${pathToFileURL(themesFile).href}?t=${Date.now()}`)
      return `export default ${JSON.stringify(themeStylesheets(createVuetify, THEMES))}\n`
    },
  }
}
