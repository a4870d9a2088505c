// ctest-timeout: 900
// The sweep of a connected roastery's schedule in the dark theme: a row in every state with its
// dialog, adding a roast and the weighing list, in English, German and Japanese, at 1280 × 860
// (readableRecords.js).
import { after, before, test } from 'node:test'
import { sweepRecordScreens } from './readableRecords.js'
import { launchBrowser } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

for (const locale of ['en-GB', 'de-DE', 'ja-JP']) {
  for (const viewport of [{ width: 1280, height: 860 }]) {
    test(`the schedule in every state and its dialogs in ${locale} at ${viewport.width} × ${viewport.height}, dark theme`, async () => {
      await sweepRecordScreens(chromium, 'dark', locale, { viewport, only: ['nav-schedule'] })
    })
  }
}
