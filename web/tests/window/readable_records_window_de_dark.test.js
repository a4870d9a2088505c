// ctest-timeout: 900
// The sweep of a connected roastery (readableRecords.js) in the program's own window: the schedule
// with a row in every state and its dialogs, every destination's records and the dialogs they open,
// and the Preferences sections that show the cloud's records, against the fake cloud, which answers
// the window's page at its own origin. German in the dark theme walks every screen; Japanese in the
// light theme (readable_records_window_ja_light) the schedule and Preferences, which hold most of
// the fields. Each language has a file of its own, so the two sweeps run side by side.
import { test } from 'node:test'
import { sweepRecordScreens } from '../browser/readableRecords.js'
import { sweepWithWindow } from './windowSweep.js'

test("a connected roastery's screens in the window in de-DE, dark theme", () =>
  sweepWithWindow('records-de-DE-dark', (engine) => sweepRecordScreens(engine, 'dark', 'de-DE')))
