// The screen sweep of readableScreens.js run in the program's own window: a failure names the
// folder that holds the screenshots of what the checks found. Each test file sweeps one language in
// one theme, so the window's sweeps run side by side, each within its own time.
import { test } from 'node:test'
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

/** The test of a sweep file: every screen and main dialog in the window in `locale` and `colorScheme`. */
export function sweepWindowTest(colorScheme, locale) {
  test(`every screen and main dialog in the window in ${locale}, ${colorScheme} theme`, () => sweepInWindow(colorScheme, locale))
}
