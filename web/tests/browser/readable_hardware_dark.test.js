// ctest-timeout: 900
// The sweep of the hardware editor in the dark theme at 1024 × 700: the machine profile with every
// connection type, its fields focused, its channel and probe table, in English, German and Japanese
// (readableHardware.js).
import { sweepHardwareEditor } from './readableHardware.js'
import { sweepEveryLocale } from './sweepSuite.js'

sweepEveryLocale(
  (locale) => `the hardware editor with every connection type in ${locale}, dark theme`,
  (chromium, locale) => sweepHardwareEditor(chromium, 'dark', locale),
)
