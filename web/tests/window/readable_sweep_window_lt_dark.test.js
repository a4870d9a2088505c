// ctest-timeout: 900
// The sweep of every screen, main dialog and Preferences section (readableScreens.js) in the
// program's own window, in Lithuanian, dark theme, at its smallest size: what the WebKitGTK window
// draws must read as cleanly as Chromium's page. Lithuanian's labels are among the longest (the
// stage detection thresholds in Preferences); English is swept in the light theme, and the dark
// theme in German and Japanese too. What a check finds is also saved as a screenshot.
import { sweepWindowTest } from './windowSweep.js'

sweepWindowTest('dark', 'lt-LT')
