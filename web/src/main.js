// The page's entry. Its own imports are few and small, and the page runs it as soon as it has
// arrived (index.html), long before the framework, the root and the page's stylesheets have: it
// asks the native side for its settings table, and for the chosen locale's catalogue (and the
// framework's texts in that language), at once, so they travel beside the rest of the script
// instead of after it has all been fetched and evaluated. The start-up proper follows
// (startApp.js); its files are named in the page itself (vite/firstScreenPreload.js), so they are
// on their way already.
import { loadCatalogue } from './i18n/catalogues.js'
import { detectLocale } from './i18n/locales.js'
import { headStylesApplied } from './modules/headStyles.js'
import { startFirstRead } from './modules/settings/firstRead.js'
import { loadFrameworkMessages } from './plugins/frameworkLocales.js'

// The settings store takes the read over (modules/settings/index.js).
startFirstRead()

const locale = detectLocale()
// Both modules keep what they fetch; the start-up asks them again, gets the same answer, and
// reports a catalogue that could not be read (a failed one is fetched again there).
loadCatalogue(locale).catch(() => {})
void loadFrameworkMessages(locale)

void import('./startApp.js')

// The icons' font is asked for as soon as the page's stylesheet that declares its face is in: the
// first screen is then drawn with its icons instead of empty boxes until the font comes. Asked for
// once the start-up's files are in, it arrived while the screen was being drawn. After the start-up's
// import, as matching the face brings the page's styles up to date first.
headStylesApplied()
  .then(() => document.fonts?.load('1em "Material Design Icons"'))
  .catch(() => {})
