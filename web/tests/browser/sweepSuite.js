// The frame of every sweep test file: one Chromium for the whole file, and one test per language the
// sweeps read (English, and two languages whose words run long or wide).
import { after, before, test } from 'node:test'
import { launchBrowser } from './support.js'

export const SWEEP_LOCALES = ['en-GB', 'de-DE', 'ja-JP']

export function sweepEveryLocale(title, sweep) {
  let chromium
  before(async () => {
    chromium = await launchBrowser()
  })
  after(async () => {
    await chromium?.close()
  })
  for (const locale of SWEEP_LOCALES) test(title(locale), () => sweep(chromium, locale))
}
