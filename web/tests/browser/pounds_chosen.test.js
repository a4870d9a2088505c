// A roastery that works in pounds: its machine, its batches and its green coffee are typed and
// read in pounds everywhere, and kept in kilograms (grams for lots) in the database and the cloud.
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
const lotRows = async (page) => (await invoke(page, 'inventory_dry_inventory_list')).map((row) => ({ ...row, data: JSON.parse(row.data) }))
const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-6, `${what}: ${actual}, not ${expected}`)

test('in pounds: a machine, a batch and a lot are typed and read in lb and kept in kg', async () => {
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

  // The scheduling dialog in pounds: the lot's 50 kg, the machine's limits and the total.
  await page.click(testId('nav-schedule'))
  await page.waitForSelector(testId('schedule-table'))
  await page.click(testId('add-roast'))
  await page.waitForSelector(testId('schedule-roast-dialog'))
  await page.locator(`${testId('allocation-0')} ${testId('allocation-lot')}`).click()
  await page.locator('.v-overlay--active .v-list-item', { hasText: 'Kenya AA' }).first().click()
  const allocation = page.locator(testId('allocation-0'))
  // The one machine's best batch fills the weight: 30 lb, as it was typed.
  assert.equal(await allocation.locator(`${testId('allocation-weight')} input`).inputValue(), '30.00')
  assert.equal((await allocation.locator(`${testId('allocation-weight')} .v-text-field__suffix`).innerText()).trim(), 'lb')
  assert.match(await allocation.innerText(), /110\.23 lb available/)
  const weight = allocation.locator(`${testId('allocation-weight')} input`)
  await weight.fill('31')
  assert.equal((await page.locator(testId('over-limit')).innerText()).trim(), 'Over the optimal batch for Drum 15 (30.00 lb). Reduce the total or pick a bigger machine.')
  assert.equal((await page.locator(testId('roast-total')).innerText()).trim(), 'Total: 31.00 lb')
  await weight.fill('10')
  assert.match(await page.locator(testId('under-minimum')).innerText(), /^Below Drum 15's minimum batch \(11\.00 lb\)\./)
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('schedule-roast-dialog'), { state: 'detached' })

  // The batch planned as 33 lb is weighed out in pounds; the cloud is told its kilograms.
  await page.click(testId('open-weighing-list'))
  await page.waitForSelector(testId('weighing-list'))
  const entry = page.locator(testId('weigh-entry')).first()
  assert.equal(await entry.locator('input').inputValue(), '33')
  assert.equal((await entry.locator('.v-text-field__suffix').innerText()).trim(), 'lb')
  await entry.locator('input').fill('33.5')
  await page.click(testId('weigh-confirm'))
  await page.waitForSelector(testId('weigh-confirm-dialog'))
  assert.match(await page.locator(testId('weigh-confirm-dialog')).innerText(), /weighed out at 33\.5 lb\?/)
  await page.click(testId('weigh-confirm-yes'))
  const row = () => cloud.store.schedule.rows.find((r) => r.id === 871)
  await waitFor(async () => row().weight_state === 'weighed_out', 'the cloud told of the weighed batch')
  near(row().actual_green_kg, 33.5 * 0.45359237, 'weighed kilograms')
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('weighing-list'), { state: 'detached' })

  // Green coffee received in pounds is kept in grams, and reads back in pounds.
  await page.click(testId('nav-inventory'))
  await page.waitForSelector(testId('inventory'))
  await page.click(testId('inventory-receive'))
  await page.waitForSelector(testId('receive-dialog'))
  await page.click(`${testId('receive-bean')} .v-field`)
  await page.locator('.v-overlay--active .v-list-item', { hasText: 'Kenya AA' }).first().click()
  assert.equal((await page.locator(`${testId('receive-weight')} .v-text-field__suffix`).innerText()).trim(), 'lb')
  await page.locator(`${testId('receive-weight')} input`).fill('132.3')
  await page.locator(`${testId('receive-lot-number')} input`).fill('K-77')
  await page.click(testId('receive-submit'))
  await page.waitForSelector(testId('receive-dialog'), { state: 'hidden' })
  await waitFor(async () => (await lotRows(page)).some((lot) => lot.data.lot_number === 'K-77'), 'the lot stored')
  const lot = (await lotRows(page)).find((l) => l.data.lot_number === 'K-77')
  near(lot.data.weight_balance, 60010.271, 'grams kept')
  const lotRow = page.locator(testId('inventory-row'), { hasText: 'K-77' })
  await lotRow.waitFor()
  assert.equal((await lotRow.locator(testId('inventory-on-hand')).innerText()).trim(), '132.3 lb')
  assert.deepEqual(page.pageErrors, [])
  await context.close()
})
