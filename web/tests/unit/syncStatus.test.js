// @vitest-environment node
// The pill's counts and tooltip, the details' ages, and the first-connect push and overwrite over
// the in-memory core and the fake cloud.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { createCloudApi } from '../../src/modules/cloud/createCloudApi.js'
import { outboxCounts, eventAge, pillTooltipLines } from '../../src/modules/sync/outboxSummary.js'
import { clearLocalInventory, pushAllLocal } from '../../src/modules/sync/reconcile.js'
import { waitReasonText } from '../../src/modules/sync/waitReason.js'
import { syncErrorSentence } from '../../src/modules/sync/syncErrorText.js'
import { refusalText } from '../../src/modules/sync/refusalText.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { createMemoryInventoryCore } from '../support/memoryInventoryCore.js'

const TOKEN = 'qmr_live_reconcile'
let cloud
beforeAll(async () => {
  cloud = await startFakeCloud({ tokens: [TOKEN] })
})
afterAll(() => cloud.close())

const t = (key, values = {}) => `${key}${Object.keys(values).length ? JSON.stringify(values) : ''}`

describe('pill and details', () => {
  it('counts pending and failed events and names the newest error', () => {
    const events = [
      { created_at: 1, attempts: 2, last_error: 'older' },
      { created_at: 3, attempts: 0, last_error: null },
      { created_at: 2, attempts: 1, last_error: 'server_error: HTTP 500' },
    ]
    const counts = outboxCounts(events)
    expect(counts).toEqual({ pending: 3, failed: 2, capped: 0, lastError: 'server_error: HTTP 500', lastErrorStopped: false })
    expect(pillTooltipLines(counts, t)).toEqual([
      'syncStatus.pending{"n":3}',
      'syncStatus.failedRetrying{"n":2}',
      'syncStatus.lastError: syncErrors.server{"status":500}',
      'syncStatus.clickForDetails',
    ])
    expect(pillTooltipLines(outboxCounts([{ created_at: 1, attempts: 0, last_error: null }]), t)).toHaveLength(2)
  })

  it('a stopped event is said to be stopped, never to be tried again', () => {
    const counts = outboxCounts([
      { created_at: 1, attempts: 1, last_error: 'server_error: HTTP 422' },
      { created_at: 2, attempts: 5, last_error: 'server_error: HTTP 500' },
    ])
    expect(counts).toMatchObject({ failed: 1, capped: 1, lastErrorStopped: true })
    expect(pillTooltipLines(counts, t)).toEqual([
      'syncStatus.pending{"n":2}',
      'syncStatus.failedRetrying{"n":1}',
      'syncStatus.capped{"n":1}',
      'syncStatus.lastError: syncErrors.serverStopped{"status":500}',
      'syncStatus.clickForDetails',
    ])
  })

  it.each([
    ['server_error: HTTP 500', 'syncErrors.server{"status":500}'],
    ['server_error: HTTP 422', 'syncErrors.refused{"status":422}'],
    // The cloud's own words for a refusal are the sentence; a timeout or a slow-down is no refusal.
    ['server_error: HTTP 422 — The name has already been taken.', 'syncAccount.refusedWith{"message":"The name has already been taken."}'],
    ['server_error: HTTP 409 — <b>Locked</b>', 'syncAccount.refusedWith{"message":"<b>Locked</b>"}'],
    ['server_error: HTTP 408', 'syncAccount.busy{"status":408}'],
    ['server_error: HTTP 429', 'syncAccount.busy{"status":429}'],
    ['server_error: HTTP', 'syncErrors.server{"status":"—"}'],
    ['network_error: Request timed out after 30 s.', 'syncErrors.network'],
    ['invalid_token: This connection token is not recognised.', 'syncErrors.invalidToken'],
    ['invalid_response: The answer was not JSON.', 'syncErrors.invalidResponse'],
    ['no_connection: Not connected.', 'syncErrors.noConnection'],
    // A change the bulk push refused, with the cloud's words and without.
    ['refused: not_found — <i>Not</i> found.', 'syncAccount.refusedWith{"message":"<i>Not</i> found."}'],
    ['refused: validation_failed', 'syncAccount.refused'],
    ['not_found: Not found.', 'syncErrors.other{"detail":"not_found: Not found."}'],
    ['Unknown event_type: lot.move', 'syncErrors.other{"detail":"Unknown event_type: lot.move"}'],
    ['', ''],
    [null, ''],
  ])('the recorded failure %j reads as %s', (recorded, sentence) => {
    expect(syncErrorSentence(recorded, t)).toBe(sentence)
  })

  it.each([
    [-5, 'syncDetails.agoSeconds', 0],
    [59, 'syncDetails.agoSeconds', 59],
    [60, 'syncDetails.agoMinutes', 1],
    [3599, 'syncDetails.agoMinutes', 59],
    [3600, 'syncDetails.agoHours', 1],
    [25 * 3600, 'syncDetails.agoDays', 1],
  ])('an event %i s old reads %s %i', (seconds, key, n) => {
    expect(eventAge(1_000_000, 1_000_000 + seconds * 1000 + 999)).toEqual({ key, n })
  })
})

describe('first-connect choice', () => {
  const request = () => createCloudApi({ connection: { host: cloud.host, token: TOKEN } }).request

  it('pushes every event the cloud can take as stored, capped ones too, and takes each record’s cloud id', async () => {
    const core = createMemoryInventoryCore()
    const supplier = core.addRow('suppliers', { name: 'S' })
    core.enqueue('supplier.upsert', { name: 'S' }, supplier, { attempts: 7 })
    const lot = core.addRow('lots', {})
    core.enqueue('receive', { bean_id: 3, weight_grams: 100 }, lot)
    core.enqueue('lot.update', { lot_id: 999_999, notes: 'x' }, 'gone-lot')

    expect(await pushAllLocal({ native: core, request: request() })).toEqual({ pushed: 2, failed: 1, queued: 0 })
    const push = cloud.calls('/api/bridge/sync/push').at(-1).json
    expect(push.events.map((e) => [e.type, e.payload])).toEqual([
      ['supplier.upsert', { name: 'S' }],
      ['receive', { bean_id: 3, weight_grams: 100 }],
      ['lot.update', { lot_id: 999_999, notes: 'x' }],
    ])
    expect(core.tables.suppliers[0].id).toBe(cloud.store.catalogue.suppliers.at(-1).id)
    expect(core.tables.lots[0].id).toBe(cloud.store.catalogue.lots.at(-1).id)
    const [failed] = core.outbox.filter((e) => e.completed_at === null)
    expect(failed).toMatchObject({ event_type: 'lot.update', attempts: 1 })

    // The same change sent on its own meets the same refusal: both read the cloud's own words.
    const alone = await request()('/api/bridge/inventory/lots/999999', { method: 'PATCH', body: JSON.stringify({ notes: 'x' }) })
    expect(alone.ok).toBe(false)
    expect(syncErrorSentence(failed.last_error, t)).toBe(syncErrorSentence(refusalText(alone.error), t))
    expect(syncErrorSentence(failed.last_error, t)).toBe('syncAccount.refusedWith{"message":"Not found."}')
  })

  it('leaves events that name records made here to the ordered drain, with no try used, and sends only this account’s', async () => {
    const core = createMemoryInventoryCore()
    const bean = core.addRow('beans', { name: 'B' })
    core.enqueue('bean.upsert', { name: 'B' }, bean)
    const lot = core.addRow('lots', {})
    core.enqueue('receive', { bean_id: null, didadir_local_bean_uuid: bean, weight_grams: 100 }, lot)
    // The lot has no cloud id yet: its later events follow it through the drain, in order.
    core.enqueue('lot.update', { notes: 'x' }, lot)
    core.enqueue('lot.writeoff', { lot_id: 5, weight_grams: 10 }, lot)
    core.enqueue('schedule.create', { dry_inventory_id: null, allocations: [{ didadir_local_dry_inventory_uuid: lot }] }, 'sched')
    core.enqueue('cupping.upsert', { score: 80 }, 'c-1')
    const elsewhere = core.enqueue('cupping.upsert', { score: 90 }, 'c-2')
    core.outbox.find((e) => e.event_uuid === elsewhere).account = 'other.example|Beta'
    for (const event of core.outbox) event.account ??= 'cloud.example|Alpha'

    const outcome = await pushAllLocal({ native: core, request: request(), account: 'cloud.example|Alpha' })
    expect(outcome).toEqual({ pushed: 2, failed: 0, queued: 4 })
    const push = cloud.calls('/api/bridge/sync/push').at(-1).json
    expect(push.events.map((e) => e.type)).toEqual(['bean.upsert', 'cupping.upsert'])
    expect(push.events[1].payload).toEqual({ score: 80 })
    const waiting = core.outbox.filter((e) => e.completed_at === null)
    expect(waiting.map((e) => [e.event_type, e.attempts])).toEqual([
      ['receive', 0],
      ['lot.update', 0],
      ['lot.writeoff', 0],
      ['schedule.create', 0],
      ['cupping.upsert', 0],
    ])
  })

  it('sends nothing without events, and fails whole on a refused push', async () => {
    const core = createMemoryInventoryCore()
    const before = cloud.calls('/api/bridge/sync/push').length
    expect(await pushAllLocal({ native: core, request: request() })).toEqual({ pushed: 0, failed: 0, queued: 0 })
    expect(cloud.calls('/api/bridge/sync/push')).toHaveLength(before)

    core.enqueue('supplier.upsert', { name: 'S' })
    cloud.setRoute('POST', '/api/bridge/sync/push', { status: 503, body: { message: 'busy' } })
    await expect(pushAllLocal({ native: core, request: request() })).rejects.toThrow('server_error: HTTP 503')
    expect(core.outbox[0]).toMatchObject({ attempts: 0, completed_at: null })
    cloud.resetRoutes()
  })

  it('overwrite clears the inventory but keeps queued roasts, profiles and cuppings in order', async () => {
    const core = createMemoryInventoryCore()
    core.addRow('beans', {})
    core.enqueue('bean.upsert', { name: 'B' }, 'b')
    const roast = core.enqueue('roast.complete', { t: 1 }, 'r-1')
    core.enqueue('schedule.create', {}, 's')
    core.enqueue('coffee_profile.upsert', { p: 1 }, 'p-1')
    core.enqueue('cupping.upsert', { c: 1 }, null)
    expect(await clearLocalInventory({ native: core })).toBe(3)
    expect(core.tables.beans).toEqual([])
    expect((await core.outboxPending()).map((e) => [e.event_type, e.payload, e.local_uuid])).toEqual([
      ['roast.complete', '{"t":1}', 'r-1'],
      ['coffee_profile.upsert', '{"p":1}', 'p-1'],
      ['cupping.upsert', '{"c":1}', null],
    ])
    // Kept under its own uuid: a roast the cloud already has is recognised, not applied twice.
    expect(core.outbox[0].event_uuid).toBe(roast)
  })
})

describe('why an event waits', () => {
  const t = (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key)
  it.each([
    [undefined, ''],
    [{ kind: 'behind', headUuid: 'e1', headType: 'schedule.weighed_out' }, 'syncWaiting.behind {"type":"syncDetails.types.scheduleWeighedOut"}'],
    [{ kind: 'behind', headUuid: 'e1', headType: 'lot.update' }, 'syncWaiting.behind {"type":"syncAccount.kinds.lotUpdate"}'],
    [{ kind: 'behind', headUuid: 'e1', headType: 'lot.move' }, 'syncWaiting.behind {"type":"lot.move"}'],
    [{ kind: 'retrying', at: 1, failures: 3 }, 'syncWaiting.retrying'],
    [{ kind: 'retrying', at: 1, failures: 12 }, 'syncAccount.stuck {"n":12}'],
    [{ kind: 'token' }, 'syncAccount.tokenRevoked'],
    [{ kind: 'parent', parent: 'lots' }, 'syncWaiting.parent.lots'],
    [{ kind: 'parent', parent: 'nonsense' }, ''],
    [{ kind: 'offline' }, 'syncWaiting.offline'],
  ])('%j reads %s', (reason, text) => {
    expect(waitReasonText(reason, t)).toBe(text)
  })
})
