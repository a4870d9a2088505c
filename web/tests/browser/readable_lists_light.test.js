// ctest-timeout: 900
// The sweep of a connected roastery's record lists with their filter bars and the dialogs their
// records open, in the light theme at 1280 × 860, in English, German and Japanese (readableRecords.js).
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

const FILTERED_LISTS = ['nav-roasts', 'nav-cuppings', 'nav-green-beans', 'nav-inventory']

for (const locale of ['en-GB', 'de-DE', 'ja-JP']) {
  test(`the record lists and their filters in ${locale} at 1280 × 860, light theme`, async () => {
    await sweepRecordScreens(chromium, 'light', locale, { viewport: { width: 1280, height: 860 }, only: FILTERED_LISTS })
  })
}
