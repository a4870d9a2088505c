// ctest-timeout: 900
// The sweep of a connected roastery (readableRecords.js) in the program's own window, in Japanese in
// the light theme: the schedule with a row in every state and its dialogs, and the Preferences
// sections that show the cloud's records, which hold most of the fields. German in the dark theme
// walks every screen (readable_records_window_de_dark).
import { test } from 'node:test'
import { sweepRecordScreens } from '../browser/readableRecords.js'
import { sweepWithWindow } from './windowSweep.js'

test("a connected roastery's schedule and Preferences in the window in ja-JP, light theme", () =>
  sweepWithWindow('records-ja-JP-light', (engine) => sweepRecordScreens(engine, 'light', 'ja-JP', { only: ['nav-schedule', 'preferences'] })))
