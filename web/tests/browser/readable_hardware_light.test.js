// ctest-timeout: 900
// The sweep of the hardware editor in the light theme at 1024 × 700: the machine profile with every
// connection type, its fields focused, its channel and probe table, in English, German and Japanese
// (readableHardware.js).
import { after, before, test } from 'node:test'
import { sweepHardwareEditor } from './readableHardware.js'
import { launchBrowser } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

for (const locale of ['en-GB', 'de-DE', 'ja-JP']) {
  test(`the hardware editor with every connection type in ${locale}, light theme`, async () => {
    await sweepHardwareEditor(chromium, 'light', locale)
  })
}
