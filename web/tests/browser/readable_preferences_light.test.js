// ctest-timeout: 600
// Readable and keyboard-usable in the light theme: Preferences and every section (readableScreens.js).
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

test('Preferences and every section in the light theme', async () => {
  await assertPreferencesReadable(chromium, 'light')
})
