// ctest-timeout: 900
// The sweep of a connected roastery (readableRecords.js) in the program's own window: the schedule
// with a row in every state and its dialogs, every destination's records and the dialogs they open,
// and the Preferences sections that show the cloud's records, against the fake cloud, which answers
// the window's page at its own origin. German in the dark theme walks every screen but the
// inventory; Japanese in the light theme the schedule and Preferences, which hold most of the fields.
// The inventory is left to the sweeps in Chromium for now: on a machine at a load of 36 the window
// measured its sell dialog's notes field halfway through a transition (its label over its
// placeholder), which a field at rest never shows.
import { test } from 'node:test'
import { sweepRecordScreens } from '../browser/readableRecords.js'
import { sweepWithWindow } from './windowSweep.js'

const ALL_BUT_INVENTORY = ['nav-schedule', 'nav-roasts', 'nav-profiles', 'nav-cuppings', 'nav-green-beans', 'nav-buy-green', 'preferences']

for (const [locale, colorScheme, only, what] of [
  ['de-DE', 'dark', ALL_BUT_INVENTORY, 'screens but the inventory'],
  ['ja-JP', 'light', ['nav-schedule', 'preferences'], 'schedule and Preferences'],
]) {
  test(`a connected roastery's ${what} in the window in ${locale}, ${colorScheme} theme`, () =>
    sweepWithWindow(`records-${locale}-${colorScheme}`, (engine) => sweepRecordScreens(engine, colorScheme, locale, { only })))
}
