// The framework's themes' stylesheet as the build wrote it (vite/themeStylesheets.js): the page
// starts with the text for its starting theme put in place, instead of the framework working the
// same text out in script before the first screen. Once the theme changes (or the themes do), the
// framework takes over its stylesheet as it always does, and keeps it up to date from then on.
import { watch } from 'vue'
import builtStylesheets from 'virtual:quillmor-theme-stylesheets'

// The framework's own id for its stylesheet element, which it finds and rewrites once it takes over.
const STYLESHEET_ID = 'vuetify-theme-stylesheet'

function writeStylesheet(text) {
  let element = document.getElementById(STYLESHEET_ID)
  if (!element) {
    element = document.createElement('style')
    element.id = STYLESHEET_ID
    element.type = 'text/css'
    document.head.appendChild(element)
  }
  // The build's own CSS, set as the element's text: nothing in it is read as markup.
  element.textContent = text
}

/**
 * Makes `vuetify`, when installed, write the built stylesheet of the theme it starts in (from
 * `stylesheets`, by theme name) and leave working it out to the framework's own install until the
 * theme's name or the themes change. A theme without a built text is worked out as before.
 */
export function startWithWrittenThemeStylesheet(vuetify, stylesheets = builtStylesheets) {
  const theme = vuetify.theme
  const workOut = theme.install
  theme.install = (app) => {
    const text = stylesheets[theme.name.value]
    if (theme.isDisabled || typeof document === 'undefined' || text === undefined) return workOut(app)
    writeStylesheet(text)
    const stop = watch([theme.name, theme.themes], () => {
      stop()
      workOut(app)
    }, { deep: true })
  }
  return vuetify
}
