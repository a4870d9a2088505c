// ctest-timeout: 900
// The sweep of a connected roastery's record lists with their filter bars and the dialogs their
// records open, in the dark theme at 1280 × 860, in Finnish, Greek and Latvian, whose words run
// longest (English, German and Japanese in readable_lists_light) (readableRecords.js).
import { sweepRecordScreens } from './readableRecords.js'
import { LONG_WORD_LOCALES, sweepLocales } from './sweepSuite.js'

const FILTERED_LISTS = ['nav-roasts', 'nav-cuppings', 'nav-green-beans', 'nav-inventory']

sweepLocales(
  LONG_WORD_LOCALES,
  (locale) => `the record lists and their filters in ${locale} at 1280 × 860, dark theme`,
  (chromium, locale) => sweepRecordScreens(chromium, 'dark', locale, { viewport: { width: 1280, height: 860 }, only: FILTERED_LISTS }),
)
