// A roastery that works in pounds: its machine is typed in pounds and kept in kilograms, and the
// screens that work in kilograms (the scheduling dialog, the weighing list) say kg and show the
// same weight in kilograms, never the pound figure under a kg label.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { invokeNative as invoke, launchBrowser, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_poundsChosen-4W'
const testId = (id) => `[data-testid="${id}"]`
const pad = (n) => String(n).padStart(2, '0')
const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

let chromium
let program
let cloud
before(async () => {
  chromium = await launchBrowser()
  program = await startProgram()
  cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  seedCatalogue(cloud.store, {
    beans: [{ id: 4, data: { name: 'Kenya AA', country: 'Kenya', batch_prefix: 'KE' } }],
    lots: [{ id: 31, bean_id: 4, lot_number: 'K-31', available_kg: 50 }],
  })
  // A batch the cloud planned in pounds, waiting to be weighed today.
  cloud.store.schedule.rows.push({ id: 871, green: 'Huila', weight: '33 lb', date: today(), time: '23:40', status: 'planned', weight_state: 'pending', batch_number: 'B-871' })
})
after(async () => {
  await chromium?.close()
  await cloud?.close()
  await program?.stop()
})

async function openSection(page, section) {
  if ((await page.locator(testId('preferences-dialog')).count()) === 0) await page.click(testId('open-preferences'))
  await page.click(testId(`pref-section-${section}`))
  await page.waitForSelector(`${testId('preferences-dialog')}[data-section="${section}"]`)
}

const storedMachines = async (page) => JSON.parse((await invoke(page, 'settings_all')).machines ?? '[]')

test('in pounds: a machine typed in lb is kept in kg, and kg screens show kilograms under their kg label', async () => {
  const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 1000 }, locale: 'en-US' })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click(testId('connect-button'))
  await page.waitForSelector(testId('app-shell'))

  // Pounds are en-US's own; chosen outright, they stay whatever the language becomes.
  await openSection(page, 'units')
  await page.click('[data-unit="metric"]')
  await waitFor(async () => (await invoke(page, 'settings_all'))['units.weight'] === 'metric', 'kilograms chosen')
  await page.click('[data-unit="imperial"]')
  await waitFor(async () => (await invoke(page, 'settings_all'))['units.weight'] === 'imperial', 'pounds chosen')

  // The machine in pounds: 33 lb drum, 30 lb best batch, 11 lb smallest.
  await openSection(page, 'machines')
  await page.click(testId('machine-add'))
  await page.fill('[data-field="name"] input', 'Drum 15')
  await page.fill('[data-field="capacity_kg"] input', '33')
  await page.fill('[data-field="optimal_capacity_kg"] input', '30')
  await page.fill('[data-field="min_batch_size_kg"] input', '11')
  await page.click(testId('machine-save'))
  await waitFor(async () => (await storedMachines(page)).length === 1, 'the machine stored')
  const [machine] = await storedMachines(page)
  assert.ok(Math.abs(machine.capacity_kg - 14.969) < 0.001, `capacity kept in kg: ${machine.capacity_kg}`)
  assert.ok(Math.abs(machine.optimal_capacity_kg - 13.608) < 0.001, `best batch kept in kg: ${machine.optimal_capacity_kg}`)
  assert.ok(Math.abs(machine.min_batch_size_kg - 4.99) < 0.001, `smallest batch kept in kg: ${machine.min_batch_size_kg}`)
  assert.match(await page.locator(`${testId('machine-row')} .v-list-item-subtitle`).innerText(), /· 33 lb$/)
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('preferences-dialog'), { state: 'detached' })

  // The scheduling dialog works in kg: the machine's limits are its kilograms, labelled kg.
  await page.click(testId('nav-schedule'))
  await page.waitForSelector(testId('schedule-table'))
  await page.click(testId('add-roast'))
  await page.waitForSelector(testId('schedule-roast-dialog'))
  await page.locator(`${testId('allocation-0')} ${testId('allocation-lot')}`).click()
  await page.locator('.v-overlay--active .v-list-item', { hasText: 'Kenya AA' }).first().click()
  const weight = page.locator(`${testId('allocation-0')} ${testId('allocation-weight')} input`)
  await weight.fill('14')
  assert.equal((await page.locator(testId('over-limit')).innerText()).trim(), 'Over the optimal batch for Drum 15 (13.61 kg). Reduce the total or pick a bigger machine.')
  await weight.fill('4')
  assert.match(await page.locator(testId('under-minimum')).innerText(), /^Below Drum 15's minimum batch \(4\.99 kg\)\./)
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('schedule-roast-dialog'), { state: 'detached' })

  // The batch planned as 33 lb is weighed out on a kg scale: its target is 14.969 kg.
  await page.click(testId('open-weighing-list'))
  await page.waitForSelector(testId('weighing-list'))
  const entry = page.locator(testId('weigh-entry')).first()
  assert.equal(await entry.locator('input').inputValue(), '14.969')
  assert.equal((await entry.locator('.v-text-field__suffix').innerText()).trim(), 'kg')
  assert.deepEqual(page.pageErrors, [])
  await context.close()
})
