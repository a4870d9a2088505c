// The hardware editor as a roaster fills it in: the machine profile with each connection type in
// turn (its connection fields, its channel and probe table, its register scan), swept with the checks
// of readableScreens.js. Only the page's own clicks, keys, evaluations and screenshots are used, so
// the same sweep can drive another engine.
import assert from 'node:assert/strict'
import { CONNECTORS } from '../../src/components/hardware/hardwareOptions.js'
import { openPage, screenChecker, settle } from './readableScreens.js'
import { startProgram } from './support.js'

const CONNECTOR_SELECT = '[data-testid="hardware-connector"]'
const OPEN_MENU = '.v-overlay--active .v-select__content .v-list-item'

/**
 * Preferences, Hardware, at `viewport` in one theme and locale: the editor as it opens, then with
 * every connection type chosen, each field focused once (a label over the placeholder shows only
 * then). Every problem is gathered, so one run names them all.
 */
export async function sweepHardwareEditor(chromium, colorScheme, locale, { viewport = { width: 1024, height: 700 } } = {}) {
  const program = await startProgram()
  let problems = []
  try {
    const page = await openPage(chromium, program, { viewport, colorScheme, locale })
    const checker = screenChecker(page, locale)
    problems = checker.problems
    await page.waitForSelector('[data-testid="use-offline"]')
    await page.click('[data-testid="use-offline"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    await page.click('[data-testid="open-preferences"]')
    await page.click('[data-testid="pref-section-hardware"]')
    await page.waitForSelector(CONNECTOR_SELECT)
    await settle(page)
    await checker.check('hardware')

    // The menu draws only the entries near the chosen one: their names are read while the first
    // is chosen, and each is then picked by its name, in order, so it is always among those drawn.
    const menuTexts = () => page.evaluate((sel) => [...document.querySelectorAll(sel)].map((item) => item.textContent.trim()), OPEN_MENU)
    await page.click(`${CONNECTOR_SELECT} .v-field`)
    await page.waitForFunction(([sel, n]) => document.querySelectorAll(sel).length === n, [OPEN_MENU, CONNECTORS.length])
    const labels = await menuTexts()
    await page.keyboard.press('Escape')
    await page.waitForSelector(`${CONNECTOR_SELECT}.v-select--active-menu`, { state: 'detached' })

    for (let index = 0; index < CONNECTORS.length; index++) {
      const [connector] = CONNECTORS[index]
      const label = labels[index]
      await page.evaluate((sel) => document.querySelector(sel).scrollIntoView({ block: 'center' }), CONNECTOR_SELECT)
      await page.click(`${CONNECTOR_SELECT} .v-field`)
      // The entry is marked by its exact name (one name may hold another) and clicked as a user would.
      await page.waitForFunction(([sel, text]) => {
        document.querySelectorAll('[data-sweep-option]').forEach((el) => delete el.dataset.sweepOption)
        const item = [...document.querySelectorAll(sel)].find((el) => el.textContent.trim() === text)
        if (item) item.dataset.sweepOption = ''
        return Boolean(item)
      }, [OPEN_MENU, label])
      await page.click('[data-sweep-option]')
      await page.waitForSelector(`${CONNECTOR_SELECT}.v-select--active-menu`, { state: 'detached' })
      await page.waitForFunction(([sel, text]) => document.querySelector(`${sel} .v-select__selection`)?.textContent.trim() === text, [CONNECTOR_SELECT, label])
      await settle(page)
      // The connection fields in view, so their colours are measured too.
      await page.locator('[data-testid="hardware-profile"]').evaluate((card) => card.scrollIntoView({ block: 'start' }))
      await checker.check(`hardware, ${connector}`)
      await checker.checkFocusedFields(`hardware, ${connector}`, '[data-testid="hardware-profile"]')
      if (await page.locator('[data-testid="hardware-channels"]').count()) {
        await page.locator('[data-testid="hardware-channels"]').evaluate((card) => card.scrollIntoView({ block: 'start' }))
        await checker.check(`hardware, ${connector}, channels`)
      }
    }
    problems.push(...page.pageErrors.map((error) => `page error: ${error}`))
  } finally {
    await program.stop()
  }
  assert.deepEqual(problems, [], `${locale}, ${colorScheme} theme, ${viewport.width}×${viewport.height}`)
}
