// Coffee profiles and cuppings in Chromium against the real core and the fake cloud: profiles and
// cuppings pulled from the cloud, their screens and filters, and a cupping entered on the form.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, startProgram } from './support.js'

const TOKEN = 'qmr_live_qualityRecords-5K'
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/
const HOSTILE_NAME = '<img src=x onerror="window.__injected=1">Geisha'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

const testId = (id) => `[data-testid="${id}"]`
const textOf = async (page, id) => (await page.locator(testId(id)).first().textContent())?.trim()

// A zone whose calendar day differs from the UTC one right now: Pago Pago (UTC−11) is on the day
// before until 11:00 UTC, Kiritimati (UTC+14) on the day after from 10:00 UTC. The switch at 10:30
// leaves each zone half an hour before or after its own turn of the day.
function zoneWithAnotherDay(now = new Date()) {
  return now.getUTCHours() * 60 + now.getUTCMinutes() >= 10 * 60 + 30 ? 'Pacific/Kiritimati' : 'Pacific/Pago_Pago'
}

function dayIn(timeZone, date = new Date()) {
  return new Intl.DateTimeFormat('en-CA', { timeZone, year: 'numeric', month: '2-digit', day: '2-digit' }).format(date)
}

async function openPage(program, timezoneId) {
  const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB', timezoneId })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  return page
}

async function connect(page, cloud) {
  await page.waitForSelector(testId('connection-input'))
  await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click(testId('connect-button'))
  await page.waitForSelector(testId('app-shell'))
}

async function choose(page, selectId, optionText) {
  await page.click(`${testId(selectId)} .v-field`)
  await page.locator('.v-overlay--active .v-list-item', { hasText: optionText }).first().click()
  await page.waitForSelector('.v-overlay--active .v-list-item', { state: 'hidden', timeout: 5000 }).catch(() => {})
}

async function expectCount(page, id, count) {
  await page.waitForFunction(([sel, n]) => document.querySelector(sel)?.textContent.trim() === `Shown: ${n}`, [testId(id), count])
}

test('profiles pulled from the cloud show their status, targets and curve; cuppings filter and compare', async () => {
  const zone = zoneWithAnotherDay()
  const today = dayIn(zone)
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.store.coffeeProfiles.push(
    { id: 11, name: 'Archived espresso', is_active: false, target_charge_temperature: '205.5', created_at: '2026-01-02T10:00:00Z', updated_at: '2026-01-02T10:00:00Z' },
    {
      id: 12,
      name: 'Kochere light',
      description: 'Washed, bright',
      // Without is_active and with a fractional time, as some cloud rows come.
      target_first_crack_time_seconds: 585.5,
      target_drop_temperature: 'n/a',
      curve_points: {
        samples: [
          { t: 0, bt: 200, et: 230 },
          { t: 60, bt: 120, et: 220 },
          { t: 585, bt: 196, et: 240 },
          { t: 700, bt: 210, et: 245 },
        ],
        events: [
          { type: 'firstCrackStart', time_seconds: 585 },
          { type: 'drop', time_seconds: 700 },
        ],
      },
      created_at: '2026-02-02T10:00:00Z',
      updated_at: '2026-02-02T10:00:00Z',
    },
    { id: 13, name: HOSTILE_NAME, is_active: true, created_at: '2025-12-01T10:00:00Z', updated_at: '2025-12-01T10:00:00Z' },
  )
  cloud.store.cuppings.push(
    { id: 31, coffee_name_snapshot: 'Kochere', cupper_name_snapshot: 'Ana', cupping_date: today, total_score: 86.25, flavor: '8.25', acidity: 8, flavor_descriptors: ['green apple', 'jasmine', 'dark chocolate'], updated_at: '2026-03-01T10:00:00Z' },
    { id: 32, coffee_name_snapshot: 'Kochere', cupper_name_snapshot: 'Ben', cupping_date: '2025-01-10', total_score: 84, flavor: 7.5, updated_at: '2025-01-10T10:00:00Z' },
    { id: 33, coffee_name_snapshot: 'Kochere', cupper_name_snapshot: 'Ana', cupping_date: '2025-01-09', total_score: null, updated_at: '2025-01-09T10:00:00Z' },
    { id: 34, coffee_name_snapshot: 'Huila', cupper_name_snapshot: 'Ben', cupping_date: today, total_score: 90.5, updated_at: '2026-03-01T10:00:00Z' },
    { id: 35, coffee_name_snapshot: HOSTILE_NAME, cupper_name_snapshot: 'Cy', cupping_date: null, total_score: 80, updated_at: '2026-03-01T10:00:00Z' },
  )
  const page = await openPage(program, zone)
  try {
    await connect(page, cloud)

    // Profiles: every cloud row arrives (the fractional time is rounded, no batch is refused).
    await page.click(testId('nav-profiles'))
    // The first pull after connecting: a starved machine can take longer than the default wait.
    await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 3, '[data-testid^="profile-row-"]', { timeout: 90_000 })
    const stored = await invoke(page, 'coffee_profiles_list')
    const byId = Object.fromEntries(stored.map((p) => [p.id, p]))
    assert.equal(byId[11].is_active, false)
    assert.equal(byId[11].target_charge_temperature, 205.5)
    assert.equal(byId[12].is_active, true)
    assert.equal(byId[12].target_first_crack_time_seconds, 586)
    assert.equal(byId[12].target_drop_temperature, null)
    assert.ok(stored.every((p) => p.sync_status === 'synced'))

    const row = (id) => page.locator(testId(`profile-row-${byId[id].local_uuid}`))
    assert.equal((await row(11).locator(testId('profile-status')).textContent()).trim(), 'Archived')
    assert.equal((await row(12).locator(testId('profile-status')).textContent()).trim(), 'Active')
    assert.equal((await row(12).locator(testId('profile-first-crack')).textContent()).trim(), '9:46')
    // Newest first without a chosen sort, although the store answers by name.
    const names = await page.locator(testId('profile-name')).allTextContents()
    assert.deepEqual(names, ['Kochere light', 'Archived espresso', HOSTILE_NAME])

    await choose(page, 'profiles-status', 'Archived')
    await expectCount(page, 'profiles-count', 1)
    await page.click(testId('profiles-clear'))
    await expectCount(page, 'profiles-count', 3)

    await row(12).click()
    await page.waitForSelector(`${testId('profile-detail')} ${testId('profile-curve')} canvas`)
    assert.equal(await textOf(page, 'profile-figure-firstCrack'), 'First crack9:46')
    await page.click(testId('profile-detail-close'))
    await row(11).click()
    await page.waitForSelector(testId('profile-no-curve'))
    assert.equal(await textOf(page, 'profile-detail-status'), 'Archived')
    await page.click(testId('profile-detail-close'))
    await page.waitForSelector(testId('profile-detail'), { state: 'hidden' })

    // Cuppings: pulled, listed and filtered.
    await page.click(testId('nav-cuppings'))
    await expectCount(page, 'cuppings-count', 5)
    const cuppings = await invoke(page, 'cuppings_list')
    const cupping = Object.fromEntries(cuppings.map((c) => [c.id, c]))
    assert.equal(cupping[31].flavor, 8.25)
    assert.equal(cupping[31].sync_status, 'synced')

    await choose(page, 'cuppings-coffee', 'Kochere')
    await expectCount(page, 'cuppings-count', 3)
    await choose(page, 'cuppings-score', '≥ 85')
    await expectCount(page, 'cuppings-count', 1)
    await page.click(testId('cuppings-clear'))
    await expectCount(page, 'cuppings-count', 5)
    await choose(page, 'cuppings-date', 'Last 7 days')
    await expectCount(page, 'cuppings-count', 2)
    await page.click(testId('cuppings-clear'))
    await page.locator(`${testId('cuppings-search')} input`).fill('ben')
    await expectCount(page, 'cuppings-count', 2)
    await page.click(testId('cuppings-clear'))
    await expectCount(page, 'cuppings-count', 5)

    // The sheet of one cupping, its flavour families, and a comparison of three cuppings.
    await page.click(testId(`cupping-row-${cupping[31].local_uuid}`))
    await page.waitForSelector(`${testId('cupping-detail')} ${testId('cupping-radar')} canvas`)
    assert.equal(await textOf(page, 'cupping-detail-total'), '86.25')
    assert.equal(await textOf(page, 'cupping-detail-band'), 'Excellent')
    await page.click(testId('cupping-view-wheel'))
    await page.waitForSelector(testId('family-fruity'))
    assert.deepEqual(await page.locator(`${testId('flavour-wheel')} > *`).evaluateAll((els) => els.map((e) => e.dataset.testid)), [
      'family-fruity',
      'family-floral',
      'family-nutcocoa',
    ])
    await page.click(testId('cupping-view-compare'))
    await page.click(testId(`compare-candidate-${cupping[32].local_uuid}`))
    await page.click(testId(`compare-candidate-${cupping[33].local_uuid}`))
    await page.waitForSelector(`.v-window-item--active ${testId('cupping-radar')}[data-series="3"]`)
    assert.equal(await page.locator(`${testId('compare-candidates')} .v-list-item`).count(), 2)
    await page.click(testId('cupping-detail-close'))
    await page.waitForSelector(testId('cupping-detail'), { state: 'hidden' })

    // Cloud text is shown as text, never as markup.
    await page.click(testId(`cupping-row-${cupping[35].local_uuid}`))
    await page.waitForSelector(testId('cupping-detail-coffee'))
    assert.equal(await textOf(page, 'cupping-detail-coffee'), HOSTILE_NAME)
    await page.locator(`${testId('cupping-radar')} canvas`).first().hover()
    assert.equal(await page.evaluate(() => window.__injected ?? null), null)
    assert.equal(await page.locator('img[src="x"]').count(), 0)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop()
  }
})

test('a cupping entered for a stored roast keeps the local day, totals 82.5 and is queued for the cloud', async () => {
  const zone = zoneWithAnotherDay()
  const program = await startProgram()
  const page = await openPage(program, zone)
  try {
    await enterApp(page)
    const payload = { roast_schedule_id: 41, meta: { bean_name: 'Kochere', batch_number: 'B-12', operator_name: 'Ana' }, started_at: new Date().toISOString() }
    await invoke(page, 'roasts_insert', { localUuid: '0d3c4b7a-1e2f-4a5b-8c6d-7e8f9a0b1c2d', payloadJson: JSON.stringify(payload) })

    await page.click(testId('nav-cuppings'))
    await page.waitForSelector(testId('cuppings-empty'))
    assert.equal(await textOf(page, 'cuppings-empty'), 'No cuppings yet. Add one from a completed roast.')
    await page.click(testId('cupping-add'))
    await page.waitForSelector(testId('cupping-roast-picker'))
    assert.equal(await textOf(page, 'cupping-form-total'), '82.50')
    await choose(page, 'cupping-roast-picker', 'Kochere · B-12')
    await page.click(testId('cupping-save'))
    await page.waitForSelector(testId('cupping-form'), { state: 'hidden' })

    const [stored] = await invoke(page, 'cuppings_list')
    assert.equal(stored.cupping_date, dayIn(zone))
    assert.notEqual(stored.cupping_date, new Date().toISOString().slice(0, 10))
    assert.equal(stored.total_score, 82.5)
    assert.equal(stored.roast_schedule_id, 41)
    assert.equal(stored.coffee_name_snapshot, 'Kochere')
    assert.equal(stored.roast_label_snapshot, 'B-12')
    assert.equal(stored.sync_status, 'pending_push')
    assert.match(stored.local_uuid, UUID_V4)

    const events = (await invoke(page, 'inventory_outbox_pending')).filter((e) => e.event_type === 'cupping.upsert')
    assert.equal(events.length, 1)
    assert.equal(events[0].local_uuid, stored.local_uuid)
    const sent = JSON.parse(events[0].payload)
    assert.equal(Object.keys(sent).length, 22)
    assert.equal(sent.cupping_date, stored.cupping_date)
    assert.equal(sent.total_score, undefined)

    // The new cupping is listed with its score, banded on its sheet.
    await page.waitForSelector(testId(`cupping-row-${stored.local_uuid}`))
    assert.equal(await page.locator(`${testId(`cupping-row-${stored.local_uuid}`)} ${testId('cupping-score')}`).textContent(), '82.50')
    await page.click(testId(`cupping-row-${stored.local_uuid}`))
    assert.equal(await textOf(page, 'cupping-detail-band'), 'Very good')
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await program.stop()
  }
})
