// ctest-timeout: 900
// The sweep in the light theme at 1024 × 700: every screen, main dialog and Preferences section in
// English, German and Japanese, with nothing overlapping, cut, unreadable or left in English (readableScreens.js).
import { after, before, test } from 'node:test'
import { sweepScreens } from './readableScreens.js'
import { launchBrowser } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

for (const locale of ['en-GB', 'de-DE', 'ja-JP']) {
  test(`every screen and main dialog in ${locale}, light theme`, async () => {
    await sweepScreens(chromium, 'light', locale)
  })
}
