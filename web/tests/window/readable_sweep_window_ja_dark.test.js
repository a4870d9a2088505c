// ctest-timeout: 900
// The sweep of every screen, main dialog and Preferences section (readableScreens.js) in the
// program's own window, in Japanese, dark theme, at its smallest size: what the WebKitGTK window
// draws must read as cleanly as Chromium's page. What a check finds is also saved as a screenshot.
import { sweepWindowTest } from './windowSweep.js'

sweepWindowTest('dark', 'ja-JP')
