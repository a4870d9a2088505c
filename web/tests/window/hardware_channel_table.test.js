// The hardware section's channel table in the program's own window (WebKitGTK) at 1280 px wide:
// every column, the probe picker last, inside the Preferences pane, with no sideways scrolling
// whose bar would lie over the last row.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`

let programWindow
let page

before(async () => {
  programWindow = await startWindow({ colorScheme: 'light', viewport: { width: 1280, height: 800 } })
  page = programWindow.page
  await page.click(testId('use-offline'))
  await page.waitForSelector(testId('app-shell'))
})

after(async () => {
  await programWindow?.close()
})

test('the channel table of a two-probe board fits the pane in the window', async () => {
  await page.click(testId('open-preferences'))
  await page.click(testId('pref-section-hardware'))
  await page.waitForSelector(testId('hardware-settings'))
  await page.waitForSelector(testId('hardware-loading'), { state: 'detached' })
  await page.click(`${testId('hardware-model')} .v-field`)
  await page.click('.v-overlay--active .v-list-item', { hasText: 'TC4 / Arduino' })
  await page.waitForSelector(`${testId('hardware-channels')} tbody tr`)

  const fit = await page.$eval(testId('hardware-channels'), (card) => {
    const wrapper = card.querySelector('.v-table__wrapper')
    const visibleRight = Math.min(card.getBoundingClientRect().right, wrapper.getBoundingClientRect().right)
    const rows = [...card.querySelectorAll('tbody tr')]
    return {
      rows: rows.length,
      overflow: wrapper.scrollWidth - wrapper.clientWidth,
      lastCellRight: Math.max(...rows.map((row) => row.cells[row.cells.length - 1].getBoundingClientRect().right)),
      visibleRight,
    }
  })
  if (fit.overflow > 0 || fit.lastCellRight > fit.visibleRight + 0.5) await page.keepScreenshot('channel table')
  assert.equal(fit.rows, 2)
  assert.ok(fit.overflow <= 0, `the channel table scrolls sideways by ${fit.overflow} px (screenshots in ${programWindow.screenshotDir})`)
  assert.ok(fit.lastCellRight <= fit.visibleRight + 0.5, `the Probe column ends at ${fit.lastCellRight}, past ${fit.visibleRight}`)
  assert.deepEqual(page.pageErrors, [])
})
