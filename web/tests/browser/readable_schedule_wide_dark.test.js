// ctest-timeout: 900
// The sweep of a connected roastery's schedule in the dark theme: a row in every state with its
// dialog, adding a roast and the weighing list, in Finnish, Greek and Latvian, whose words run
// longest (English, German and Japanese in readable_schedule_wide_light), at 1280 × 860
// (readableRecords.js).
import { sweepRecordScreens } from './readableRecords.js'
import { LONG_WORD_LOCALES, sweepLocales } from './sweepSuite.js'

const viewport = { width: 1280, height: 860 }

sweepLocales(
  LONG_WORD_LOCALES,
  (locale) => `the schedule in every state and its dialogs in ${locale} at 1280 × 860, dark theme`,
  (chromium, locale) => sweepRecordScreens(chromium, 'dark', locale, { viewport, only: ['nav-schedule'] }),
)
