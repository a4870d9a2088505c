// ctest-timeout: 900
// The sweep of a connected roastery in the light theme: the roasts, profiles, cuppings, green beans,
// marketplace and inventory with their records and the dialogs they open, and the Preferences
// sections that show the cloud's records, in English, German and Japanese at 1024 × 700
// (readableRecords.js; the lists at 1280 × 860 are in readable_lists_light).
import { sweepRecordScreens } from './readableRecords.js'
import { sweepEveryLocale } from './sweepSuite.js'

const RECORD_SCREENS = ['nav-roasts', 'nav-profiles', 'nav-cuppings', 'nav-green-beans', 'nav-buy-green', 'nav-inventory', 'preferences']

sweepEveryLocale(
  (locale) => `every destination's records and their dialogs in ${locale}, light theme`,
  (chromium, locale) => sweepRecordScreens(chromium, 'light', locale, { only: RECORD_SCREENS }),
)
