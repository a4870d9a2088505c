// ctest-timeout: 900
// The sweep of a connected roastery's schedule in the light theme: a row in every state with its
// dialog, adding a roast and the weighing list, in English, German and Japanese, at the window's
// smallest size (1280 × 860 in readable_schedule_wide_light)
// (readableRecords.js).
import { sweepRecordScreens } from './readableRecords.js'
import { sweepEveryLocale } from './sweepSuite.js'

const viewport = { width: 1024, height: 700 }

sweepEveryLocale(
  (locale) => `the schedule in every state and its dialogs in ${locale} at 1024 × 700, light theme`,
  (chromium, locale) => sweepRecordScreens(chromium, 'light', locale, { viewport, only: ['nav-schedule'] }),
)
