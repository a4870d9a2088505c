// ctest-timeout: 600
// Readable and keyboard-usable in the light theme: Preferences and every section, then every section
// again in Lithuanian, chosen in the dialog, at the window's smallest size, where its long names of
// the detection thresholds must stand uncut in their fields (readableScreens.js).
import { after, before, test } from 'node:test'
import { assertPreferencesReadable } from './readableScreens.js'
import { launchBrowser } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

test('Preferences and every section in the light theme, then in Lithuanian at 1024 × 700', async () => {
  await assertPreferencesReadable(chromium, 'light', { thenLocale: 'lt-LT' })
})
