// ctest-timeout: 900
// The sweep of a connected roastery (readableRecords.js) in the program's own window: the schedule
// with a row in every state and its dialogs, every destination's records and the dialogs they open,
// and the Preferences sections that show the cloud's records, against the fake cloud, which answers
// the window's page at its own origin. German in the dark theme walks every screen; Japanese in the
// light theme the schedule and Preferences, which hold most of the fields.
import { test } from 'node:test'
import { sweepRecordScreens } from '../browser/readableRecords.js'
import { sweepWithWindow } from './windowSweep.js'

for (const [locale, colorScheme, only] of [
  ['de-DE', 'dark', null],
  ['ja-JP', 'light', ['nav-schedule', 'preferences']],
]) {
  test(`a connected roastery's ${only ? 'schedule and Preferences' : 'screens'} in the window in ${locale}, ${colorScheme} theme`, () =>
    sweepWithWindow(`records-${locale}-${colorScheme}`, (engine) => sweepRecordScreens(engine, colorScheme, locale, { only })))
}
