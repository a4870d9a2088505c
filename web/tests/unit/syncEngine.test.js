// @vitest-environment node
// The sync engine over an in-memory core and the real cloud client talking to the fake cloud on
// loopback: the drain's order, resolution and hold-back rules, and the catalogue pull.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { createCloudApi } from '../../src/modules/cloud/createCloudApi.js'
import { createInventory } from '../../src/modules/inventory/createInventory.js'
import { createSyncEngine, LONG_FAILURE_RUN, MAX_ATTEMPTS, RETRY_FIRST_WAIT_MS } from '../../src/modules/inventory/createSyncEngine.js'
import { holdOutboxDrain, isDrainHeld } from '../../src/modules/inventory/drainHold.js'
import { createDrainLease } from '../../src/modules/inventory/drainLease.js'
import { catalogueOf, seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { createMemoryInventoryCore } from '../support/memoryInventoryCore.js'
import { localPseudoId } from '../../src/modules/inventory/pseudoId.js'

const TOKEN = 'qmr_live_sync-engine'
let cloud

beforeAll(async () => {
  cloud = await startFakeCloud({ tokens: [TOKEN] })
})
afterAll(() => cloud.close())
afterEach(() => {
  cloud.resetRoutes()
  cloud.requests.length = 0
  delete cloud.store.catalogue
})

let pages = 0

function engineUnderTest({
  core = createMemoryInventoryCore(),
  connected = true,
  refreshLocal = vi.fn(async () => {}),
  refreshOutbox,
  token = TOKEN,
} = {}) {
  const api = createCloudApi({ connection: { host: cloud.host, token }, timeoutMs: 5000 })
  const logger = { info: vi.fn(), warn: vi.fn() }
  const isConnected = ref(connected)
  const lease = createDrainLease({ native: core, holder: `page-${++pages}` })
  // The engine's clock and its wake-up timer, moved on by the test.
  const clock = { at: 1_000_000, wakeIn: null }
  const engine = createSyncEngine({
    native: core,
    request: api.request,
    isShell: () => true,
    isConnected,
    refreshLocal,
    refreshOutbox,
    logger,
    isHeld: isDrainHeld,
    lease,
    now: () => clock.at,
    setTimer: (_callback, ms) => {
      clock.wakeIn = ms
      return 1
    },
    clearTimer: () => {
      clock.wakeIn = null
    },
  })
  const advance = (ms) => {
    clock.at += ms
  }
  return { engine, core, logger, refreshLocal, isConnected, clock, advance }
}

const writes = () => cloud.calls().filter((r) => r.method !== 'GET')
const pending = (core) => core.outbox.filter((e) => e.completed_at === null)

describe('drain', () => {
  it('sends an offline supplier, its bean and a receive in one pass with resolved ids, each once', async () => {
    const { engine, core } = engineUnderTest()
    const supplier = core.addRow('suppliers', { name: 'Finca' })
    const supplierEvent = core.enqueue('supplier.upsert', { name: 'Finca' }, supplier)
    const bean = core.addRow('beans', { name: 'Gesha' })
    const beanEvent = core.enqueue('bean.upsert', { name: 'Gesha', supplier_contact_id: null, didadir_local_supplier_uuid: supplier }, bean)
    const lot = core.addRow('lots', { weight_balance: 12500 })
    const receiveEvent = core.enqueue('receive', { bean_id: null, didadir_local_bean_uuid: bean, weight_grams: 12500 }, lot)

    await engine.drainOutbox()
    const sent = writes()
    expect(sent.map((r) => `${r.method} ${r.path}`)).toEqual([
      'POST /api/bridge/suppliers',
      'POST /api/bridge/beans',
      'POST /api/bridge/inventory/receive',
    ])
    const supplierId = cloud.store.catalogue.suppliers[0].id
    const beanId = cloud.store.catalogue.beans[0].id
    expect(sent[1].json).toEqual({ name: 'Gesha', supplier_contact_id: supplierId, didadir_event_uuid: beanEvent })
    expect(sent[2].json).toEqual({ bean_id: beanId, weight_grams: 12500, didadir_event_uuid: receiveEvent })
    expect(sent[0].json.didadir_event_uuid).toBe(supplierEvent)
    expect(pending(core)).toEqual([])
    expect(core.tables.lots[0].id).toBe(cloud.store.catalogue.lots[0].id)

    // A second pass has nothing to send.
    await engine.drainOutbox()
    expect(writes()).toHaveLength(3)
  })

  it('holds back a row’s later events once one of its events fails, and sends them in order next pass', async () => {
    const { engine, core, advance } = engineUnderTest()
    const lot = core.addRow('lots', {}, { id: 501 })
    const other = core.addRow('lots', {}, { id: 502 })
    seedCatalogue(cloud.store, { lots: [{ id: 501, available_kg: 5 }, { id: 502, available_kg: 5 }] })
    const first = core.enqueue('lot.update', { notes: 'first' }, lot)
    core.enqueue('lot.update', { notes: 'other' }, other)
    core.enqueue('lot.update', { notes: 'second' }, lot)
    let refuse = true
    cloud.setRoute('PATCH', '/api/bridge/inventory/lots/501', (req) => (refuse ? { status: 500, body: { message: 'down' } } : { body: { data: { id: 501, notes: req.json.notes } } }))

    await engine.drainOutbox()
    expect(writes().map((r) => r.json.notes)).toEqual(['first', 'other'])
    // The cloud failed on its side: the text is kept, no try is used.
    expect(core.outbox.find((e) => e.event_uuid === first)).toMatchObject({ attempts: 0, last_error: 'server_error: HTTP 500' })
    expect(pending(core).map((e) => JSON.parse(e.payload).notes)).toEqual(['first', 'second'])

    refuse = false
    advance(RETRY_FIRST_WAIT_MS)
    await engine.drainOutbox()
    expect(writes().map((r) => r.json.notes)).toEqual(['first', 'other', 'first', 'second'])
    expect(pending(core)).toEqual([])
  })

  it('a cloud failing on its side for minutes uses up no tries; a healed cloud gets the event within a minute, unasked', async () => {
    const { engine, core, clock, advance } = engineUnderTest()
    const lot = core.addRow('lots', {}, { id: 601 })
    seedCatalogue(cloud.store, { lots: [{ id: 601, available_kg: 5 }] })
    const uuid = core.enqueue('lot.update', { notes: 'after the outage' }, lot)
    let failing = true
    cloud.setRoute('PATCH', '/api/bridge/inventory/lots/601', (req) => (failing ? { status: 500, body: {} } : { body: { data: { id: 601, notes: req.json.notes } } }))
    const start = clock.at
    const waits = []
    await engine.drainOutbox()
    // Six minutes of 500 answers, each pass when the engine's own wake-up comes.
    while (clock.at - start < 6 * 60_000) {
      expect(clock.wakeIn).not.toBeNull()
      waits.push(clock.wakeIn)
      advance(clock.wakeIn)
      await engine.drainOutbox()
    }
    expect(waits.slice(0, 5)).toEqual([5_000, 10_000, 20_000, 40_000, 60_000])
    expect(Math.max(...waits)).toBe(60_000)
    expect(core.outbox.find((e) => e.event_uuid === uuid)).toMatchObject({ attempts: 0, completed_at: null })
    // Six minutes and more of failures make a long run, which the details name.
    expect(engine.waitReasons.value.get(uuid)).toMatchObject({ kind: 'retrying' })
    expect(engine.waitReasons.value.get(uuid).failures).toBeGreaterThanOrEqual(LONG_FAILURE_RUN)

    failing = false
    const healedAt = clock.at
    advance(clock.wakeIn)
    await engine.drainOutbox()
    expect(pending(core)).toEqual([])
    expect(clock.at - healedAt).toBeLessThanOrEqual(60_000)
    expect(writes().length).toBeGreaterThan(MAX_ATTEMPTS)
  })

  it('a token the cloud no longer takes uses no try and sends nothing more: every change waits, named so', async () => {
    const { engine, core } = engineUnderTest({ token: 'qmr_live_revoked' })
    const first = core.enqueue('supplier.upsert', { name: 'One' }, core.addRow('suppliers', { name: 'One' }))
    const second = core.enqueue('supplier.upsert', { name: 'Two' }, core.addRow('suppliers', { name: 'Two' }))
    for (let pass = 0; pass < MAX_ATTEMPTS + 1; pass++) await engine.drainOutbox()
    expect(core.outbox.map((e) => e.attempts)).toEqual([0, 0])
    expect(core.outbox[0].last_error).toMatch(/^invalid_token: /)
    expect(writes().length).toBe(MAX_ATTEMPTS + 1)
    expect([first, second].map((uuid) => engine.waitReasons.value.get(uuid))).toEqual([{ kind: 'token' }, { kind: 'token' }])
  })

  it('records a refusal with the cloud\'s own words', async () => {
    const { engine, core } = engineUnderTest()
    core.enqueue('supplier.upsert', { name: 'Taken' }, core.addRow('suppliers', { name: 'Taken' }))
    cloud.setRoute('POST', '/api/bridge/suppliers', { status: 422, body: { message: 'The name has already been taken.', errors: { name: ['The name has already been taken.'], city: ['Too long.'] } } })
    await engine.drainOutbox()
    expect(core.outbox[0]).toMatchObject({ attempts: 1, last_error: 'server_error: HTTP 422 — The name has already been taken. Too long.' })
  })

  it('defers a child of an unsent parent and leaves capped events alone until a retry', async () => {
    const { engine, core, logger } = engineUnderTest()
    const supplier = core.addRow('suppliers', { name: 'Capped' })
    core.enqueue('supplier.upsert', { name: 'Capped' }, supplier, { attempts: 5 })
    const bean = core.addRow('beans', {})
    core.enqueue('bean.upsert', { name: 'B', didadir_local_supplier_uuid: supplier }, bean)

    await engine.drainOutbox()
    await engine.drainOutbox()
    expect(writes()).toEqual([])
    expect(pending(core).map((e) => e.attempts)).toEqual([5, 0])
    expect(logger.info).toHaveBeenCalledWith('[outbox] bean.upsert deferred — supplier not synced yet', supplier)

    await engine.retryAllOutbox()
    expect(writes().map((r) => r.path)).toEqual(['/api/bridge/suppliers', '/api/bridge/beans'])
    expect(pending(core)).toEqual([])
  })

  it.each([
    ['a lot event without a lot', 'lot.update', {}, null, 'Cannot resolve lot_id for lot.update'],
    ['an unknown type', 'pallet.move', {}, null, 'Unknown event_type: pallet.move'],
    ['a payload that is no JSON', 'lot.update', '{"lot_id":', null, /JSON/],
    ['a lot id that would change the path', 'lot.update', { lot_id: '7/../../beans' }, null, /Invalid lot id: "7\/..\/..\/beans"/],
    ['a lot id beyond safe integers', 'lot.writeoff', { lot_id: 2 ** 60 }, null, /Invalid lot id/],
    ['a schedule id below 1', 'schedule.cancel', { schedule_id: -4 }, null, /Invalid schedule id: -4/],
  ])('fails %s with a clear text and sends nothing', async (_name, type, payload, localUuid, expected) => {
    const { engine, core } = engineUnderTest()
    const uuid = core.enqueue(type, payload, localUuid)
    await engine.drainOutbox()
    expect(writes()).toEqual([])
    const event = core.outbox.find((e) => e.event_uuid === uuid)
    expect(event.attempts).toBe(1)
    expect(event.last_error).toMatch(expected)
  })

  it('deletes a hidden lot by the cloud id its receive gave it, and resolves a schedule’s allocations', async () => {
    const { engine, core } = engineUnderTest()
    const lot = core.addRow('lots', {}, { deleted: true })
    core.enqueue('receive', { bean_id: 3, weight_grams: 1000 }, lot)
    core.enqueue('lot.delete', {}, lot)
    const kept = core.addRow('lots', {})
    core.enqueue('receive', { bean_id: 3, weight_grams: 2000 }, kept)
    cloud.setRoute('POST', '/api/bridge/schedules', { body: { data: { id: 300 } } })
    core.enqueue('schedule.create', {
      didadir_local_dry_inventory_uuid: kept,
      allocations: [{ didadir_local_dry_inventory_uuid: kept, weight_kg: 1 }, { dry_inventory_id: 9, weight_kg: 2 }],
    })

    await engine.drainOutbox()
    const [, del, , schedule] = writes()
    const [deletedId, keptId] = [core.tables.lots[0].id, core.tables.lots[1].id]
    expect(`${del.method} ${del.path}`).toBe(`DELETE /api/bridge/inventory/lots/${deletedId}`)
    expect(schedule.json.dry_inventory_id).toBe(keptId)
    expect(schedule.json.allocations).toEqual([{ dry_inventory_id: keptId, weight_kg: 1 }, { dry_inventory_id: 9, weight_kg: 2 }])
    expect(pending(core)).toEqual([])
  })

  it.each([
    ['cupping.upsert', '/api/bridge/cuppings'],
    ['roast.complete', '/api/bridge/roasts'],
  ])('holds a %s of an unsent local schedule, then sends it linked by the schedule’s cloud id', async (type, path) => {
    const { engine, core } = engineUnderTest()
    core.enqueue(type, { total_score: 82.5, roast_schedule_id: null, didadir_local_schedule_uuid: 'schedule-a' }, 'record-1')

    await engine.drainOutbox()
    expect(writes()).toEqual([])
    expect(pending(core)).toHaveLength(1)

    core.schedules.set('schedule-a', 41)
    await engine.drainOutbox()
    const [post] = writes()
    expect(`${post.method} ${post.path}`).toBe(`POST ${path}`)
    expect(post.json).toMatchObject({ total_score: 82.5, roast_schedule_id: 41 })
    expect(post.json).not.toHaveProperty('didadir_local_schedule_uuid')
    expect(pending(core)).toEqual([])
  })

  it('an outage only delays: no answer is no attempt, through more passes than the cap', async () => {
    const { engine, core, refreshLocal } = engineUnderTest()
    const first = core.enqueue('supplier.upsert', { name: 'A' }, 's-a')
    const second = core.enqueue('cupping.upsert', { score: 80 }, 'c-1')
    cloud.setRoute('POST', '/api/bridge/suppliers', { drop: true })
    for (let pass = 0; pass < 7; pass++) await engine.drainOutbox()
    expect(pending(core).map((e) => [e.attempts, e.last_error])).toEqual([[0, null], [0, null]])
    expect(cloud.calls('/api/bridge/cuppings')).toEqual([])
    expect(refreshLocal).toHaveBeenCalledTimes(7)
    // The details say why both wait.
    expect(engine.waitReasons.value.get(first)).toEqual({ kind: 'offline' })
    expect(engine.waitReasons.value.get(second)).toEqual({ kind: 'offline' })

    cloud.resetRoutes()
    await engine.drainOutbox()
    expect(pending(core)).toEqual([])
    expect(engine.waitReasons.value.size).toBe(0)
  })

  it('a held event names what it waits for, and its own Retry releases its row', async () => {
    const { engine, core, advance } = engineUnderTest()
    const lot = core.addRow('lots', {}, { id: 501 })
    seedCatalogue(cloud.store, { lots: [{ id: 501, available_kg: 5 }] })
    const head = core.enqueue('lot.update', { notes: 'first' }, lot, { attempts: 5 })
    const held = core.enqueue('lot.writeoff', { weight_grams: 100 }, lot)
    await engine.drainOutbox()
    expect(writes()).toEqual([])
    expect(engine.waitReasons.value.get(held)).toEqual({ kind: 'behind', headUuid: head, headType: 'lot.update' })

    await engine.retryEvent(held)
    expect(writes().map((r) => `${r.method} ${r.path}`)).toEqual([
      'PATCH /api/bridge/inventory/lots/501',
      'POST /api/bridge/inventory/lots/501/writeoff',
    ])
    expect(pending(core)).toEqual([])
  })

  it('a start the cloud refuses for good does not keep the roast record or the batch’s later steps back', async () => {
    const { engine, core } = engineUnderTest()
    cloud.store.schedule.rows.push({ id: 77, status: 'planned', weight_state: 'weighed_out' })
    core.enqueue('schedule.start', { schedule_id: 77, instance_uuid: 'i', live_session_uuid: 'roast-1' }, 'roast-1', { attempts: 5 })
    core.enqueue('roast.complete', { roast_schedule_id: 77, uuid: 'roast-1' }, 'roast-1')
    core.enqueue('schedule.weigh_in_roasted', { schedule_id: 77, roasted_weight_kg: 10.2 })
    await engine.drainOutbox()
    expect(writes().map((r) => r.path)).toEqual(['/api/bridge/roasts', '/api/bridge/schedules/77/weigh-in-roasted'])
    expect(pending(core).map((e) => e.event_type)).toEqual(['schedule.start'])
    cloud.store.schedule.rows.length = 0
  })

  it.each([
    ['a cloud schedule', { schedule_id: 78 }, null, (core) => core],
    ['a local schedule that has its cloud id', { didadir_local_schedule_uuid: 'sched-l' }, 'sched-l', (core) => core.schedules.set('sched-l', 78)],
  ])('keeps the steps of %s in order: a failed start holds its weigh-in until the next pass', async (_name, ref, rowUuid, prepare) => {
    const { engine, core, advance } = engineUnderTest()
    prepare(core)
    cloud.store.schedule.rows.push({ id: 78, status: 'planned', weight_state: 'pending' })
    core.enqueue('schedule.weighed_out', { ...ref, actual_green_kg: 12 }, rowUuid)
    core.enqueue('schedule.start', { ...ref, instance_uuid: 'i', live_session_uuid: 'roast-2' }, 'roast-2')
    // Queued against the cloud row, once the local schedule had synced.
    core.enqueue('schedule.weigh_in_roasted', { schedule_id: 78, roasted_weight_kg: 10 })
    let failStart = true
    cloud.setRoute('POST', '/api/bridge/schedules/:id/start', (req) => {
      if (failStart) return { status: 500, body: {} }
      const row = cloud.store.schedule.rows.find((r) => r.id === 78)
      row.status = 'active'
      return { body: { data: row } }
    })
    await engine.drainOutbox()
    expect(writes().map((r) => r.path)).toEqual(['/api/bridge/schedules/78/mark-weighed', '/api/bridge/schedules/78/start'])
    failStart = false
    advance(RETRY_FIRST_WAIT_MS)
    await engine.drainOutbox()
    expect(writes().map((r) => r.path.split('/').pop())).toEqual(['mark-weighed', 'start', 'start', 'weigh-in-roasted'])
    expect(cloud.store.schedule.rows[0].status).toBe('done')
    // Every body names its event, so a repeat is recognised.
    const uuids = new Set(core.outbox.map((e) => e.event_uuid))
    for (const call of writes()) expect(uuids.has(call.json.didadir_event_uuid)).toBe(true)
    cloud.store.schedule.rows.length = 0
  })

  it('a roast of a batch planned on an unsynced lot waits for the lot and names its cloud id', async () => {
    const { engine, core } = engineUnderTest()
    const lot = core.addRow('lots', { weight_balance: 5000 })
    const pseudo = localPseudoId(lot)
    core.enqueue('roast.complete', { uuid: 'roast-3', dry_inventory_id: pseudo }, 'roast-3', { attempts: 0 })
    await engine.drainOutbox()
    expect(writes()).toEqual([])
    expect([...engine.waitReasons.value.values()]).toEqual([{ kind: 'parent', parent: 'lots' }])

    core.enqueue('receive', { bean_id: 3, weight_grams: 5000 }, lot)
    // The receive was queued first in real life; here the roast waits, then goes in the same pass.
    core.outbox.reverse()
    await engine.drainOutbox()
    const roast = cloud.calls('/api/bridge/roasts')[0]
    expect(roast.json.dry_inventory_id).toBe(core.tables.lots[0].id)
    expect(roast.json.dry_inventory_id).toBeGreaterThan(0)
  })

  it('two pages on one core drain one at a time: every event is sent once', async () => {
    const core = createMemoryInventoryCore()
    const pages = [0, 1].map(() => engineUnderTest({ core }).engine)
    for (let i = 0; i < 6; i++) core.enqueue('supplier.upsert', { name: `S${i}` }, `s-${i}`)
    cloud.setRoute('POST', '/api/bridge/suppliers', (req) => ({ delayMs: 20, body: { data: { id: 100 + Number(req.json.name.slice(1)) } } }))
    await Promise.all([pages[0].drainOutbox(), pages[1].drainOutbox(), pages[0].drainOutbox()])
    await Promise.all([pages[1].drainOutbox(), pages[0].drainOutbox()])
    expect(cloud.calls('/api/bridge/suppliers')).toHaveLength(6)
    expect(pending(core)).toEqual([])
  })

  it('settles a refused roast start and says who holds the schedule', async () => {
    const { engine, core } = engineUnderTest()
    core.schedules.set('sched-1', 77)
    core.enqueue('schedule.start', { didadir_local_schedule_uuid: 'sched-1', instance_uuid: 'i', live_session_uuid: 'l', extra: 1 })
    cloud.setRoute('POST', '/api/bridge/schedules/:id/start', { status: 409, body: { owner: 'Station 2' } })
    await engine.drainOutbox()
    expect(cloud.calls('/api/bridge/schedules/77/start')[0].json).toEqual({
      instance_uuid: 'i',
      live_session_uuid: 'l',
      actual_charge_temperature: null,
      didadir_event_uuid: core.outbox[0].event_uuid,
    })
    expect(engine.claimConflict.value).toMatchObject({ scheduleId: 77, reason: 'claimed_elsewhere', owner: 'Station 2' })
    expect(pending(core)).toEqual([])
  })

  it('runs one pass at a time, not while held, and not while disconnected', async () => {
    const { engine, core, isConnected } = engineUnderTest()
    core.enqueue('supplier.upsert', { name: 'Slow' }, 's-1')
    cloud.setRoute('POST', '/api/bridge/suppliers', { delayMs: 150, body: { data: { id: 5 } } })
    await Promise.all([engine.drainOutbox(), engine.drainOutbox()])
    expect(cloud.calls('/api/bridge/suppliers')).toHaveLength(1)

    core.enqueue('supplier.upsert', { name: 'Later' }, 's-2')
    const release = holdOutboxDrain()
    await engine.drainOutbox()
    isConnected.value = false
    release()
    await engine.drainOutbox()
    expect(cloud.calls('/api/bridge/suppliers')).toHaveLength(1)
    isConnected.value = true
    await engine.drainOutbox()
    expect(cloud.calls('/api/bridge/suppliers')).toHaveLength(2)
  })
})

describe('pull', () => {
  it('stores kilograms as grams, keeps local lot fields, and hides cloud-deleted records', async () => {
    const { engine, core } = engineUnderTest()
    seedCatalogue(cloud.store, {
      beans: [{ id: 7, data: { name: 'Kept' } }, { id: 8, data: { name: 'Gone' }, deleted_at: '2026-05-01T10:00:00Z' }],
      lots: [{ id: 40, bean_id: 7, lot_number: 'L1', available_kg: 12.5 }, { id: 41, bean_id: 7, available_kg: null }],
    })
    const mine = core.addRow('lots', { notes: 'wet bags', received_date: '2026-04-01', roast_status: 'roasting', weight_balance: 1 }, { id: 40 })

    await engine.pullCatalogue()
    expect(engine.syncError.value).toBeNull()
    expect(core.rowData('lots', mine)).toEqual({
      notes: 'wet bags',
      received_date: '2026-04-01',
      roast_status: 'roasting',
      bean_id: 7,
      lot_number: 'L1',
      warehouse_location_id: null,
      weight_balance: 12500,
      total_weight: 12500,
    })
    const pulled = core.tables.lots.find((r) => r.id === 41)
    expect(JSON.parse(pulled.data)).toEqual({ bean_id: 7, lot_number: null, warehouse_location_id: null })
    expect((await core.listBeans()).map((b) => b.id)).toEqual([7])
    expect(core.tables.beans.find((b) => b.id === 8).deleted_at).toBe(Date.parse('2026-05-01T10:00:00Z'))
    expect(engine.lastSyncAt.value).toEqual(expect.any(Number))
    expect(engine.isLoading.value).toBe(false)
  })

  it('a synced lot the cloud no longer lists is no longer on hand, unless its own change is still on its way', async () => {
    const { engine, core } = engineUnderTest()
    seedCatalogue(cloud.store, { lots: [{ id: 40, bean_id: 7, available_kg: 2 }] })
    const listed = core.addRow('lots', { weight_balance: 2000 }, { id: 40 })
    const ranOut = core.addRow('lots', { weight_balance: 3000, notes: 'last bags' }, { id: 41 })
    const editedHere = core.addRow('lots', { weight_balance: 4000 }, { id: 42 })
    core.enqueue('lot.update', { notes: 'moved' }, editedHere, { attempts: 5 })
    const localOnly = core.addRow('lots', { weight_balance: 5000 })

    await engine.pullCatalogue()
    expect(core.rowData('lots', listed).weight_balance).toBe(2000)
    expect(core.rowData('lots', ranOut)).toEqual({ weight_balance: 0, notes: 'last bags' })
    expect(core.rowData('lots', editedHere).weight_balance).toBe(4000)
    expect(core.rowData('lots', localOnly).weight_balance).toBe(5000)

    // A failed greens read says nothing about what is on hand.
    core.tables.lots.find((r) => r.id === 40).data = JSON.stringify({ weight_balance: 2000 })
    cloud.setRoute('GET', '/api/bridge/greens', { status: 500, body: {} })
    catalogueOf(cloud.store).lots.length = 0
    await engine.pullCatalogue()
    expect(core.rowData('lots', listed).weight_balance).toBe(2000)
  })

  it('does not bring back a lot whose delete reached the cloud while the pull was reading', async () => {
    const { engine, core } = engineUnderTest()
    seedCatalogue(cloud.store, { lots: [{ id: 40, available_kg: 2 }, { id: 41, available_kg: 3 }] })
    const deleted = core.addRow('lots', { weight_balance: 2000 }, { id: 40 })
    const edited = core.addRow('lots', { weight_balance: 3000 }, { id: 41 })
    // The greens list is read at once; the pull lands when the held locations read is answered.
    let release
    const held = new Promise((resolve) => (release = resolve))
    cloud.setRoute('GET', '/api/bridge/warehouse-locations', async () => {
      await held
      return { body: { data: [] } }
    })
    const pull = engine.pullCatalogue()
    await vi.waitFor(() => expect(cloud.calls('/api/bridge/greens')).toHaveLength(1))

    core.tables.lots.find((r) => r.local_uuid === deleted).deleted_at = 1
    core.enqueue('lot.delete', { lot_id: 40 }, deleted)
    core.enqueue('lot.update', { notes: 'moved', available_kg: 1 }, edited)
    await engine.drainOutbox()
    expect(pending(core)).toEqual([])
    release()
    await pull

    expect((await core.listLots()).map((row) => row.id)).toEqual([41])
    // The edit delivered meanwhile is not undone by the older answer either.
    expect(core.rowData('lots', edited).weight_balance).toBe(3000)
    // The next pull reads the cloud after both changes.
    await engine.pullCatalogue()
    expect((await core.listLots()).map((row) => row.id)).toEqual([41])
    expect(core.rowData('lots', edited).weight_balance).toBe(1000)
  })

  it('folds a burst of announcements into one running pull and one more', async () => {
    const { engine } = engineUnderTest()
    cloud.setRoute('GET', '/api/bridge/beans', { delayMs: 50, body: { data: [] } })
    await Promise.all(Array.from({ length: 10 }, () => engine.pullCatalogue()))
    expect(cloud.calls('/api/bridge/beans')).toHaveLength(2)
    expect(cloud.calls('/api/bridge/greens')).toHaveLength(2)
  })

  it('leaves out records that are null or that the store refuses, with a warning, and writes all others', async () => {
    const { engine, core, logger } = engineUnderTest()
    const catalogue = seedCatalogue(cloud.store, {
      beans: [{ id: 7, data: { name: 'Kept' } }, { id: 8, data: { name: 'Also kept' } }],
      lots: [{ id: 40, bean_id: 7, available_kg: 2 }, { id: 41, bean_id: 8, available_kg: 1e308 }],
    })
    catalogue.beans.push(null, { id: 'x', data: {} }, 5)
    catalogue.lots.push({ id: 1.5, bean_id: 7, available_kg: 1 })
    await engine.pullCatalogue()
    expect(engine.syncError.value).toBeNull()
    expect(core.tables.beans.map((b) => b.id)).toEqual([7, 8])
    expect(core.tables.lots.map((l) => l.id)).toEqual([40, 41])
    expect(logger.warn).toHaveBeenCalledWith(expect.stringMatching(/^\[useInventory\] left out cloud row "x": /))
    expect(logger.warn).toHaveBeenCalledWith(expect.stringMatching(/^\[useInventory\] left out cloud row 1\.5: /))
  })

  it('skips a table whose read fails and reports it, and reports an answer without a data list', async () => {
    const { engine, core } = engineUnderTest()
    seedCatalogue(cloud.store, { suppliers: [{ id: 3, data: { name: 'S' } }], beans: [{ id: 4, data: {} }] })
    cloud.setRoute('GET', '/api/bridge/beans', { status: 500, body: 'oops' })
    await engine.pullCatalogue()
    // A refresh that brought nothing in is not silent.
    expect(engine.syncError.value).toBe('server_error: HTTP 500')
    expect(core.tables.beans).toEqual([])
    expect(core.tables.suppliers.map((s) => s.id)).toEqual([3])

    cloud.setRoute('GET', '/api/bridge/warehouse-locations', { body: { rows: [] } })
    await engine.pullCatalogue()
    expect(engine.syncError.value).toMatch(/warehouse-locations/)
  })
})

describe('the waiting count', () => {
  it('follows every event a module queues and asks a drain for, while the page is offline', async () => {
    const core = createMemoryInventoryCore()
    const noRows = async () => []
    // The list the pending pill counts, as the inventory module keeps it for the page.
    const inventory = createInventory({
      native: { ...core, outboxPending: () => core.outboxPending(), listBeans: noRows, listSuppliers: noRows, listWarehouseLocations: noRows, listLots: noRows },
      isShell: () => true,
    })
    const { engine } = engineUnderTest({ core, connected: false, refreshLocal: inventory.refreshLocal, refreshOutbox: inventory.refreshOutbox })
    for (let i = 1; i <= 4; i++) {
      core.enqueue('roast.complete', { n: i }, `roast-${i}`)
      await engine.drainOutbox()
      expect(inventory.lists.outbox.value.length, `after ${i} queued`).toBe(pending(core).length)
    }
  })
})
