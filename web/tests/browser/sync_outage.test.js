// A cloud that fails on its side for a while, against the real core: the waiting change keeps its
// tries and goes out on its own once the cloud heals; a change that did use up its tries is said to
// be stopped, never to be tried again, until the user acts; and while one route fails, the answers
// of the others never make the pill read "All synced".
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_outageBrowser-7Q'
let chromium

before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

async function startAll() {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  await enterApp(page)
  return { program, cloud, page }
}

async function stopAll({ program, cloud, page }) {
  await page.context().close()
  await cloud.close()
  await program.stop()
}

const newSupplier = (page, name) =>
  invoke(page, 'inventory_suppliers_create_local', { supplierData: JSON.stringify({ name }), outboxPayload: JSON.stringify({ name }) })
const pending = (page) => invoke(page, 'inventory_outbox_pending')
const tooltipLines = async (page) => {
  await page.hover('[data-testid="sync-pill"]')
  const lines = (await page.locator('[data-testid="sync-pill-tooltip"]').innerText()).split('\n')
  await page.mouse.move(0, 0)
  return lines
}

test('a cloud failing on its side for 45 s uses up no tries, and the change goes out on its own within a minute of it healing', async () => {
  const run = await startAll()
  const { page, cloud } = run
  try {
    // This host's first-connect choice is made already. The page reads its settings as it starts,
    // so it is opened again to know it; otherwise, with a change waiting, connecting asks for the
    // choice and holds every change back until it is made.
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)

    cloud.setRoute('POST', '/api/bridge/suppliers', { status: 500, body: { message: 'maintenance' } })
    const outageStart = Date.now()
    // Made before connecting, the change is there when connecting looks for local data.
    await newSupplier(page, 'Outage supplier')
    await page.click('[data-testid="connection-pill"]')
    await page.click('[data-testid="cloud-connect"]')
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    // The page is busy all the while: the window comes back into view every second, each time
    // asking for a drain pass, as a roaster switching windows would.
    while (Date.now() - outageStart < 45_000) {
      await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))
      await new Promise((resolve) => setTimeout(resolve, 1000))
    }
    const tries = cloud.calls('/api/bridge/suppliers').filter((r) => r.method === 'POST').length
    assert.ok(tries >= 2, `the change was sent ${tries} time(s) during the outage`)
    const [waiting] = await pending(page)
    assert.equal(waiting.attempts, 0)
    assert.equal(waiting.last_error, 'server_error: HTTP 500')
    assert.equal(await page.locator('[data-testid="sync-pill"]').getAttribute('data-state'), 'pending')

    // The cloud heals; nobody touches the page, nothing but the engine's own timing sends the change.
    cloud.resetRoutes()
    const healedAt = Date.now()
    await waitFor(async () => (await pending(page)).length === 0, 'the change to go out by itself', 60_000 + 15_000)
    assert.ok(Date.now() - healedAt < 2 * 60_000)
    assert.deepEqual(cloud.store.catalogue.suppliers.map((s) => s.data.name), ['Outage supplier'])
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await stopAll(run)
  }
})

test('a change that used up its tries is said to be stopped, not to be tried again, until the user retries it', async () => {
  const run = await startAll()
  const { page } = run
  try {
    const supplier = await newSupplier(page, 'Refused supplier')
    await newSupplier(page, 'Second supplier')
    const [event] = await pending(page)
    assert.equal(event.local_uuid, supplier.local_uuid)
    for (let i = 0; i < 5; i += 1) await invoke(page, 'inventory_outbox_fail', { eventUuid: event.event_uuid, error: 'server_error: HTTP 500' })
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)

    await page.waitForSelector('[data-testid="sync-pill"][data-state="capped"]')
    assert.equal((await page.locator('[data-testid="sync-pill"]').innerText()).trim(), '2 pending · 1 stopped')
    assert.deepEqual(await tooltipLines(page), [
      '2 item(s) waiting to sync.',
      '1 stopped after repeated failures; open the details and press Retry.',
      "Last error: Quillmor couldn't process the request (HTTP 500). Ruzazoz has stopped trying; press Retry to send it again.",
      'Click for details.',
    ])
    await page.click('[data-testid="sync-pill"]')
    const row = page.locator(`[data-testid="sync-details-row"][data-event-uuid="${event.event_uuid}"]`)
    await row.waitFor()
    const rowText = await row.innerText()
    assert.match(rowText, /Capped/)
    assert.match(rowText, /has stopped trying/)
    assert.doesNotMatch(rowText, /will try again/)

    // The user's Retry starts its tries afresh: nothing is stopped any more.
    await row.locator('[data-testid="sync-retry-one"]').click()
    await page.waitForSelector('[data-testid="sync-pill"][data-state="pending"]')
    assert.equal((await pending(page)).find((e) => e.event_uuid === event.event_uuid).attempts, 0)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await stopAll(run)
  }
})

test('the pill never reads "All synced" beside a schedule that could not be loaded, whatever the other routes answer', async () => {
  const run = await startAll()
  const { page, cloud } = run
  const synced = '[data-testid="sync-pill"][data-state="synced"]'
  const scheduleFailed = '[data-testid="schedule-fetch-error"]'
  try {
    // Nothing local: the connect asks no question and opens the schedule.
    await page.click('[data-testid="connection-pill"]')
    await page.click('[data-testid="cloud-connect"]')
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    await page.click('[data-testid="nav-schedule"]')
    // Every exchange answered: all synced.
    await page.waitForSelector(synced)

    // Today's schedule fails on the cloud's side; entering the schedule asks for it and pulls the
    // catalogue too, and the catalogue answers.
    cloud.setRoute('GET', '/api/bridge/schedule/today', { status: 500, body: { message: 'maintenance' } })
    const pullsBefore = cloud.calls('/api/bridge/greens').length
    await page.click('[data-testid="nav-inventory"]')
    await page.click('[data-testid="nav-schedule"]')
    await page.waitForSelector(scheduleFailed)
    await waitFor(() => cloud.calls('/api/bridge/greens').length > pullsBefore, 'the catalogue pulled beside the schedule')
    assert.equal(await page.locator(synced).count(), 0)

    // Another pull lands a new bean while the schedule still cannot be loaded: its answer says
    // nothing of the schedule's.
    seedCatalogue(cloud.store, { beans: [{ data: { name: 'Pulled beside the failure' } }] })
    await page.click('[data-testid="nav-green-beans"]')
    await page.waitForSelector('text=Pulled beside the failure')
    assert.equal(await page.locator(synced).count(), 0)
    await page.click('[data-testid="nav-schedule"]')
    await page.waitForSelector(scheduleFailed)
    assert.equal(await page.locator(synced).count(), 0)

    // The schedule heals: its own answer brings "All synced" back.
    cloud.resetRoutes()
    await page.click('[data-testid="schedule-retry"]')
    await page.waitForSelector(scheduleFailed, { state: 'detached' })
    await page.waitForSelector(synced)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await stopAll(run)
  }
})
