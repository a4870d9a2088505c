// Two roasteries on one cloud host, both numbering their records from 1000, used in turn on one
// machine through the real core: what is made under one account goes to that account alone, once,
// even after the other was connected in between; each account finds its own catalogue again.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { CLOUD_PLANNER_DEFAULTS } from '../support/cloudRoutes/roastPlannerSettings.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

const ALPHA = { token: 'qmr_live_alphaRoastery-1', name: 'Alpha Roasters' }
const BETA = { token: 'qmr_live_betaRoastery-2', name: 'Beta Roasters' }
let chromium

before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

// Each tenant's supplier 1000, bean 1001 and lot 1002, as the cloud numbers them.
function seedTenant(store, prefix, kg) {
  seedCatalogue(store, {
    suppliers: [{ data: { name: `${prefix} supplier` } }],
    beans: [{ data: { name: `${prefix} bean` } }],
    lots: [{ bean_id: 1001, lot_number: `${prefix}-LOT`, available_kg: kg }],
  })
}

const writesOf = (cloud, tenant) =>
  cloud.callsOf(tenant).filter((r) => r.method !== 'GET' && r.path !== '/api/bridge/hello' && !r.path.startsWith('/api/bridge/broadcasting/'))

async function connect(page, cloud, account) {
  await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${account.token}@${cloud.host}`)
  await page.click('[data-testid="connect-button"]')
  await page.waitForFunction((name) => document.querySelector('[data-testid="connection-pill"]')?.textContent.includes(name), account.name)
}

async function disconnect(page, { pending = 0 } = {}) {
  await page.click('[data-testid="connection-pill"]')
  await page.click('[data-testid="cloud-disconnect"]')
  if (pending > 0) {
    // Signing out says how many changes wait, and keeps them unless told otherwise.
    await page.waitForSelector('[data-testid="cloud-disconnect-pending"]')
    assert.match(await page.locator('[data-testid="cloud-disconnect-pending"]').innerText(), new RegExp(`^${pending} change`))
    assert.equal(await page.locator('[data-testid="cloud-disconnect-keep"] input').isChecked(), true)
  }
  await page.click('[data-testid="cloud-disconnect-confirm"]')
  await page.waitForSelector('[data-testid="connection-input"]')
}

const localLots = async (page) => (await invoke(page, 'inventory_dry_inventory_list')).map((row) => ({ ...row, data: JSON.parse(row.data) }))
const localBeanNames = async (page) => (await invoke(page, 'inventory_beans_list')).map((row) => JSON.parse(row.data).name)

test('changes made under one account reach that account alone, once, after another account was connected in between', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: { [ALPHA.token]: ALPHA.name, [BETA.token]: BETA.name }, origin: program.origin })
  seedTenant(cloud.storeOf(ALPHA.name), 'ALPHA', 50)
  seedTenant(cloud.storeOf(BETA.name), 'BETA', 30)
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    // Both roasteries were reconciled on this machine before: no first-connect choice.
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await page.click('[data-testid="connection-pill"]')
    await page.click('[data-testid="cloud-connect"]')
    await connect(page, cloud, ALPHA)
    await waitFor(async () => (await localLots(page)).some((lot) => lot.id === 1002 && lot.data.lot_number === 'ALPHA-LOT'), "Alpha's lot pulled")

    // Alpha is out of reach; the day goes on: the lot edited and written down, and new records.
    cloud.setDown(true)
    const [lot] = await localLots(page)
    await invoke(page, 'inventory_lot_update_local', {
      lotLocalUuid: lot.local_uuid,
      patchJson: JSON.stringify({ lot_number: 'ALPHA-LOT-EDITED' }),
      outboxPayload: JSON.stringify({ lot_number: 'ALPHA-LOT-EDITED' }),
    })
    await invoke(page, 'inventory_lot_writeoff_local', { lotLocalUuid: lot.local_uuid, weightGrams: 20000, outboxPayload: JSON.stringify({ weight_grams: 20000, reason: 'spill' }) })
    await invoke(page, 'inventory_suppliers_create_local', { supplierData: JSON.stringify({ name: 'Alpha new supplier' }), outboxPayload: JSON.stringify({ name: 'Alpha new supplier' }) })
    await invoke(page, 'inventory_outbox_enqueue_generic', { eventType: 'coffee_profile.upsert', payloadJson: JSON.stringify({ name: 'Alpha filter' }), localUuid: null })
    await invoke(page, 'inventory_outbox_enqueue_generic', { eventType: 'cupping.upsert', payloadJson: JSON.stringify({ total_score: 86 }), localUuid: null })
    const made = (await invoke(page, 'inventory_outbox_pending')).map((event) => event.event_uuid)
    assert.equal(made.length, 5)

    await disconnect(page, { pending: 5 })
    cloud.setDown(false)
    await connect(page, cloud, BETA)
    await waitFor(async () => (await localBeanNames(page)).includes('BETA bean'), "Beta's catalogue pulled")
    // A change of Beta's own, made after Alpha's: the drain goes oldest first, so once it reached Beta
    // every one of Alpha's changes had its turn in that pass. The details name the account they wait for.
    await invoke(page, 'inventory_suppliers_create_local', { supplierData: JSON.stringify({ name: 'Beta new supplier' }), outboxPayload: JSON.stringify({ name: 'Beta new supplier' }) })
    await page.reload({ waitUntil: 'load' })
    await waitFor(() => cloud.storeOf(BETA.name).catalogue.suppliers.some((s) => s.data.name === 'Beta new supplier'), "Beta's own change sent", 30_000)
    assert.deepEqual(writesOf(cloud, BETA.name).map((r) => `${r.method} ${r.path} ${r.json?.name}`), ['POST /api/bridge/suppliers Beta new supplier'])
    assert.deepEqual(cloud.storeOf(BETA.name).catalogue.lots, [{ bean_id: 1001, lot_number: 'BETA-LOT', available_kg: 30, id: 1002 }])
    await waitFor(async () => (await invoke(page, 'inventory_outbox_pending')).length === made.length, "Beta's change settled")
    assert.deepEqual(await localBeanNames(page), ['BETA bean'])
    assert.deepEqual((await localLots(page)).map((row) => [row.id, row.data.lot_number, row.data.weight_balance]), [[1002, 'BETA-LOT', 30000]])
    assert.deepEqual((await invoke(page, 'inventory_outbox_pending')).map((event) => event.event_uuid), made)
    await page.click('[data-testid="sync-pill"]')
    await page.waitForSelector('[data-testid="sync-details-row"]')
    const waiting = await page.locator('[data-testid="sync-waiting"]').allInnerTexts()
    assert.equal(waiting.length, 5)
    for (const text of waiting) assert.match(text, new RegExp(`Waits for ${ALPHA.name} \\(${cloud.host.replace(/\./g, '\\.')}\\)`))
    await page.keyboard.press('Escape')

    // Back on Alpha: its records come back and every change goes out to it, once each.
    await disconnect(page)
    await connect(page, cloud, ALPHA)
    await waitFor(async () => (await invoke(page, 'inventory_outbox_pending')).length === 0, 'the changes sent to Alpha', 30_000)
    const alpha = cloud.storeOf(ALPHA.name).catalogue
    assert.deepEqual(alpha.lots.map((l) => [l.id, l.lot_number, l.available_kg]), [[1002, 'ALPHA-LOT-EDITED', 30]])
    assert.deepEqual(alpha.suppliers.map((s) => s.data.name), ['ALPHA supplier', 'Alpha new supplier'])
    const sentUuids = writesOf(cloud, ALPHA.name).map((r) => r.json?.didadir_event_uuid)
    assert.deepEqual([...sentUuids].sort(), [...made].sort())
    assert.equal(cloud.storeOf(ALPHA.name).postedCuppings.length, 1)
    assert.equal(writesOf(cloud, BETA.name).length, 1)
    await waitFor(async () => (await localBeanNames(page)).join() === 'ALPHA bean', "Alpha's own bean back")
    assert.ok(!(await invoke(page, 'inventory_suppliers_list')).some((row) => JSON.parse(row.data).name === 'Beta new supplier'))
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop()
  }
})

const teamMember = (id, name) => ({ id, name, email: `${name.split(' ')[0].toLowerCase()}@example.test`, is_admin: true, is_super_admin: false, is_master: false, suspended_at: null })
const nativeSettings = (page) => invoke(page, 'settings_all')
const localTeamNames = async (page) => JSON.parse((await nativeSettings(page))['team.v2'] ?? '[]').map((member) => member.name)
const writesTo = (cloud, tenant, path) =>
  cloud.callsOf(tenant).filter((r) => r.path === path && r.method !== 'GET').map((r) => `${r.method} ${r.json?.name ?? `cooldown ${r.json?.cooldown_minutes}`}`)

async function openSection(page, id) {
  if ((await page.locator('[data-testid="preferences-dialog"]').count()) === 0) {
    await page.click('[data-testid="open-preferences"]')
    await page.waitForSelector('[data-testid="preferences-dialog"]')
  }
  await page.click(`[data-testid="pref-section-${id}"]`)
  await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${id}"]`)
}

async function closePreferences(page) {
  await page.keyboard.press('Escape')
  await page.waitForSelector('[data-testid="preferences-dialog"]', { state: 'detached' })
}

test('team members, invitations and the planner record stay with the account they belong to', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: { [ALPHA.token]: ALPHA.name, [BETA.token]: BETA.name }, origin: program.origin })
  cloud.storeOf(ALPHA.name).team = { rows: [teamMember(100, 'Ana Alpha')], nextId: 101 }
  cloud.storeOf(BETA.name).team = { rows: [teamMember(100, 'Bea Beta')], nextId: 101 }
  cloud.storeOf(BETA.name).planner = { ...structuredClone(CLOUD_PLANNER_DEFAULTS), cooldown_minutes: 4 }
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await page.click('[data-testid="connection-pill"]')
    await page.click('[data-testid="cloud-connect"]')
    await connect(page, cloud, ALPHA)
    await waitFor(async () => (await localTeamNames(page)).includes('Ana Alpha'), "Alpha's team pulled")

    // Alpha is out of reach: an invitation and a planner change wait for it.
    cloud.setDown(true)
    await openSection(page, 'team')
    await page.click('[data-testid="member-add"]')
    await page.locator('[data-field="name"] input').fill('Carl Alpha')
    await page.locator('[data-field="email"] input').fill('carl@example.test')
    await page.click('[data-testid="member-save"]')
    await waitFor(async () => (await localTeamNames(page)).includes('Carl Alpha'), 'the invitation kept')
    await openSection(page, 'roasting')
    const cooldown = page.locator('[data-planner="cooldown_minutes"] input')
    await cooldown.fill('9')
    await cooldown.press('Tab')
    await waitFor(async () => (await nativeSettings(page))['roastPlannerSettings.dirty'] === 'true', 'the planner change flagged as unsent')
    await closePreferences(page)

    await disconnect(page)
    cloud.setDown(false)
    await connect(page, cloud, BETA)
    await waitFor(async () => (await localTeamNames(page)).includes('Bea Beta'), "Beta's team pulled")
    // Preferences reads the planner record; it goes after any sending the connect started.
    await openSection(page, 'roasting')
    await waitFor(() => cloud.callsOf(BETA.name).some((r) => r.path === '/api/bridge/roast-planner-settings' && r.method === 'GET'), "Beta's planner read")
    assert.deepEqual(writesTo(cloud, BETA.name, '/api/bridge/team'), [])
    assert.deepEqual(writesTo(cloud, BETA.name, '/api/bridge/roast-planner-settings'), [])
    await waitFor(async () => (await cooldown.inputValue()) === '4', "Beta's cooldown shown")
    assert.deepEqual(cloud.storeOf(BETA.name).team.rows.map((r) => r.name), ['Bea Beta'])
    assert.deepEqual(await localTeamNames(page), ['Bea Beta'])
    await openSection(page, 'team')
    const rows = await page.locator('[data-testid="member-row"]').allInnerTexts()
    assert.equal(rows.length, 1)
    assert.match(rows[0], /Bea Beta/)
    await closePreferences(page)

    // Back on Alpha: its team and planner return, and what waited for it goes out to it.
    await disconnect(page)
    await connect(page, cloud, ALPHA)
    await waitFor(() => cloud.storeOf(ALPHA.name).team.rows.some((r) => r.name === 'Carl Alpha'), 'the invitation sent to Alpha', 30_000)
    await waitFor(() => cloud.storeOf(ALPHA.name).planner?.cooldown_minutes === 9, "the planner change sent to Alpha", 30_000)
    await waitFor(async () => (await localTeamNames(page)).join() === 'Ana Alpha,Carl Alpha', "Alpha's team back")
    assert.deepEqual(cloud.storeOf(ALPHA.name).team.rows.map((r) => r.name), ['Ana Alpha', 'Carl Alpha'])
    assert.deepEqual(writesTo(cloud, BETA.name, '/api/bridge/team'), [])
    assert.deepEqual(writesTo(cloud, BETA.name, '/api/bridge/roast-planner-settings'), [])
    assert.equal(cloud.storeOf(BETA.name).planner.cooldown_minutes, 4)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop()
  }
})
