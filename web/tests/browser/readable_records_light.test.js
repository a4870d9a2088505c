// ctest-timeout: 900
// The sweep of a connected roastery in the light theme: the roasts, profiles, cuppings, green beans,
// marketplace and inventory with their records and the dialogs they open, and the Preferences
// sections that show the cloud's records, in English, German and Japanese at 1024 × 700; the list
// screens with their filter bars at 1280 × 860 too (readableRecords.js).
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

const RECORD_SCREENS = ['nav-roasts', 'nav-profiles', 'nav-cuppings', 'nav-green-beans', 'nav-buy-green', 'nav-inventory', 'preferences']
const FILTERED_LISTS = ['nav-roasts', 'nav-cuppings', 'nav-green-beans', 'nav-inventory']

for (const locale of ['en-GB', 'de-DE', 'ja-JP']) {
  test(`every destination's records and their dialogs in ${locale}, light theme`, async () => {
    await sweepRecordScreens(chromium, 'light', locale, { only: RECORD_SCREENS })
  })
  test(`the record lists and their filters in ${locale} at 1280 × 860, light theme`, async () => {
    await sweepRecordScreens(chromium, 'light', locale, { viewport: { width: 1280, height: 860 }, only: FILTERED_LISTS })
  })
}
