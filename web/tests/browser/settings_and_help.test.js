// The settings store and the help guide in Chromium against the real core.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, openLive, startProgram } from './support.js'

let program
let chromium
let page
const pageErrors = []

const nativeSettings = () => page.evaluate(() => window.__QUILLMOR_IPC__.invoke('settings_all', {}))

async function waitFor(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    if (await check()) return
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 50))
  }
}

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
  // The texts checked below are the en-GB catalogue's; the browser's language picks the locale.
  page = await chromium.browser.newPage({ viewport: { width: 1200, height: 800 }, locale: 'en-GB' })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  await openLive(page)
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

test('a setting stored through the page lands in the native table and comes back after a reload', async () => {
  assert.equal((await nativeSettings())['lanes.gas'], undefined)

  await page.click('[data-testid="chart-options"]')
  await page.click('[data-lane="gas"]')
  await waitFor(async () => (await nativeSettings())['lanes.gas'] === 'false', 'lanes.gas in the native table')
  assert.equal(await page.evaluate(() => localStorage.getItem('didadir.lanes.gas')), 'false')

  // Without the local-storage mirror the value can only come from the native table.
  await page.evaluate(() => localStorage.clear())
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  await openLive(page)
  await waitFor(
    () => page.evaluate(() => localStorage.getItem('didadir.lanes.gas') === 'false'),
    'the native answer mirrored into local storage',
  )
  await page.click('[data-testid="chart-options"]')
  const gasChecked = await page.locator('[data-lane="gas"] input[type="checkbox"]').isChecked()
  const fanChecked = await page.locator('[data-lane="fan"] input[type="checkbox"]').isChecked()
  assert.deepEqual({ gasChecked, fanChecked }, { gasChecked: false, fanChecked: true })
  await page.keyboard.press('Escape')
  assert.deepEqual(pageErrors, [])
})

test('the help dialog shows eleven topics in three groups', async () => {
  await page.click('[data-testid="open-help"]')
  await page.waitForSelector('[data-testid="help-dialog"]')
  const groups = await page.locator('[data-group]').allTextContents()
  assert.deepEqual(
    groups.map((g) => g.trim()),
    ['Getting Started', 'The Screens', 'Settings'],
  )
  const topics = await page.locator('[data-topic]').evaluateAll((els) => els.map((el) => el.getAttribute('data-topic')))
  assert.deepEqual(topics, [
    'quickstart', 'gettingStarted', 'live', 'schedule', 'roasts', 'inventory', 'greenBeans', 'profiles', 'cuppings', 'buyGreen', 'settings',
  ])
  assert.equal(
    (await page.locator('[data-testid="help-pane"] h2').textContent()).trim(),
    'Quick Start: set Ruzazoz up in the right order',
  )
  await page.click('[data-topic="cuppings"]')
  await waitFor(
    async () => (await page.locator('[data-testid="help-pane"] h2').textContent()).trim() === 'Cuppings',
    'the cuppings topic',
  )
  if (process.env.QUILLMOR_SCREENSHOT_DIR) {
    await page.screenshot({ path: `${process.env.QUILLMOR_SCREENSHOT_DIR}/help-dialog.png` })
  }
  assert.deepEqual(pageErrors, [])
})
