// The screen sweep of readableScreens.js run in the program's own window: a failure names the
// folder that holds the screenshots of what the checks found.
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sweepScreens } from '../browser/readableScreens.js'
import { windowEngine } from './webdriver_page.js'

export async function sweepInWindow(colorScheme, locale) {
  // Made when the first screenshot is saved.
  const screenshotDir = join(tmpdir(), `quillmor-window-sweep-${process.pid}-${locale}-${colorScheme}`)
  try {
    await sweepScreens(windowEngine({ screenshotDir }), colorScheme, locale)
  } catch (error) {
    throw new Error(`${error.message}\nscreenshots of the window: ${screenshotDir}`, { cause: error })
  }
}
