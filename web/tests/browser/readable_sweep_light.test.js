// ctest-timeout: 900
// The sweep in the light theme at 1024 × 700: every screen, main dialog and Preferences section in
// English, German, Japanese and Finnish, with nothing overlapping, cut, unreadable or left in English (readableScreens.js).
import { sweepScreens } from './readableScreens.js'
import { sweepEveryLocale } from './sweepSuite.js'

sweepEveryLocale(
  (locale) => `every screen and main dialog in ${locale}, light theme`,
  (chromium, locale) => sweepScreens(chromium, 'light', locale),
  'fi-FI',
)
