// The language and units a user chose are kept in the program's settings, so every page shows them,
// whatever the browser's own language and whatever the page's local storage holds: the same machine
// must read the same weight in Chromium as in the program's window.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

const testId = (id) => `[data-testid="${id}"]`

let program
let chromium
before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
  await program?.stop()
})

// A page in a browser profile of its own (empty local storage) whose language is `language`. The
// language of the document when the first screen was put up is kept in window.__firstScreenLang.
async function openFreshPage(language) {
  const context = await chromium.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: language })
  await context.addInitScript(() => {
    const firstScreen = '[data-testid="app-shell"], [data-testid="use-offline"]'
    const observer = new MutationObserver(() => {
      if (!document.querySelector(firstScreen)) return
      window.__firstScreenLang = document.documentElement.lang
      observer.disconnect()
    })
    observer.observe(document, { childList: true, subtree: true })
  })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  return page
}

async function openSection(page, section) {
  if ((await page.locator(testId('preferences-dialog')).count()) === 0) await page.click(testId('open-preferences'))
  await page.click(testId(`pref-section-${section}`))
  await page.waitForSelector(`${testId('preferences-dialog')}[data-section="${section}"]`)
}

const machineSubtitle = (page) => page.locator(`${testId('machine-row')} .v-list-item-subtitle`).innerText()

test('the stored language and units win over the browser language of every page', async () => {
  // One user, in an en-GB browser, adds a machine of 14.97 kg and picks English (UK) outright.
  const first = await openFreshPage('en-GB')
  await openSection(first, 'machines')
  await first.click(testId('machine-add'))
  await first.fill('[data-field="name"] input', 'Drum 15')
  await first.fill('[data-field="capacity_kg"] input', '14.97')
  await first.click(testId('machine-save'))
  await waitFor(async () => /14\.97 kg/.test(await machineSubtitle(first)), 'the new machine in the list')
  await openSection(first, 'appearance')
  await first.click(`${testId('locale-list')} [data-locale="en-GB"]`)
  await waitFor(async () => (await invokeNative(first, 'settings_all'))['locale'] === 'en-GB', 'the chosen language stored')
  await first.context().close()

  // A browser whose own language is en-US (Fahrenheit and pounds when nothing is chosen) shows
  // the stored English (UK) from its first screen on, and the machine in kilograms.
  const second = await openFreshPage('en-US')
  assert.equal(await second.evaluate(() => window.__firstScreenLang), 'en-GB', 'language of the first screen')
  await openSection(second, 'machines')
  assert.match(await machineSubtitle(second), /· 14\.97 kg$/)

  // Pounds chosen there are what a third browser, in German, shows too: 14.97 kg is 33 lb.
  await openSection(second, 'units')
  await second.click('[data-unit="imperial"]')
  await waitFor(async () => (await invokeNative(second, 'settings_all'))['units.weight'] === 'imperial', 'the chosen unit stored')
  assert.deepEqual(second.pageErrors, [])
  await second.context().close()

  const third = await openFreshPage('de-DE')
  assert.equal(await third.evaluate(() => window.__firstScreenLang), 'en-GB', 'language of the first screen')
  await openSection(third, 'machines')
  assert.match(await machineSubtitle(third), /· 33 lb$/)
  assert.deepEqual(third.pageErrors, [])
  await third.context().close()
})
