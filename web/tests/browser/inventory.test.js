// The inventory screen in Chromium against the real core, offline: receiving a lot on the local
// day with its weight in exact grams, writing off, editing, discarding a lot the cloud never saw
// and deleting one, each with what waits in the outbox.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, startProgram } from './support.js'

const testId = (id) => `[data-testid="${id}"]`
// 15:30 UTC on 1 March is already 00:30 on 2 March in Tokyo: the received day is the local one.
const NOW_UTC = '2026-03-01T15:30:00Z'
const LOCAL_DAY = '2026-03-02'

let program
let chromium
let page
const pageErrors = []

const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
const pending = async () => (await invoke('inventory_outbox_pending')).map((e) => ({ type: e.event_type, lot: e.local_uuid, payload: JSON.parse(e.payload) }))
const lotRows = async () => (await invoke('inventory_dry_inventory_list')).map((row) => ({ ...row, data: JSON.parse(row.data) }))
const cloudRow = (id, data) => ({ id, data: JSON.stringify(data), created_at: 1, updated_at: 1, deleted_at: null })

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
  const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB', timezoneId: 'Asia/Tokyo' })
  await context.clock.setFixedTime(new Date(NOW_UTC))
  page = await context.newPage()
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  // A bean and a location the cloud gave us earlier, and a bean made on this machine.
  await invoke('inventory_upsert_beans', { rows: [cloudRow(7, { name: 'Kochere', country: 'Ethiopia', process: 'Washed' })] })
  await invoke('inventory_upsert_warehouse_locations', { rows: [cloudRow(31, { name: 'Rack A', is_active: true })] })
  await invoke('inventory_beans_create_local', { beanData: JSON.stringify({ name: 'Finca <i>Alta</i>', country: 'Colombia' }), outboxPayload: '{}' })
  await invoke('inventory_outbox_discard_one', { eventUuid: (await invoke('inventory_outbox_pending'))[0].event_uuid })
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

async function openInventory() {
  await page.click(testId('nav-schedule'))
  await page.click(testId('nav-inventory'))
  await page.waitForSelector(testId('inventory'))
}

async function choose(selectId, optionText) {
  await page.click(`${testId(selectId)} .v-field`)
  await page.locator('.v-overlay--active .v-list-item', { hasText: optionText }).first().click()
}

async function receive({ bean, kg, location, lotNumber }) {
  await page.click(testId('inventory-receive'))
  await page.waitForSelector(testId('receive-dialog'))
  await choose('receive-bean', bean)
  await page.locator(`${testId('receive-weight')} input`).fill(kg)
  if (location) await choose('receive-location', location)
  if (lotNumber) await page.locator(`${testId('receive-lot-number')} input`).fill(lotNumber)
  await page.click(testId('receive-submit'))
  await page.waitForSelector(testId('receive-dialog'), { state: 'hidden' })
}

const rowOf = (text) => page.locator(testId('inventory-row'), { hasText: text })
const cells = async (row) => (await row.locator('td').allInnerTexts()).map((text) => text.trim())

test('receive offline, write off, edit and discard a lot', async () => {
  await openInventory()
  await page.waitForSelector(testId('inventory-offline'))
  assert.equal(await page.locator(testId('inventory-empty')).count(), 0)

  // The form opens on the local day and says it works offline.
  await page.click(testId('inventory-receive'))
  await page.waitForSelector(testId('receive-offline'))
  assert.equal(await page.locator(`${testId('receive-date')} input`).inputValue(), 'Mar 2 2026')
  assert.equal(await page.locator(testId('receive-submit')).isDisabled(), true)
  await page.click(testId('receive-cancel'))
  await receive({ bean: 'Kochere', kg: '12.5', location: 'Rack A', lotNumber: 'ET-24' })

  const row = rowOf('ET-24')
  await row.waitFor()
  // A lot kept only on this machine cannot be listed yet: it offers no Sell.
  assert.deepEqual(await cells(row), ['Kochere', 'Ethiopia', 'Washed', '—', 'ET-24', '', 'Rack A', '12.5 kg', 'Pending sync', 'Discard'])
  assert.equal(await page.locator(testId('inventory-offline')).count(), 0)
  const [lot] = await lotRows()
  assert.equal(lot.sync_status, 'pending_push')
  assert.deepEqual([lot.data.weight_balance, lot.data.received_date, lot.data.bean_id], [12500, LOCAL_DAY, 7])
  assert.deepEqual(await pending(), [
    {
      type: 'receive',
      lot: lot.local_uuid,
      payload: { bean_id: 7, didadir_local_bean_uuid: null, weight_grams: 12500, received_date: LOCAL_DAY, lot_number: 'ET-24', warehouse_location_id: 31, notes: null },
    },
  ])
  const [receiveEvent] = await invoke('inventory_outbox_pending')
  assert.match(receiveEvent.payload, /"weight_grams":12500,/)

  // Write-off: more than the balance is refused, 2.5 of 12.5 leaves 10.
  await row.locator('td').first().click()
  await page.waitForSelector(testId('lot-dialog'))
  assert.equal(await page.locator(testId('lot-title')).innerText(), 'Kochere · Lot ET-24')
  assert.equal(await page.locator(testId('lot-received')).innerText(), 'Mar 2 2026')
  await page.click(testId('lot-writeoff'))
  await page.locator(`${testId('writeoff-weight')} input`).fill('12.6')
  await page.waitForSelector(testId('writeoff-exceeds'))
  assert.equal(await page.locator(testId('writeoff-confirm')).isDisabled(), true)
  await page.locator(`${testId('writeoff-weight')} input`).fill('2.5')
  await page.locator(`${testId('writeoff-reason')} input`).fill('Sample roast')
  await page.click(testId('writeoff-confirm'))
  await page.waitForSelector(testId('writeoff-dialog'), { state: 'hidden' })
  await page.waitForFunction((sel) => document.querySelector(sel)?.textContent === '10.00 kg', testId('lot-on-hand'))

  // Edit: the lot number changes, the location is cleared.
  assert.equal(await page.locator(testId('lot-save')).isDisabled(), true)
  await page.locator(`${testId('lot-number')} input`).fill('ET-25')
  await page.click(`${testId('lot-location')} .v-field__clearable i`)
  await page.click(testId('lot-save'))
  await page.waitForFunction((sel) => document.querySelector(sel)?.textContent.endsWith('ET-25'), testId('lot-title'))
  await page.click(testId('lot-close'))
  await page.waitForSelector(testId('lot-dialog'), { state: 'hidden' })
  assert.deepEqual((await cells(rowOf('ET-25'))).slice(4), ['ET-25', '', '—', '10.0 kg', 'Pending sync', 'Discard'])
  assert.deepEqual(
    (await pending()).map(({ type, payload }) => [type, payload]).slice(1),
    [
      ['lot.writeoff', { weight_grams: 2500, reason: 'Sample roast' }],
      ['lot.update', { lot_number: 'ET-25', warehouse_location_id: null, notes: null }],
    ],
  )

  // Discard: the row and every queued event of the lot are gone.
  await rowOf('ET-25').locator(testId('inventory-discard')).focus()
  await page.locator('.v-tooltip .v-overlay__content', { hasText: "Only available for lots that haven't synced yet." }).waitFor()
  await rowOf('ET-25').locator(testId('inventory-discard')).click()
  await page.waitForSelector(testId('discard-dialog'))
  assert.equal(await page.locator(testId('lot-dialog')).count(), 0)
  await page.click(testId('discard-confirm'))
  await page.waitForSelector(testId('discard-dialog'), { state: 'hidden' })
  await page.waitForSelector(testId('inventory-offline'))
  assert.equal(await page.locator(testId('inventory-row')).count(), 0)
  assert.deepEqual(await lotRows(), [])
  assert.deepEqual(await pending(), [])
  assert.deepEqual(pageErrors, [])
})

test('a lot of a bean made offline, filtered, then deleted', async () => {
  await openInventory()
  await receive({ bean: 'Finca', kg: '1.1' })
  await receive({ bean: 'Kochere', kg: '3', lotNumber: 'ET-30' })
  const local = (await invoke('inventory_beans_list')).find((bean) => bean.id === null)
  const mine = (await lotRows()).find((lot) => lot.data.bean_id === null)
  assert.deepEqual([mine.data.didadir_local_bean_uuid, mine.data.weight_balance], [local.local_uuid, 1100])

  // Bean names from records are text; a lot without a number is titled by its uuid.
  const row = rowOf('Finca <i>Alta</i>')
  await row.waitFor()
  assert.equal(await page.locator(`${testId('inventory-table')} i:not(.v-icon)`).count(), 0)
  await page.locator(`${testId('inventory-search')} input`).fill('  colombia ')
  await page.waitForFunction((sel) => document.querySelector(sel)?.textContent === '1', testId('inventory-count'))
  await choose('inventory-country', 'Colombia')
  await page.locator(`${testId('inventory-search')} input`).fill('ET-30')
  await page.waitForSelector(testId('inventory-empty'))
  assert.equal((await page.locator(testId('inventory-empty')).innerText()).trim(), 'No matches for these filters')
  await page.click(testId('inventory-clear'))
  await page.waitForFunction((sel) => document.querySelector(sel)?.textContent === '2', testId('inventory-count'))

  await row.locator('td').first().click()
  await page.waitForSelector(testId('lot-dialog'))
  assert.equal(await page.locator(testId('lot-title')).innerText(), `Finca <i>Alta</i> · Lot ${mine.local_uuid.slice(0, 6)}`)
  await page.click(testId('lot-delete'))
  await page.click(testId('lot-delete-confirm'))
  await page.waitForSelector(testId('lot-dialog'), { state: 'hidden' })
  await page.waitForFunction((sel) => document.querySelector(sel)?.textContent === '1', testId('inventory-count'))
  const deletes = (await pending()).filter((e) => e.type === 'lot.delete')
  assert.deepEqual(deletes, [{ type: 'lot.delete', lot: mine.local_uuid, payload: {} }])
  assert.deepEqual(pageErrors, [])
})
