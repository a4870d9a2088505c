// The frame of every sweep test file: one Chromium for the whole file, and one test per language the
// sweeps read (English, and two languages whose words run long or wide), plus `alsoLocale` when the
// file reads one more: Finnish, Greek and Latvian are each read by one sweep at 1024 wide rather than
// by all of them, so the sweeps stay about as long as they were.
import { after, before, test } from 'node:test'
import { launchBrowser } from './support.js'

export const SWEEP_LOCALES = ['en-GB', 'de-DE', 'ja-JP']

export function sweepEveryLocale(title, sweep, alsoLocale = null) {
  let chromium
  before(async () => {
    chromium = await launchBrowser()
  })
  after(async () => {
    await chromium?.close()
  })
  const locales = alsoLocale ? [...SWEEP_LOCALES, alsoLocale] : SWEEP_LOCALES
  for (const locale of locales) test(title(locale), () => sweep(chromium, locale))
}
