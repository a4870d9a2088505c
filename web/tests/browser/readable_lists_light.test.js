// ctest-timeout: 900
// The sweep of a connected roastery's record lists with their filter bars and the dialogs their
// records open, in the light theme at 1280 × 860, in English, German and Japanese (Finnish, Greek and
// Latvian in readable_lists_dark) (readableRecords.js).
import { sweepRecordScreens } from './readableRecords.js'
import { sweepEveryLocale } from './sweepSuite.js'

const FILTERED_LISTS = ['nav-roasts', 'nav-cuppings', 'nav-green-beans', 'nav-inventory']

sweepEveryLocale(
  (locale) => `the record lists and their filters in ${locale} at 1280 × 860, light theme`,
  (chromium, locale) => sweepRecordScreens(chromium, 'light', locale, { viewport: { width: 1280, height: 860 }, only: FILTERED_LISTS }),
)
