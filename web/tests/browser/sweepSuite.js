// The frame of every sweep test file: one Chromium for the whole file, and one test per language the
// sweeps read (English, and two languages whose words run long or wide), plus `alsoLocale` when the
// file reads one more: Finnish, Greek and Latvian are each read by one sweep at 1024 wide rather than
// by all of them, so the sweeps stay about as long as they were.
import { after, before, test } from 'node:test'
import { launchBrowser } from './support.js'

export const SWEEP_LOCALES = ['en-GB', 'de-DE', 'ja-JP']
// The languages whose words run longest in fields and columns. At 1280 wide the dark sweeps read
// them in place of the three above, which the light sweeps of the same screens read.
export const LONG_WORD_LOCALES = ['fi-FI', 'el-GR', 'lv-LV']

export function sweepEveryLocale(title, sweep, alsoLocale = null) {
  sweepLocales(alsoLocale ? [...SWEEP_LOCALES, alsoLocale] : SWEEP_LOCALES, title, sweep)
}

/** One test per language of `locales`, all on one Chromium. */
export function sweepLocales(locales, title, sweep) {
  let chromium
  before(async () => {
    chromium = await launchBrowser()
  })
  after(async () => {
    await chromium?.close()
  })
  for (const locale of locales) test(title(locale), () => sweep(chromium, locale))
}
