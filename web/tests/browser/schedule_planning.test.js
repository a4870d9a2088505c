// The roast-scheduling dialog in Chromium against the real core and the fake cloud: a series of
// roasts from one cloud lot, and a blend of two local lots that reserves and releases each share.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram } from './support.js'

const TOKEN = 'qmr_live_planningTest-9K'

let chromium
before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

const openPage = (program) => openProgramPage(chromium.browser, program)


async function openDialog(page) {
  await page.click('[data-testid="nav-schedule"]')
  await page.waitForSelector('[data-testid="schedule-table"]')
  await page.click('[data-testid="add-roast"]')
  await page.waitForSelector('[data-testid="schedule-roast-dialog"]')
}

async function pickLot(page, index, title) {
  await page.locator(`[data-testid="allocation-${index}"] [data-testid="allocation-lot"]`).click()
  await page.locator('.v-overlay--active .v-list-item', { hasText: title }).first().click()
}

async function setWeight(page, index, kg) {
  await page.locator(`[data-testid="allocation-${index}"] [data-testid="allocation-weight"] input`).fill(String(kg))
}

test('connected: 12 kg × 4 from a 50 kg cloud lot, planned at 14:05 for today, posts four schedules with their own batch numbers, spaced from the next quarter hour', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  seedCatalogue(cloud.store, {
    beans: [{ id: 4, data: { name: 'Kenya AA', country: 'Kenya', batch_prefix: 'KE' } }],
    lots: [{ id: 31, bean_id: 4, lot_number: 'K-31', available_kg: 50 }],
  })
  try {
    // The planner's day starts at 08:00, long gone at 14:05: the series starts at 14:15, not in the past.
    const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB' })
    const afternoon = new Date()
    afternoon.setHours(14, 5, 0, 0)
    await context.clock.setFixedTime(afternoon)
    const page = await context.newPage()
    page.pageErrors = []
    page.on('pageerror', (error) => page.pageErrors.push(String(error)))
    await page.goto(program.url, { waitUntil: 'load' })
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    await openDialog(page)
    await pickLot(page, 0, 'Kenya AA')
    await setWeight(page, 0, 12)
    await page.locator('[data-testid="roast-count"] input').fill('4')
    assert.match(await page.locator('[data-testid="whole-lot"]').textContent(), /Use the whole lot \(4\)/)
    assert.match(await page.locator('[data-testid="series-summary"]').textContent(), /4 roasts of 12\.00 kg = 48\.00 kg green\. 2\.00 kg left in this lot\./)
    // The total beside the summary is the same green.
    assert.match(await page.locator('[data-testid="roast-total"]').textContent(), /Total: 48\.00 kg/)
    await page.click('[data-testid="schedule-roast"]')
    await page.waitForSelector('[data-testid="schedule-roast-dialog"]', { state: 'detached' })

    const posts = cloud.calls('/api/bridge/schedules').filter((r) => r.method === 'POST').map((r) => r.json)
    assert.equal(posts.length, 4)
    assert.deepEqual(posts.map((p) => p.scheduled_time), ['14:15', '14:40', '15:05', '15:30'])
    assert.equal(new Set(posts.map((p) => p.batch_number)).size, 4)
    assert.ok(posts.every((p) => /^\d{6}-0[1-4]$/.test(p.batch_number)), JSON.stringify(posts.map((p) => p.batch_number)))
    assert.deepEqual(posts[0].allocations, [{ dry_inventory_id: 31, weight_kg: 12 }])
    assert.equal(posts[0].green_weight_kg, 12)
    assert.deepEqual(await invoke(page, 'schedules_list_unsynced'), [], 'a cloud lot was written locally as well')
    // The screen shows the four new cloud rows after its refresh.
    await page.waitForFunction(() => /Rows: 4/.test(document.querySelector('[data-testid="schedule-count"]')?.textContent ?? ''))
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  } finally {
    await cloud.close()
    await program.stop()
  }
})

async function lotBalances(page) {
  const rows = await invoke(page, 'inventory_dry_inventory_list')
  return Object.fromEntries(rows.map((r) => [JSON.parse(r.data).lot_number, JSON.parse(r.data).weight_balance]))
}

test('offline: a blend of two local lots takes 8 kg from one and 4 kg from the other, and cancelling gives each its share back', async () => {
  const program = await startProgram()
  try {
    const page = await openPage(program)
    await enterApp(page)
    for (const [lot, grams] of [['A-8', 20000], ['B-4', 6000]]) {
      await invoke(page, 'inventory_receive_local', { lotData: JSON.stringify({ lot_number: lot, weight_balance: grams }), outboxPayload: '{}' })
    }
    await openDialog(page)
    await pickLot(page, 0, 'Lot A-8')
    await setWeight(page, 0, 8)
    await page.click('[data-testid="add-allocation"]')
    await pickLot(page, 1, 'Lot B-4')
    await setWeight(page, 1, 4)
    assert.equal(await page.locator('[data-testid="roast-count"]').count(), 0, 'a blend offers no series')
    assert.match(await page.locator('[data-testid="roast-total"]').textContent(), /Total: 12\.00 kg/)
    await page.click('[data-testid="schedule-roast"]')
    await page.waitForSelector('[data-testid="schedule-roast-dialog"]', { state: 'detached' })

    assert.deepEqual(await lotBalances(page), { 'A-8': 12000, 'B-4': 2000 })
    const [local] = await invoke(page, 'schedules_list_unsynced')
    assert.equal(local.green_weight_kg, 12)
    const created = (await invoke(page, 'inventory_outbox_pending')).find((e) => e.event_type === 'schedule.create')
    assert.equal(JSON.parse(created.payload).allocations.length, 2)

    // Weighed out, then cancelled from the row dialog.
    const row = page.locator(`[data-testid="schedule-row-${local.local_num}"]`)
    await row.click()
    await page.click('[data-testid="mark-weighed"]')
    await row.locator('[data-testid="status-ready"]').waitFor()
    await row.click()
    await page.click('[data-testid="row-cancel"]')
    await page.click('[data-testid="confirm-action"]')
    await row.waitFor({ state: 'detached' })
    assert.deepEqual(await lotBalances(page), { 'A-8': 20000, 'B-4': 6000 })
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  } finally {
    await program.stop()
  }
})
