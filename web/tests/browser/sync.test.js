// The outbox reaching the fake cloud from the real core in Chromium: offline records sent in
// order with their parents' cloud ids, a failing lot update holding back the next one, the
// header's pending count and details, and the first-connect choice.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_syncBrowser-5K'
let chromium

before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

const openPage = (program) => openProgramPage(chromium.browser, program, { width: 1280, height: 800 })


async function startAll() {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  const page = await openPage(program)
  await enterApp(page)
  return { program, cloud, page }
}

async function stopAll({ program, cloud, page }) {
  await page.context().close()
  await cloud.close()
  await program.stop()
}

// Offline records as the screens write them.
async function offlineSupplierBeanAndLot(page) {
  const supplier = await invoke(page, 'inventory_suppliers_create_local', {
    supplierData: JSON.stringify({ name: 'Finca Alta' }),
    outboxPayload: JSON.stringify({ name: 'Finca Alta', company_name: 'Finca Alta' }),
  })
  const bean = await invoke(page, 'inventory_beans_create_local', {
    beanData: JSON.stringify({ name: 'Gesha', didadir_local_supplier_uuid: supplier.local_uuid }),
    outboxPayload: JSON.stringify({ name: 'Gesha', supplier_contact_id: null, didadir_local_supplier_uuid: supplier.local_uuid }),
  })
  const lot = await invoke(page, 'inventory_receive_local', {
    lotData: JSON.stringify({ didadir_local_bean_uuid: bean.local_uuid, notes: 'bags 1-4', weight_balance: 12500 }),
    outboxPayload: JSON.stringify({ bean_id: null, didadir_local_bean_uuid: bean.local_uuid, weight_grams: 12500 }),
  })
  return { supplier, bean, lot }
}

// From offline through Preferences to the connect screen, then the connection string.
async function connect(page, cloud) {
  await page.click('[data-testid="connection-pill"]')
  await page.click('[data-testid="cloud-connect"]')
  await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click('[data-testid="connect-button"]')
  await page.waitForSelector('[data-testid="app-shell"]')
}

const pillText = (page) => page.locator('[data-testid="sync-pill"]').textContent()
// A page that starts while connected pulls and drains at once.
async function drainNow(page) {
  await page.reload({ waitUntil: 'load' })
  await page.waitForSelector('[data-testid="app-shell"]')
}
// The records' writes: not the handshake, and not the realtime channel's authorisation.
const writesTo = (cloud) =>
  cloud.calls().filter((r) => r.method !== 'GET' && r.path !== '/api/bridge/hello' && !r.path.startsWith('/api/bridge/broadcasting/'))

async function waitUntil(check, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}
const outboxEmpty = async (page) => (await invoke(page, 'inventory_outbox_pending')).length === 0

test('offline records reach the cloud in order after connecting; a failed lot update holds back the next', async () => {
  const run = await startAll()
  const { page, cloud } = run
  try {
    // This host's first-connect choice is made already, so the regular drain sends the records.
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    const { supplier, bean, lot } = await offlineSupplierBeanAndLot(page)
    await connect(page, cloud)

    await waitUntil(() => outboxEmpty(page), 'the outbox to empty')
    const sent = writesTo(cloud)
    assert.deepEqual(
      sent.map((r) => r.path),
      ['/api/bridge/suppliers', '/api/bridge/beans', '/api/bridge/inventory/receive'],
    )
    const catalogue = cloud.store.catalogue
    assert.equal(sent[0].json.didadir_event_uuid, supplier.didadir_event_uuid)
    assert.deepEqual(sent[1].json, { name: 'Gesha', supplier_contact_id: catalogue.suppliers[0].id, didadir_event_uuid: bean.didadir_event_uuid })
    assert.deepEqual(sent[2].json, { bean_id: catalogue.beans[0].id, weight_grams: 12500, didadir_event_uuid: lot.didadir_event_uuid })
    const lotId = catalogue.lots[0].id
    const [localLot] = await invoke(page, 'inventory_dry_inventory_list')
    assert.equal(localLot.id, lotId)
    assert.equal(localLot.sync_status, 'synced')
    // Connected with nothing waiting, the status is a calm mark that still opens the details.
    await page.waitForSelector('[data-testid="sync-pill"][data-state="synced"]')
    assert.equal((await pillText(page)).trim(), 'All synced')
    await page.click('[data-testid="sync-pill"]')
    await page.waitForSelector('[data-testid="sync-details-empty"]')
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-testid="sync-details-empty"]', { state: 'hidden' })

    // The cloud refuses the lot's update: it stays queued, and the next update of the lot waits.
    cloud.setRoute('PATCH', '/api/bridge/inventory/lots/:id', { status: 500, body: { message: 'maintenance' } })
    const update = (notes) =>
      invoke(page, 'inventory_lot_update_local', { lotLocalUuid: lot.lot_local_uuid, patchJson: JSON.stringify({ notes }), outboxPayload: JSON.stringify({ notes }) })
    await update('first')
    await drainNow(page)
    await page.waitForSelector('[data-testid="sync-pill"].sync-pill-failed')
    assert.match(await pillText(page), /1 pending/)
    await update('second')
    await drainNow(page)
    await page.waitForFunction(() => document.querySelector('[data-testid="sync-pill"]')?.textContent.includes('2 pending'))
    const patches = () => cloud.calls(`/api/bridge/inventory/lots/${lotId}`).map((r) => r.json.notes)
    // The reloaded page drains on its own time: the pill counts the second update before the retry goes out.
    await waitFor(() => patches().length >= 2, 'the first update tried again')
    // However often a busy machine lets the drain try again, the second update never goes out
    // while the first is refused.
    assert.deepEqual([...new Set(patches())], ['first'])

    await page.hover('[data-testid="sync-pill"]')
    const tooltip = await page.locator('[data-testid="sync-pill-tooltip"]').innerText()
    assert.deepEqual(tooltip.split('\n'), [
      '2 item(s) waiting to sync.',
      '1 previously failed; will retry.',
      "Last error: Quillmor couldn't process the request (HTTP 500). Ruzazoz will try again.",
      'Click for details.',
    ])
    await page.click('[data-testid="sync-pill"]')
    await page.waitForSelector('[data-testid="sync-details-row"]')
    // The cloud failed on its side: the error shows, and no try of the event is used up.
    assert.deepEqual((await page.locator('[data-testid="sync-attempts"]').allInnerTexts()).map((s) => s.trim()), ['0', '0'])

    cloud.resetRoutes()
    await page.locator('[data-testid="sync-retry-one"]').first().click()
    await page.waitForSelector('[data-testid="sync-details-empty"]')
    const tried = patches()
    assert.deepEqual(tried.slice(-2), ['first', 'second'], 'the first update goes out before the second')
    assert.deepEqual([...new Set(tried.slice(0, -1))], ['first'])
    assert.ok(tried.length >= 4, `the retry sent the first update again: ${tried}`)
    await page.waitForSelector('[data-testid="sync-pill"][data-state="synced"]')

    // A later pull lays the cloud's fields over the lot and keeps what only this device knows.
    catalogue.lots[0].available_kg = 10.25
    await page.reload({ waitUntil: 'load' })
    await waitUntil(
      async () => (await invoke(page, 'inventory_dry_inventory_list')).some((r) => r.id === lotId && JSON.parse(r.data).weight_balance === 10250),
      'the pulled lot',
    )
    const pulled = JSON.parse((await invoke(page, 'inventory_dry_inventory_list'))[0].data)
    assert.equal(pulled.notes, 'second')
    assert.equal(pulled.didadir_local_bean_uuid, bean.local_uuid)
    assert.equal(writesTo(cloud).filter((r) => r.path === '/api/bridge/suppliers').length, 1)

    // A refresh the cloud fails says so, in a sentence.
    cloud.setRoute('GET', '/api/bridge/beans', { status: 500, body: { message: 'maintenance' } })
    await page.click('[data-testid="nav-green-beans"]')
    await page.click('[data-testid="green-beans-refresh"]')
    await page.waitForSelector('[data-testid="green-beans-error"]')
    assert.equal(
      (await page.locator('[data-testid="green-beans-error"]').innerText()).trim(),
      "Couldn't refresh the bean catalogue from Quillmor: Quillmor couldn't process the request (HTTP 500). Ruzazoz will try again.",
    )
    cloud.resetRoutes()
    await page.click('[data-testid="green-beans-refresh"]')
    await page.waitForSelector('[data-testid="green-beans-error"]', { state: 'detached' })
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await stopAll(run)
  }
})

test('first connect with local data: Sync pushes what the cloud can take at once, the drain the rest in order, and the records keep their cloud ids', async () => {
  const run = await startAll()
  const { page, cloud } = run
  try {
    await offlineSupplierBeanAndLot(page)
    await connect(page, cloud)
    await page.waitForSelector('[data-testid="reconcile-wizard"][data-step="choose"]')
    // The wizard holds the drain: nothing has gone out on its own.
    assert.deepEqual(writesTo(cloud), [])

    await page.click('[data-testid="reconcile-sync"]')
    await page.waitForSelector('[data-testid="reconcile-complete"]')
    // The bean and the lot name records made here: the bulk push leaves them to the ordered drain,
    // which knows their parents' cloud ids by then, without using up a try of either.
    assert.equal(
      (await page.locator('[data-testid="reconcile-complete"]').innerText()).trim(),
      'All 1 local events were pushed to Quillmor. 2 events that refer to records made on this device follow automatically, in order.',
    )
    const [push] = writesTo(cloud)
    assert.equal(push.path, '/api/bridge/sync/push')
    assert.deepEqual(push.json.events.map((e) => e.type), ['supplier.upsert'])
    assert.deepEqual((await invoke(page, 'inventory_outbox_pending')).map((e) => [e.event_type, e.attempts]), [
      ['bean.upsert', 0],
      ['receive', 0],
    ])
    await page.click('[data-testid="reconcile-continue"]')
    await page.waitForSelector('[data-testid="reconcile-wizard"]', { state: 'hidden' })

    // The choice is kept for the account: the host and the tenant id the cloud gave.
    assert.equal((await invoke(page, 'settings_all'))[`reconcile.completed_for.${cloud.host}#1`], '1')
    await waitUntil(() => outboxEmpty(page), 'the drain to send the bean and the lot')
    // Each local record took its cloud id, so the pull after the push matched instead of adding.
    const suppliers = await invoke(page, 'inventory_suppliers_list')
    const beans = await invoke(page, 'inventory_beans_list')
    const lots = await invoke(page, 'inventory_dry_inventory_list')
    assert.deepEqual([suppliers.length, beans.length, lots.length], [1, 1, 1])
    assert.equal(suppliers[0].id, cloud.store.catalogue.suppliers[0].id)
    assert.equal(beans[0].id, cloud.store.catalogue.beans[0].id)
    assert.equal(lots[0].id, cloud.store.catalogue.lots[0].id)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await stopAll(run)
  }
})

test('first connect with local data: Overwrite takes the cloud catalogue and keeps queued roasts', async () => {
  const run = await startAll()
  const { page, cloud } = run
  try {
    await offlineSupplierBeanAndLot(page)
    await invoke(page, 'inventory_outbox_enqueue_generic', {
      eventType: 'roast.complete',
      payloadJson: JSON.stringify({ live_session_uuid: 'session-1', total_seconds: 640 }),
      localUuid: 'session-1',
    })
    seedCatalogue(cloud.store, { beans: [{ id: 71, data: { name: 'Cloud bean' } }], lots: [{ id: 72, bean_id: 71, available_kg: 30 }] })
    cloud.setRoute('POST', '/api/bridge/roasts', (req) => ({ body: { data: { id: 900, received: req.json.live_session_uuid } } }))

    await connect(page, cloud)
    await page.click('[data-testid="reconcile-overwrite"]')
    await page.click('[data-testid="reconcile-overwrite-confirm"]')
    await page.waitForSelector('[data-testid="reconcile-complete"]')
    assert.match(await page.locator('[data-testid="reconcile-complete"]').innerText(), /Local data cleared/)
    assert.deepEqual((await invoke(page, 'inventory_outbox_pending')).map((e) => e.event_type), ['roast.complete'])
    assert.deepEqual((await invoke(page, 'inventory_beans_list')).map((b) => b.id), [71])
    assert.deepEqual((await invoke(page, 'inventory_dry_inventory_list')).map((l) => l.id), [72])
    assert.deepEqual(await invoke(page, 'inventory_suppliers_list'), [])

    // Once the wizard is done the held drain sends the roast.
    await page.click('[data-testid="reconcile-continue"]')
    await waitUntil(() => outboxEmpty(page), 'the roast to go out')
    const roasts = cloud.calls('/api/bridge/roasts')
    assert.equal(roasts.length, 1)
    assert.equal(roasts[0].json.total_seconds, 640)
    assert.deepEqual(
      writesTo(cloud).map((r) => r.path),
      ['/api/bridge/roasts'],
    )
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await stopAll(run)
  }
})

test('a pull whose reads went out before a lot delete reached the cloud does not bring the lot back', async () => {
  const run = await startAll()
  const { page, cloud } = run
  try {
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    // Lot 5001 reached this machine yesterday; lot 5002 is new in the cloud and marks the pull's landing.
    seedCatalogue(cloud.store, { beans: [{ id: 5000, data: { name: 'Yesterday' } }], lots: [{ id: 5001, bean_id: 5000, available_kg: 9 }, { id: 5002, bean_id: 5000, available_kg: 4 }] })
    const at = Date.now()
    await invoke(page, 'inventory_upsert_dry_inventory', {
      rows: [{ id: 5001, data: JSON.stringify({ bean_id: 5000, weight_balance: 9000 }), created_at: at, updated_at: at }],
    })
    const [yesterdays] = (await invoke(page, 'inventory_dry_inventory_list')).filter((row) => row.id === 5001)

    // The pull's four reads go out together and land together: the greens list (still naming 5001)
    // is read at once, the warehouse locations are held until the delete has reached the cloud.
    let release
    const held = new Promise((resolve) => (release = resolve))
    cloud.setRoute('GET', '/api/bridge/warehouse-locations', async () => {
      await held
      return { status: 200, body: { data: [] } }
    })
    await connect(page, cloud)
    await waitFor(() => cloud.calls('/api/bridge/warehouse-locations').length > 0 && cloud.calls('/api/bridge/greens').length > 0, 'the pull to read the cloud')

    await invoke(page, 'inventory_lot_delete_local', { lotLocalUuid: yesterdays.local_uuid, outboxPayload: JSON.stringify({ lot_id: 5001 }) })
    // A drain asked for while a pass runs is dropped (the connect's own pass may still be running):
    // the window comes back into view until a pass has sent the delete.
    await waitUntil(async () => {
      if (await outboxEmpty(page)) return true
      await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))
      return false
    }, 'the delete to reach the cloud')
    assert.equal(cloud.store.catalogue.lots.some((lot) => lot.id === 5001), false)

    release()
    await waitUntil(async () => (await invoke(page, 'inventory_dry_inventory_list')).some((row) => row.id === 5002), 'the pull to land')
    assert.equal((await invoke(page, 'inventory_dry_inventory_list')).some((row) => row.id === 5001), false)

    assert.deepEqual(page.pageErrors, [])
  } finally {
    await stopAll(run)
  }
})
