// A page left open follows what another page stores, and what a restored database brings back:
// its language and its units, without a reload, so two screens of one roastery never read one
// weight in two units or speak two languages side by side.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, invokeNative, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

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

async function openSection(page, section) {
  if ((await page.locator(testId('preferences-dialog')).count()) === 0) await page.click(testId('open-preferences'))
  await page.click(testId(`pref-section-${section}`))
  await page.waitForSelector(`${testId('preferences-dialog')}[data-section="${section}"]`)
}

async function chooseLanguage(page, code) {
  await openSection(page, 'appearance')
  await page.click(`${testId('locale-list')} [data-locale="${code}"]`)
  await waitFor(async () => (await invokeNative(page, 'settings_all'))['locale'] === code, `${code} stored`)
}

const scheduleLabel = (page) => page.locator(testId('nav-schedule')).textContent()
const machineSubtitle = (page) => page.locator(`${testId('machine-row')} .v-list-item-subtitle`).innerText()

// What the open page shows once it has followed: its document language and a label of its frame.
async function followed(page, code, label) {
  await waitFor(async () => (await page.evaluate(() => document.documentElement.lang)) === code && (await scheduleLabel(page)).trim() === label, `the open page in ${code}`)
}

test('an open page follows the language and units stored by another page and by a restore', async () => {
  const second = await openProgramPage(chromium.browser, program)
  await enterApp(second)
  await chooseLanguage(second, 'en-GB')
  // A machine of 14.97 kg, which reads 33 lb once pounds are chosen.
  await openSection(second, 'machines')
  await second.click(testId('machine-add'))
  await second.fill('[data-field="name"] input', 'Drum 15')
  await second.fill('[data-field="capacity_kg"] input', '14.97')
  await second.click(testId('machine-save'))
  await waitFor(async () => /14\.97 kg/.test(await machineSubtitle(second)), 'the new machine in the list')
  const backup = await invokeNative(second, 'db_backup_create', { reason: 'manual', actor: 'Ana', note: null })

  const first = await openProgramPage(chromium.browser, program)
  await enterApp(first)
  await followed(first, 'en-GB', 'Schedule')
  await first.evaluate(() => (window.__notReloaded = true))

  await chooseLanguage(second, 'de-DE')
  await followed(first, 'de-DE', 'Röstplan')

  await chooseLanguage(second, 'ja-JP')
  await followed(first, 'ja-JP', 'スケジュール')

  // Pounds chosen on the second page are what the first page's machine list reads.
  await openSection(second, 'units')
  await second.click('[data-unit="imperial"]')
  await waitFor(async () => (await invokeNative(second, 'settings_all'))['units.weight'] === 'imperial', 'pounds stored')
  await openSection(first, 'machines')
  await waitFor(async () => /33 lb$/.test(await machineSubtitle(first)), 'the machine in pounds on the open page')

  // The backup was taken in English (UK) and kilograms: restoring it brings the open page back to both.
  await invokeNative(second, 'db_backup_restore', { file: backup.file, actor: 'Ana', force: true })
  await followed(first, 'en-GB', 'Schedule')
  await waitFor(async () => /14\.97 kg$/.test(await machineSubtitle(first)), 'the machine in kilograms again on the open page')

  assert.equal(await first.evaluate(() => window.__notReloaded), true, 'the first page was never reloaded')
  assert.deepEqual(first.pageErrors, [])
  assert.deepEqual(second.pageErrors, [])
})
