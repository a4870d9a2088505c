// ctest-timeout: 900
// The sweep of a connected roastery's schedule in the light theme: a row in every state with its
// dialog, adding a roast and the weighing list, in English, German and Japanese (Finnish, Greek and
// Latvian in readable_schedule_wide_dark), at 1280 × 860
// (readableRecords.js).
import { sweepRecordScreens } from './readableRecords.js'
import { sweepEveryLocale } from './sweepSuite.js'

const viewport = { width: 1280, height: 860 }

sweepEveryLocale(
  (locale) => `the schedule in every state and its dialogs in ${locale} at 1280 × 860, light theme`,
  (chromium, locale) => sweepRecordScreens(chromium, 'light', locale, { viewport, only: ['nav-schedule'] }),
)
