// ctest-resource-lock: realtime
// Preferences against the cloud in Chromium: the real core, the fake cloud and the realtime test
// server on the fixed socket port of a loopback cloud host. An invitation and a planner change
// made offline reach the cloud once the connection is made; announcements refresh the team list;
// the audit log asks for its pages in the cloud's query order.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { startRealtimeServer } from '../support/realtimeServer.js'
import { enterApp, launchBrowser, startProgram } from './support.js'

const TOKEN = 'qmr_live_prefsCloud-4K'
const TENANT = 'Juniper Street Roasters'
const CHANNEL = 'private-extension.ext_quillmor'

let program
let chromium
let cloud
let realtime
let page
const pageErrors = []

before(async () => {
  program = await startProgram()
  realtime = await startRealtimeServer({ origin: program.origin })
  cloud = await startFakeCloud({ tokens: { [TOKEN]: TENANT }, origin: program.origin, realtimeSecret: realtime.secret })
  chromium = await launchBrowser()
  page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
})

after(async () => {
  await chromium?.close()
  await program?.stop()
  await cloud?.close()
  await realtime?.close()
})

const nativeSettings = () => page.evaluate(() => window.__QUILLMOR_IPC__.invoke('settings_all', {}))

async function waitFor(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    if (await check()) return
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 50))
  }
}

async function openSection(id) {
  if ((await page.locator('[data-testid="preferences-dialog"]').count()) === 0) {
    await page.click('[data-testid="open-preferences"]')
    await page.waitForSelector('[data-testid="preferences-dialog"]')
  }
  await page.click(`[data-testid="pref-section-${id}"]`)
  await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${id}"]`)
}

async function closePreferences() {
  await page.keyboard.press('Escape')
  await page.waitForSelector('[data-testid="preferences-dialog"]', { state: 'detached' }).catch(() => {})
}

test('offline work reaches the cloud on connect: the invitation is POSTed once, the planner PUT whole', async () => {
  await openSection('team')
  await page.click('[data-testid="member-add"]')
  await page.locator('[data-field="name"] input').fill('Mara Ito')
  await page.locator('[data-field="email"] input').fill('  mara@juniper.example ')
  await page.click('[data-testid="member-save"]')
  await page.waitForSelector('[data-testid="member-row"][data-sync="pending"]')
  assert.equal(await page.locator('[data-testid="member-pending"]').getAttribute('title'), 'Pending sync — will be invited once you connect to Quillmor.')

  await openSection('roasting')
  const cooldown = page.locator('[data-planner="cooldown_minutes"] input')
  await cooldown.fill('7')
  await cooldown.press('Tab')
  await waitFor(async () => (await nativeSettings())['roastPlannerSettings.dirty'] === 'true', 'the planner change flagged as unsent')
  assert.equal(JSON.parse((await nativeSettings()).roastPlannerSettings).cooldown_minutes, 7)
  // A cleared number saves nothing and shows the value in force again.
  await cooldown.fill('')
  await cooldown.press('Tab')
  assert.equal(await cooldown.inputValue(), '7')
  // A time is written by the page in the page's language (British English: 08:30, never the
  // browser's own 8:30 AM), and is picked from the day's five-minute steps: the list opens on the
  // time in force, and the arrow keys go on from there.
  const dayStart = page.locator('[data-planner="roast_start_time"]')
  assert.match(await dayStart.innerText(), /08:00/)
  await dayStart.locator('.v-field').click()
  await page.waitForFunction(() => document.activeElement?.matches('.v-overlay--active .v-list-item--active') && document.activeElement.textContent.trim() === '08:00')
  for (let step = 0; step < 6; step++) await page.keyboard.press('ArrowDown')
  await page.keyboard.press('Enter')
  await waitFor(async () => JSON.parse((await nativeSettings()).roastPlannerSettings).roast_start_time === '08:30', 'the picked day start saved')
  assert.match(await dayStart.innerText(), /08:30/)
  assert.doesNotMatch(await dayStart.innerText(), /AM|PM/)
  // Enter in the field is the form's Enter, as in the planner's other fields: it opens no list.
  await page.waitForSelector('.v-select__content', { state: 'detached' })
  await dayStart.locator('input').focus()
  await page.keyboard.press('Enter')
  assert.equal(await page.evaluate(() => document.querySelectorAll('.v-overlay--active .v-select__content').length), 0, 'Enter opened the time list')
  assert.match(await dayStart.innerText(), /08:30/)

  // Offline the audit log only says where it lives.
  await openSection('audit')
  await page.waitForSelector('[data-testid="audit-offline"]')
  assert.equal(cloud.calls().length, 0)

  // From the cloud section to the connect screen.
  await openSection('cloud')
  await page.click('[data-testid="cloud-connect"]')
  await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click('[data-testid="connect-button"]')
  await page.waitForSelector('[data-testid="app-shell"]')

  await waitFor(() => cloud.calls('/api/bridge/team').some((r) => r.method === 'GET'), 'the team pull after the invitation')
  const posts = cloud.calls('/api/bridge/team').filter((r) => r.method === 'POST')
  assert.equal(posts.length, 1)
  assert.deepEqual({ name: posts[0].json.name, email: posts[0].json.email }, { name: 'Mara Ito', email: 'mara@juniper.example' })

  await waitFor(() => cloud.calls('/api/bridge/roast-planner-settings').some((r) => r.method === 'GET'), 'the planner read after its push')
  const puts = cloud.calls('/api/bridge/roast-planner-settings').filter((r) => r.method === 'PUT')
  assert.equal(puts.length, 1)
  assert.equal(Object.keys(puts[0].json).length, 20)
  assert.equal(puts[0].json.cooldown_minutes, 7)
  await waitFor(async () => (await nativeSettings())['roastPlannerSettings.dirty'] === 'false', 'the flag cleared')

  await openSection('team')
  await page.waitForSelector('[data-testid="member-row"][data-member="cloud-100"][data-sync="synced"]')
  assert.equal(await page.locator('[data-testid="member-row"]').count(), 1)
  await closePreferences()
})

test('a "users" announcement makes the team list refresh, also after the socket was cut', async () => {
  await realtime.waitForSubscriber(CHANNEL)
  const auth = cloud.calls('/api/bridge/broadcasting/auth')
  assert.ok(auth.length >= 1)
  assert.equal(auth[0].headers.authorization, `Bearer ${TOKEN}`)

  await openSection('team')
  cloud.store.team.rows.push({ id: 230, name: 'Ola Berg', email: 'ola@juniper.example', is_admin: false, is_super_admin: true, is_master: false, suspended_at: null })
  realtime.announce('users', { kind: 'created' })
  await page.waitForSelector('[data-testid="member-row"][data-member="cloud-230"]')
  assert.match(await page.locator('[data-member="cloud-230"]').textContent(), /Super/)

  // A drop the client bridges by itself: it subscribes again and announcements still arrive.
  realtime.dropAll()
  await realtime.waitForNoSubscribers(CHANNEL)
  await realtime.waitForSubscriber(CHANNEL, { timeoutMs: 30000 })
  cloud.store.team.rows.push({ id: 231, name: 'Pia Lund', email: 'pia@juniper.example' })
  realtime.announce('users', { kind: 'updated' })
  await page.waitForSelector('[data-testid="member-row"][data-member="cloud-231"]')
  await closePreferences()
})

test('the audit log asks page 1 in the cloud query order, filters by type and pages', async () => {
  cloud.store.auditLog = Array.from({ length: 60 }, (_, i) => ({
    id: i + 1,
    created_at: new Date(Date.UTC(2026, 11, 1, 9, i)).toISOString(),
    event_type: i % 3 === 0 ? 'lot.writeoff' : 'receive',
    summary: i === 0 ? '<b>Lot 12</b> written off' : null,
    didadir_connection_id: i % 2 === 0 ? 5 : null,
    didadir_connection_label: i === 0 ? 'Roast room PC' : null,
  }))
  const before = cloud.calls('/api/bridge/audit-log').length
  await openSection('audit')
  await page.waitForSelector('[data-testid="audit-row"]')
  const first = cloud.calls('/api/bridge/audit-log')[before]
  assert.deepEqual(first.query, { page: '1', per_page: '50' })
  assert.equal(await page.locator('[data-testid="audit-row"]').count(), 50)
  // Cloud text shows as text.
  assert.match(await page.locator('[data-testid="audit-row"]').first().textContent(), /<b>Lot 12<\/b> written off.*Roast room PC/)

  await page.locator('[data-testid="audit-pages"] button', { hasText: '2' }).first().click()
  await waitFor(async () => (await page.locator('[data-testid="audit-row"]').count()) === 10, 'page 2')

  await page.click('[data-testid="audit-filter"]')
  await page.locator('.v-overlay--active .v-list-item', { hasText: 'Lot write-off' }).click()
  await waitFor(async () => (await page.locator('[data-testid="audit-row"]').count()) === 20, 'the filtered page')
  const filtered = cloud.calls('/api/bridge/audit-log').at(-1)
  assert.deepEqual(Object.entries(filtered.query), [['page', '1'], ['per_page', '50'], ['event_type', 'lot.writeoff']])
  assert.ok(cloud.calls('/api/bridge/audit-log').every((r) => r.method === 'GET'))
  await closePreferences()

  // Reopened on the same section: the earlier rows, no new load.
  const loads = cloud.calls('/api/bridge/audit-log').length
  await page.click('[data-testid="open-preferences"]')
  await page.waitForSelector('[data-testid="preferences-dialog"][data-section="audit"] [data-testid="audit-row"]')
  assert.equal(await page.locator('[data-testid="audit-row"]').count(), 20)
  assert.equal(cloud.calls('/api/bridge/audit-log').length, loads)
  await closePreferences()
  assert.deepEqual(pageErrors, [])
})
