// The green-bean catalogue in Chromium against the real core, offline: a bean created with a new
// supplier, its lots, the detail and an edit.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, startProgram } from './support.js'

let program
let chromium
let page
const pageErrors = []

const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
// Closed dialogs may keep their content in the page, hidden; fields are looked up in the open one.
const field = (testId, dialog = 'add-bean') => page.locator(`[data-testid="${dialog}"] [data-testid="${testId}"] input`)

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
  page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

async function openGreenBeans() {
  await page.click('[data-testid="nav-schedule"]')
  await page.click('[data-testid="nav-green-beans"]')
  await page.waitForSelector('[data-testid="green-beans"]')
}

test('a bean created offline with a new supplier shows with its lots, and an edit keeps its code', async () => {
  await openGreenBeans()
  assert.equal((await page.locator('[data-testid="green-beans-empty"]').innerText()).trim(), 'No bean varieties yet. Add one to get started.')

  await page.click('[data-testid="green-beans-add"]')
  await field('bean-name').fill('<b>Gesha</b> Lot')
  await field('bean-code').fill('  egsh ')
  await field('bean-country').fill(' Panama ')
  await field('bean-producer').fill('Hacienda')
  // A supplier added from inside the bean form is chosen at once.
  await page.click('[data-testid="bean-add-supplier"]')
  await field('supplier-name', 'add-supplier').fill('  Lucía Ramírez ')
  await field('supplier-company', 'add-supplier').fill('Cerro Verde')
  await page.click('[data-testid="supplier-save"]')
  await page.waitForSelector('[data-testid="add-supplier"]', { state: 'hidden' })
  await page.click('[data-testid="bean-save"]')
  await page.waitForSelector('[data-testid="add-bean"]', { state: 'hidden' })

  const [supplier] = await invoke('inventory_suppliers_list')
  const [bean] = await invoke('inventory_beans_list')
  const data = JSON.parse(bean.data)
  assert.deepEqual(
    [data.name, data.batch_prefix, data.country, data.producer, data.supplier_contact_id, data.didadir_local_supplier_uuid],
    ['<b>Gesha</b> Lot', 'EGSH', 'Panama', 'Hacienda', null, supplier.local_uuid],
  )
  assert.equal(JSON.parse(supplier.data).name, 'Lucía Ramírez')

  // Text from records is shown as text.
  const row = page.locator('[data-testid="green-beans-row"]')
  await row.waitFor()
  assert.match(await row.innerText(), /<b>Gesha<\/b> Lot\tPanama\t—\t—\tCerro Verde\t0\t—/)
  assert.equal(await page.locator('[data-testid="green-beans-row"] b').count(), 0)

  // A lot received for the local bean is matched by its local uuid.
  await invoke('inventory_receive_local', {
    lotData: JSON.stringify({ didadir_local_bean_uuid: bean.local_uuid, lot_number: 'PA-7', weight_balance: 12500, received_date: '2026-03-02' }),
    outboxPayload: '{}',
  })
  await openGreenBeans()
  assert.match(await row.innerText(), /\t1\t12\.5 kg/)

  await row.click()
  await page.waitForSelector('[data-testid="bean-detail"]')
  assert.match(await page.locator('[data-testid="bean-detail-lots"]').innerText(), /PA-7\t—\t12\.50 kg\tMar 2 2026/)
  await page.click('[data-testid="bean-edit"]')
  await field('bean-producer', 'bean-detail').fill('')
  await page.click('[data-testid="bean-detail-save"]')
  await page.waitForSelector('[data-testid="bean-edit"]')
  const edited = JSON.parse((await invoke('inventory_beans_list'))[0].data)
  assert.equal(edited.producer, null)
  assert.equal(edited.batch_prefix, 'EGSH')
  assert.equal(edited.didadir_local_supplier_uuid, supplier.local_uuid)

  // Every change waits in the outbox for the cloud: supplier, bean, lot, bean edit.
  assert.deepEqual((await invoke('inventory_outbox_pending')).map((e) => e.event_type), ['supplier.upsert', 'bean.upsert', 'receive', 'bean.upsert'])
  assert.deepEqual(pageErrors, [])
})

const cloudRow = (id, data) => ({ id, data: JSON.stringify(data), created_at: 1, updated_at: 1, deleted_at: null })

test('an edit keeps a supplier that is archived, and the open bean shows what was saved', async () => {
  // The test before leaves its bean open.
  if (await page.locator('[data-testid="bean-detail"]').isVisible()) {
    await page.keyboard.press('Escape')
    await page.locator('[data-testid="bean-detail"]').waitFor({ state: 'hidden' })
  }
  await invoke('inventory_upsert_suppliers', { rows: [cloudRow(41, { name: 'Old Importer', archived_at: '2025-01-01T00:00:00Z' })] })
  await invoke('inventory_upsert_beans', {
    rows: [cloudRow(90, { name: 'Sidamo', country: 'Ethiopia', supplier_contact_id: 41, producer: 'Coop', harvest_year: '2023/24' })],
  })
  await openGreenBeans()
  await page.locator('[data-testid="green-beans-row"]', { hasText: 'Sidamo' }).click()
  const detail = page.locator('[data-testid="bean-detail"]')
  await detail.waitFor()
  await page.click('[data-testid="bean-edit"]')
  // The supplier the bean names is shown as kept, not as a bare id.
  assert.equal((await detail.locator('[data-testid="bean-supplier"]').innerText()).includes('Current supplier (not in the list)'), true)
  await field('bean-producer', 'bean-detail').fill('Kochere Union')
  await page.click('[data-testid="bean-detail-save"]')
  await page.waitForSelector('[data-testid="bean-edit"]')

  const stored = (await invoke('inventory_beans_list')).find((row) => row.id === 90)
  const data = JSON.parse(stored.data)
  assert.deepEqual([data.producer, data.supplier_contact_id, data.harvest_year], ['Kochere Union', 41, '2023/24'])
  const sent = (await invoke('inventory_outbox_pending')).at(-1)
  assert.equal(JSON.parse(sent.payload).supplier_contact_id, 41)

  // The open dialog follows the bean, not the row that was clicked.
  await detail.locator('td', { hasText: 'Kochere Union' }).waitFor()
  await page.click('[data-testid="bean-edit"]')
  assert.equal(await field('bean-producer', 'bean-detail').inputValue(), 'Kochere Union')
  await page.click('[data-testid="bean-detail"] button:has-text("Discard")')
  await page.locator('[data-testid="bean-detail"] button[aria-label="Close"]').click()
  await detail.waitFor({ state: 'hidden' })
  assert.deepEqual(pageErrors, [])
})
