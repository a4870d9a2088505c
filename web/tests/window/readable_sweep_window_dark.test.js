// ctest-timeout: 600
// The sweep of every screen, main dialog and Preferences section (readableScreens.js) in the
// program's own window, dark theme, at its smallest size: what the WebKitGTK window draws must
// read as cleanly as Chromium's page. What a check finds is also saved as a screenshot.
import { test } from 'node:test'
import { sweepInWindow } from './windowSweep.js'

for (const locale of ['en-GB']) {
  test(`every screen and main dialog in the window in ${locale}, dark theme`, () => sweepInWindow('dark', locale))
}
