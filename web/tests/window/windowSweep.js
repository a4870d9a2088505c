// The screen sweeps of readableScreens.js and readableRecords.js run in the program's own window: a
// failure names the folder that holds the screenshots of what the checks found. Each test file sweeps
// one language in one theme, so the window's sweeps run side by side, each within its own time.
import { test } from 'node:test'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sweepScreens } from '../browser/readableScreens.js'
import { windowEngine } from './webdriver_page.js'

/** Runs `sweep` with the window as its engine; a failure names the folder of what the checks found. */
export async function sweepWithWindow(name, sweep) {
  // Made when the first screenshot is saved.
  const screenshotDir = join(tmpdir(), `quillmor-window-${name}-${process.pid}`)
  try {
    await sweep(windowEngine({ screenshotDir }))
  } catch (error) {
    throw new Error(`${error.message}\nscreenshots of the window: ${screenshotDir}`, { cause: error })
  }
}

/** The sweep of every screen and main dialog in the window. */
export const sweepInWindow = (colorScheme, locale) => sweepWithWindow(`sweep-${locale}-${colorScheme}`, (engine) => sweepScreens(engine, colorScheme, locale))

/** The test of a sweep file: every screen and main dialog in the window in `locale` and `colorScheme`. */
export function sweepWindowTest(colorScheme, locale) {
  test(`every screen and main dialog in the window in ${locale}, ${colorScheme} theme`, () => sweepInWindow(colorScheme, locale))
}
