import { describe, expect, it, vi } from 'vitest'
import { computed, effectScope, nextTick, ref } from 'vue'
import { createSchedule } from '../../src/modules/schedule/createSchedule.js'
import { createScheduleActions } from '../../src/modules/schedule/scheduleActions.js'
import { mapCloudScheduleRow, mapLocalScheduleRow } from '../../src/modules/schedule/scheduleRows.js'

const quiet = { warn: () => {}, error: () => {} }

function localRow(fields = {}) {
  return {
    local_uuid: '6f1c2f4e-0000-4000-8000-000000000001',
    local_num: -1001,
    id: null,
    dry_inventory_id: -7,
    bean_name_snapshot: 'Finca Lerida',
    green_weight_kg: 8,
    scheduled_date: '2026-12-14',
    scheduled_time: null,
    roast_status: 'planned',
    weight_state: 'pending',
    actual_green_kg: null,
    actual_roasted_kg: null,
    roaster_name_snapshot: 'S15',
    operator_name_snapshot: null,
    roast_profile_name_snapshot: null,
    batch_number: '261214-01',
    ...fields,
  }
}

const cloudRow = (fields = {}) => ({ id: 812, green: 'Kenya AA', weight: '12.0 kg', date: '2026-12-14', time: '09:00', status: 'planned', ...fields })

describe('schedule rows', () => {
  it('maps a local row and keeps its uuid for the live roast', () => {
    expect(mapLocalScheduleRow(localRow())).toEqual({
      num: -1001,
      localUuid: '6f1c2f4e-0000-4000-8000-000000000001',
      green: 'Finca Lerida',
      weight: '8.0 kg',
      date: '2026-12-14',
      time: '—',
      status: 'planned',
      weightState: 'pending',
      dry_inventory_id: -7,
      machine: 'S15',
      batchNumber: '261214-01',
    })
    expect(mapLocalScheduleRow(localRow({ bean_name_snapshot: null })).green).toBe('—')
  })

  it.each([
    ['completed', 'done'], ['roasted', 'roasted'], ['active', 'active'], ['cancelled', 'cancelled'], ['weird', 'planned'],
  ])('local roast status %s shows as %s', (stored, shown) => {
    expect(mapLocalScheduleRow(localRow({ roast_status: stored })).status).toBe(shown)
  })

  it.each([['completed', 'planned'], ['done', 'done'], [undefined, 'planned'], ['roasted', 'roasted']])(
    'cloud status %s shows as %s',
    (stored, shown) => {
      expect(mapCloudScheduleRow(cloudRow({ status: stored })).status).toBe(shown)
    },
  )
})

describe('absurd cloud schedule figures', () => {
  it.each([
    ['12.0 kg', '12.0 kg'],
    [12.5, '12.5 kg'],
    [1e308, '—'],
    [-1e308, '—'],
  ])('a planned weight of %j reads %j', (weight, shown) => {
    expect(mapCloudScheduleRow(cloudRow({ weight })).weight).toBe(shown)
  })

  it('leaves out an actual weight no batch can have', () => {
    const row = mapCloudScheduleRow(cloudRow({ actual_green_kg: 1e308, actual_roasted_kg: 10.2 }))
    expect('actualGreenKg' in row).toBe(false)
    expect(row.actualRoastedKg).toBe(10.2)
  })
})

function setup({ mode = 'connected', host = 'roastery.test', cache = null, answer, local = [localRow()], rowHeldByRoast } = {}) {
  const values = { 'schedule.cache.v1': cache }
  const settings = { get: (k) => values[k] ?? null, set: vi.fn(async (k, v) => void (values[k] = v)) }
  const modeRef = ref(mode)
  const connection = {
    mode: modeRef,
    host: ref(host),
    isConnected: computed(() => modeRef.value === 'connected'),
    signOut: vi.fn(async () => void (modeRef.value = 'auth')),
  }
  const request = vi.fn(async () => answer ?? { ok: true, data: { data: [cloudRow()] } })
  const native = { isDesktopShell: () => true, listUnsynced: vi.fn(async () => local) }
  const state = createSchedule({ settings, connection, request, native, rowHeldByRoast, now: () => 5000, logger: quiet })
  const scope = effectScope()
  const api = scope.run(() => state.use())
  return { api, state, values, connection, request, native, modeRef, scope }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('schedule state', () => {
  it('lists local rows first, then the fetched cloud rows, and caches them with the host', async () => {
    const { api, values, request } = setup()
    await flush()
    expect(request).toHaveBeenCalledWith('/api/bridge/schedule/today', { method: 'GET' })
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1001, 812])
    expect(JSON.parse(values['schedule.cache.v1'])).toMatchObject({ host: 'roastery.test', fetched_at: 5000, rows: [{ num: 812 }] })
    expect(api.isShowingCache.value).toBe(false)
  })

  it.each([
    ['waiting', 'planned', 'active', 'active'],
    ['told roasted', 'roasted', 'active', 'active'],
    ['dropped', 'planned', 'roasted', 'roasted'],
    ['finished elsewhere', 'done', 'active', 'done'],
  ])('a fetch that says a batch a roast holds is %s shows the roast’s mark', async (_, cloudStatus, held, shown) => {
    const answer = { ok: true, data: { data: [cloudRow({ id: 812, status: cloudStatus }), cloudRow({ id: 813 })] } }
    const { api } = setup({ answer, rowHeldByRoast: () => ({ num: 812, status: held }) })
    await flush()
    expect(api.schedule.value.map((r) => [r.num, r.status])).toEqual([[-1001, 'planned'], [812, shown], [813, 'planned']])
  })

  it('leaves out cloud rows that are no records and lists the others', async () => {
    const { api } = setup({ answer: { ok: true, data: { data: [null, cloudRow({ id: 812 }), 7, [], cloudRow({ id: 813 })] } } })
    await flush()
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1001, 812, 813])
  })

  it.each([
    ['the same host', 'roastery.test', [-1001, 77]],
    ['another host', 'other.test', [-1001]],
    ['no host', '', [-1001]],
  ])('offline with a cache of %s', async (_, host, nums) => {
    const cache = JSON.stringify({ host: 'roastery.test', fetched_at: 1000, rows: [mapCloudScheduleRow(cloudRow({ id: 77 }))] })
    const { api, request } = setup({ mode: 'offline', host, cache })
    await flush()
    expect(request).not.toHaveBeenCalled()
    expect(api.schedule.value.map((r) => r.num)).toEqual(nums)
    expect(api.isShowingCache.value).toBe(true)
  })

  it.each([['not json'], ['{"rows":[]}'], ['{"host":"h","rows":{}}']])('a broken cache %s counts as none', async (cache) => {
    const { api } = setup({ mode: 'offline', host: 'h', cache, local: [] })
    await flush()
    expect(api.schedule.value).toEqual([])
    expect(api.lastFetchedAt.value).toBeNull()
  })

  it('keeps the rows on a rejected token as on any failed fetch, and leaves the sign-out to the user', async () => {
    const cache = JSON.stringify({ host: 'roastery.test', fetched_at: 1000, rows: [mapCloudScheduleRow(cloudRow({ id: 77 }))] })
    const { api, connection } = setup({ cache, answer: { ok: false, error: { code: 'invalid_token' } } })
    await flush()
    expect(api.error.value).toBe('invalid_token')
    expect(connection.signOut).not.toHaveBeenCalled()
    await nextTick()
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1001, 77])
  })

  it('patches the cloud row before a local row of the same number, until the next refresh', async () => {
    const { api } = setup({ local: [localRow({ local_num: 812 })] })
    await flush()
    api.updateRowLocally(812, { status: 'cancelled' })
    expect(api.schedule.value.map((r) => [r.localUuid ? 'local' : 'cloud', r.status])).toEqual([['local', 'planned'], ['cloud', 'cancelled']])
    await api.refresh()
    expect(api.schedule.value[1].status).toBe('planned')
  })

  it('two screens entering together share one fetch', async () => {
    const { state, scope, request } = setup()
    scope.run(() => state.use())
    await flush()
    expect(request).toHaveBeenCalledOnce()
  })

  it('a late answer never replaces a newer one, nor clears a newer failure', async () => {
    const { api, request } = setup()
    await flush()
    const answers = []
    request.mockImplementation(() => new Promise((resolve) => answers.push(resolve)))
    const older = api.refresh()
    const newer = api.refresh()
    answers[1]({ ok: true, data: { data: [cloudRow({ id: 900 })] } })
    await newer
    answers[0]({ ok: true, data: { data: [cloudRow({ id: 800 })] } })
    await older
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1001, 900])
    expect(api.isLoading.value).toBe(false)

    const failing = api.refresh()
    const stale = api.refresh()
    answers[3]({ ok: false, error: { code: 'server_error' } })
    await stale
    answers[2]({ ok: true, data: { data: [cloudRow({ id: 700 })] } })
    await failing
    expect(api.error.value).toBe('server_error')
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1001, 900])
  })

  it('a failed read of the local rows keeps the rows last read and is said, until a read works again', async () => {
    const { state, native, api } = setup({ mode: 'offline' })
    await flush()
    expect(api.localReadFailed.value).toBe(false)
    native.listUnsynced.mockRejectedValueOnce('the connection to the application closed')
    await state.refreshLocalSchedules()
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1001])
    expect(api.localReadFailed.value).toBe(true)

    native.listUnsynced.mockResolvedValueOnce([localRow({ local_num: -1002 })])
    await state.refreshLocalSchedules()
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1002])
    expect(api.localReadFailed.value).toBe(false)
  })

  it('a first read of the local rows that fails shows no rows and says the read failed', async () => {
    const { api } = setup({ mode: 'offline', local: Promise.reject('no such table: schedules') })
    await flush()
    expect(api.schedule.value).toEqual([])
    expect(api.localReadFailed.value).toBe(true)
  })
})

function actionsSetup({ connected = true, answer = { ok: true, data: {} } } = {}) {
  const rows = new Map([[-1003, { num: -1003, status: 'planned', weightState: 'pending' }], [812, { num: 812, status: 'planned', weightState: 'pending' }]])
  const schedule = {
    rowByNum: (num) => rows.get(num) ?? null,
    updateRowLocally: (num, patch) => rows.set(num, { ...rows.get(num), ...patch }),
  }
  const request = vi.fn(async () => answer)
  const native = {
    markScheduleWeighed: vi.fn(async () => ({ didadir_event_uuid: 'e' })),
    cancelReleaseSchedule: vi.fn(async () => ({ didadir_event_uuid: 'e' })),
    markSchedulePlanned: vi.fn(async () => null),
    weighInRoastedSchedule: vi.fn(async () => ({ didadir_event_uuid: 'e' })),
  }
  const drainOutbox = vi.fn(async () => {})
  const refreshInventory = vi.fn(async () => {})
  const actions = createScheduleActions({ schedule, isConnected: () => connected, request, native, drainOutbox, refreshInventory, logger: quiet })
  return { rows, actions, request, native, drainOutbox, refreshInventory }
}

describe('schedule actions', () => {
  it('a local row goes through the native command even while connected, then drains', async () => {
    const { actions, rows, request, native, drainOutbox } = actionsSetup()
    expect(await actions.weighed(rows.get(-1003), 8.1)).toEqual({ ok: true, queued: true })
    expect(native.markScheduleWeighed).toHaveBeenCalledWith(-1003, 8.1)
    expect(request).not.toHaveBeenCalled()
    await flush()
    expect(drainOutbox).toHaveBeenCalledOnce()
    expect(rows.get(-1003)).toMatchObject({ weightState: 'weighed_out', actualGreenKg: 8.1 })
  })

  it('a cloud row posts while connected and queues through the native command while offline', async () => {
    const online = actionsSetup()
    await online.actions.weighed(online.rows.get(812), 12)
    expect(online.request).toHaveBeenCalledWith('/api/bridge/schedules/812/mark-weighed', { method: 'POST', body: '{"actual_green_kg":12}' })
    expect(online.native.markScheduleWeighed).not.toHaveBeenCalled()
    const offline = actionsSetup({ connected: false })
    await offline.actions.weighed(offline.rows.get(812), 12)
    expect(offline.native.markScheduleWeighed).toHaveBeenCalledWith(812, 12)
  })

  it('falls back to the queue when the cloud is unreachable', async () => {
    const { actions, rows, native } = actionsSetup({ answer: { ok: false, error: { code: 'network_error', message: 'down' } } })
    expect(await actions.cancelRelease(rows.get(812))).toEqual({ ok: true, queued: true })
    expect(native.cancelReleaseSchedule).toHaveBeenCalledWith(812)
    expect(rows.get(812).status).toBe('cancelled')
  })

  it.each([
    ['weighed', (a, row) => a.weighed(row, 9), { weightState: 'pending' }],
    ['weighInRoasted', (a, row) => a.weighInRoasted(row, 7), { status: 'planned' }],
    ['cancelRelease', (a, row) => a.cancelRelease(row), { status: 'planned' }],
    ['adjust', (a, row) => a.adjust(row, { scheduled_date: '2026-12-20', scheduled_time: '', roast_notes: '' }), { date: undefined }],
  ])('a refused %s leaves the row as it was and answers the error', async (_, act, unchanged) => {
    const { actions, rows, native, refreshInventory } = actionsSetup({ answer: { ok: false, error: { code: 'server_error', message: 'HTTP 500' } } })
    const before = { ...rows.get(812) }
    expect(await act(actions, rows.get(812))).toEqual({ ok: false, error: 'HTTP 500' })
    expect(rows.get(812)).toMatchObject(unchanged)
    expect(Object.entries(rows.get(812)).filter(([, v]) => v !== undefined)).toEqual(Object.entries(before))
    expect(native.markScheduleWeighed).not.toHaveBeenCalled()
    expect(native.cancelReleaseSchedule).not.toHaveBeenCalled()
    expect(refreshInventory).not.toHaveBeenCalled()
  })

  it('a failed local command takes the change back too', async () => {
    const { actions, rows, native } = actionsSetup()
    native.markSchedulePlanned.mockRejectedValueOnce('reverting local schedule to planned')
    rows.set(-1003, { ...rows.get(-1003), status: 'active' })
    expect(await actions.resetToQueue(rows.get(-1003))).toEqual({ ok: false, error: 'reverting local schedule to planned' })
    expect(rows.get(-1003).status).toBe('active')
  })

  it('an adjustment offline is refused rather than shown and lost', async () => {
    const { actions, rows, request } = actionsSetup({ connected: false })
    expect(await actions.adjust(rows.get(812), { scheduled_date: '2026-12-20' })).toEqual({ ok: false, error: 'no_connection' })
    expect(request).not.toHaveBeenCalled()
    expect(rows.get(812).date).toBeUndefined()
  })
})

describe('schedule state outlives the screen that first used it', () => {
  // The screen that first used the schedule is gone (its effect scope stopped), as after the
  // switch through the connect screen; the module's own watchers must still follow the connection.
  function afterScreenLeft(options) {
    const parts = setup(options)
    parts.scope.stop()
    return parts
  }

  it('fetches when the connection comes up after the first screen went away', async () => {
    const { request, modeRef, connection } = afterScreenLeft({ mode: 'offline' })
    await flush()
    expect(request).not.toHaveBeenCalled()
    connection.host.value = 'roastery.test'
    modeRef.value = 'connected'
    await flush()
    expect(request).toHaveBeenCalledOnce()
  })

  it('sign-out clears the cloud rows and the cache even with no screen open, and another account never sees them', async () => {
    const { state, values, modeRef, connection, request } = afterScreenLeft()
    await flush()
    expect(state.schedule.value.map((r) => r.num)).toEqual([-1001, 812])
    modeRef.value = 'auth'
    connection.host.value = ''
    await flush()
    expect(values['schedule.cache.v1']).toBe('')
    expect(state.schedule.value.map((r) => r.num)).toEqual([-1001])
    // Another account whose fetch fails shows none of the first account's rows.
    request.mockResolvedValue({ ok: false, error: { code: 'server_error' } })
    connection.host.value = 'other.test'
    modeRef.value = 'connected'
    await flush()
    expect(state.schedule.value.map((r) => r.num)).toEqual([-1001])
  })

  it('rows of another host are never shown while connected, even before they are cleared', async () => {
    const cache = JSON.stringify({ host: 'first.test', fetched_at: 1000, rows: [mapCloudScheduleRow(cloudRow({ id: 77 }))] })
    const { api } = setup({ cache, host: 'second.test', answer: { ok: false, error: { code: 'network_error' } } })
    await flush()
    expect(api.schedule.value.map((r) => r.num)).toEqual([-1001])
  })

  it('folds announcements that arrive during a fetch into one more fetch', async () => {
    let announce = null
    const values = {}
    const modeRef = ref('connected')
    const connection = { mode: modeRef, host: ref('roastery.test'), isConnected: computed(() => modeRef.value === 'connected'), signOut: vi.fn() }
    let release = null
    const request = vi.fn(() => new Promise((resolve) => (release = () => resolve({ ok: true, data: { data: [] } }))))
    const state = createSchedule({
      settings: { get: (k) => values[k] ?? null, set: async (k, v) => void (values[k] = v) },
      connection,
      request,
      native: { isDesktopShell: () => false, listUnsynced: async () => [] },
      subscribeChanges: (handler) => void (announce = handler),
      logger: quiet,
    })
    effectScope().run(() => state.use())
    await flush()
    for (let i = 0; i < 10; i++) announce()
    release()
    await flush()
    release()
    await flush()
    expect(request).toHaveBeenCalledTimes(2)
  })

  it('a realtime reconnect catches up with one fetch', async () => {
    let reconnect = null
    const { request } = setup()
    const values = {}
    const modeRef = ref('connected')
    const state = createSchedule({
      settings: { get: (k) => values[k] ?? null, set: async (k, v) => void (values[k] = v) },
      connection: { mode: modeRef, host: ref('h.test'), isConnected: computed(() => true), signOut: vi.fn() },
      request,
      native: { isDesktopShell: () => false, listUnsynced: async () => [] },
      subscribeReconnect: (handler) => void (reconnect = handler),
      logger: quiet,
    })
    state.start()
    await flush()
    request.mockClear()
    reconnect()
    await flush()
    expect(request).toHaveBeenCalledOnce()
  })
})
