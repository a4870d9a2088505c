import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { roastCompletePayload, setpointAt } from '../../src/modules/roasting/roastRecord.js'
import { liveSample } from '../support/liveSample.js'

const sample = (elapsedSeconds, extra = {}) =>
  liveSample({
    timestampMs: 1_765_000_000_000 + elapsedSeconds * 1000,
    elapsedSeconds,
    btC: 180,
    etC: 220,
    rorCPerMin: 9,
    fanPct: 40,
    drumRpm: 55,
    state: 3,
    ...extra,
  })

let live
let createRoastSession
beforeEach(async () => {
  vi.resetModules()
  live = await import('../../src/modules/live/liveSamples.js')
  ;({ createRoastSession } = await import('../../src/modules/roasting/createRoastSession.js'))
})
afterEach(() => vi.useRealTimers())

function fakeStore({ shell = true, lots = {}, fail = {} } = {}) {
  const calls = []
  const step = (name) => async (...args) => {
    calls.push([name, ...args])
    if (fail[name]) throw new Error(`${name} failed`)
  }
  return {
    calls,
    isShell: () => shell,
    instanceUuid: async () => 'inst-1',
    insertRoast: step('insertRoast'),
    enqueue: step('enqueue'),
    drainSoon: () => calls.push(['drainSoon']),
    lotLocalUuid: (cloudId) => lots[cloudId] ?? null,
    setLotStatus: step('setLotStatus'),
    depleteLot: step('depleteLot'),
  }
}

function makeSession(store, logger = { warn: vi.fn(), error: vi.fn() }) {
  let n = 0
  const { samples, latest } = live.liveSampleState()
  const session = createRoastSession({
    live: { samples, latest, clear: live.clearLiveSamples, trimBefore: live.trimLiveSamplesBefore },
    store,
    newUuid: () => `roast-${++n}`,
    logger,
  })
  return { session, logger }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))
const enqueued = (store) => store.calls.filter(([name]) => name === 'enqueue').map(([, type, json, uuid]) => [type, JSON.parse(json), uuid])

describe('roast session', () => {
  it('charges on the newest sample, keeps one minute of pre-roll and times the roast by the feed', () => {
    const { session } = makeSession(fakeStore())
    for (let e = 0; e <= 100; e += 10) live.pushLiveSample(sample(e))
    session.recordEvent('charge')
    expect(session.chargeDriverElapsed.value).toBe(100)
    expect(live.liveSampleState().samples.value.map((s) => s.elapsedSeconds)).toEqual([40, 50, 60, 70, 80, 90, 100])
    live.pushLiveSample(sample(195.5))
    expect(session.currentSessionTime.value).toBe(95.5)
    expect(session.elapsedDisplay.value).toBe('01:35')
    expect(session.phase.value).toBe('drying')
    expect(session.pendingEvent.value).toBe('dryEnd')
  })

  it('refuses events out of order and twice, and a drop completes the roast', () => {
    const { session, logger } = makeSession(fakeStore())
    session.recordEvent('dryEnd')
    expect(logger.warn).toHaveBeenLastCalledWith("[useRoastSession] ignoring dryEnd: roast hasn't been charged yet")
    live.pushLiveSample(sample(10))
    session.recordEvent('charge')
    live.pushLiveSample(sample(130))
    session.recordEvent('dryEnd')
    session.recordEvent('dryEnd')
    expect(logger.warn).toHaveBeenLastCalledWith('[useRoastSession] dryEnd already recorded; ignoring')
    live.pushLiveSample(sample(250))
    session.recordEvent('drop')
    expect(session.events.value.map((e) => [e.type, e.timeSeconds])).toEqual([
      ['charge', 0],
      ['dryEnd', 120],
      ['drop', 240],
    ])
    expect(session.status.value).toBe('completed')
    expect(session.phaseDurations.value).toEqual({ drying: 120, maillard: 120, development: 0 })
  })

  it('records a setpoint only when a value changes and replaces one of the same second', () => {
    const { session } = makeSession(fakeStore())
    live.pushLiveSample(sample(0))
    session.recordEvent('charge')
    session.recordSetpoint({ gas: 50, fan: 30, drum: 55 })
    session.recordSetpoint({ gas: 60, fan: 30, drum: 55 })
    live.pushLiveSample(sample(90.4))
    session.recordSetpoint({ gas: 60, fan: 30, drum: 55 })
    session.recordSetpoint({ gas: 70, fan: 30, drum: 55 })
    expect(session.setpoints.value).toEqual([
      { t: 0, gas: 60, fan: 30, drum: 55 },
      { t: 90, gas: 70, fan: 30, drum: 55 },
    ])
  })

  it('queues the schedule start of a local schedule by its real uuid and marks the lot roasting', async () => {
    const store = fakeStore({ lots: { 77: 'lot-uuid' } })
    const { session } = makeSession(store)
    session.startFor({ scheduleId: null, scheduleLocalUuid: '5f0c-local', dryInventoryId: 77 })
    session.recordEvent('charge')
    await flush()
    expect(enqueued(store)).toEqual([
      [
        'schedule.start',
        {
          schedule_id: null,
          didadir_local_schedule_uuid: '5f0c-local',
          instance_uuid: 'inst-1',
          live_session_uuid: 'roast-1',
          didadir_event_uuid: 'roast-1',
        },
        'roast-1',
      ],
    ])
    expect(Object.keys(enqueued(store)[0][1])).toEqual(['schedule_id', 'didadir_local_schedule_uuid', 'instance_uuid', 'live_session_uuid', 'didadir_event_uuid'])
    expect(store.calls).toContainEqual(['setLotStatus', 'lot-uuid', 'roasting'])
  })

  it('finishing before the drop sends nothing and answers null', async () => {
    const store = fakeStore()
    const { session, logger } = makeSession(store)
    live.pushLiveSample(sample(0))
    session.recordEvent('charge')
    await flush()
    store.calls.length = 0
    expect(await session.finishAndSync({ roastedWeightKg: 1 })).toBeNull()
    expect(store.calls).toEqual([])
    expect(logger.warn).toHaveBeenCalledWith('[useRoastSession] finishAndSync called before DROP — ignoring')
  })

  async function roastFor(context, store) {
    const { session } = makeSession(store)
    session.startFor(context)
    live.pushLiveSample(sample(0))
    session.recordEvent('charge')
    live.pushLiveSample(sample(300))
    session.recordEvent('drop')
    await flush()
    store.calls.length = 0
    return session
  }

  it('stores the roast, queues the same text and depletes the lot of a cloud batch once', async () => {
    const store = fakeStore({ lots: { 77: 'lot-uuid' } })
    const session = await roastFor({ scheduleId: 812, dryInventoryId: 77, targetGreenKg: 12 }, store)
    expect(await session.finishAndSync({ roastedWeightKg: 10.2 })).toBe('roast-1')
    await flush()
    const [insert, enqueue] = store.calls
    expect(insert[0]).toBe('insertRoast')
    expect(enqueue).toEqual(['enqueue', 'roast.complete', insert[2], 'roast-1'])
    expect(JSON.parse(insert[2])).toMatchObject({ roast_schedule_id: 812, weight_loss_pct: 15, total_seconds: 300 })
    expect(store.calls.filter(([name]) => name === 'depleteLot')).toEqual([['depleteLot', 'lot-uuid', 12000]])
    expect(store.calls).toContainEqual(['setLotStatus', 'lot-uuid', null])
  })

  it('does not take the coffee of a local schedule from its lot again: planning reserved it', async () => {
    const store = fakeStore({ lots: { 77: 'lot-uuid' } })
    const session = await roastFor({ scheduleLocalUuid: 'u-1', dryInventoryId: 77, targetGreenKg: 12 }, store)
    await session.finishAndSync({ roastedWeightKg: 10 })
    expect(store.calls.some(([name]) => name === 'depleteLot')).toBe(false)
    expect(JSON.parse(store.calls[0][2]).didadir_local_schedule_uuid).toBe('u-1')
  })

  it('goes on after a failed local store, and a lot without cloud id changes nothing', async () => {
    const store = fakeStore({ fail: { insertRoast: true } })
    const logger = { warn: vi.fn(), error: vi.fn() }
    const { session } = makeSession(store, logger)
    session.startFor({ dryInventoryId: 'no-such-lot', targetGreenKg: 5 })
    live.pushLiveSample(sample(0))
    session.recordEvent('charge')
    session.recordEvent('drop')
    expect(await session.finishAndSync()).toBe('roast-1')
    expect(logger.error).toHaveBeenCalledWith('[useRoastSession] failed to persist roast locally', expect.any(Error))
    expect(enqueued(store).map(([type]) => type)).toEqual(['roast.complete'])
    expect(store.calls.some(([name]) => name === 'setLotStatus' || name === 'depleteLot')).toBe(false)
  })

  it('outside the application invokes nothing and still answers the uuid', async () => {
    const store = fakeStore({ shell: false })
    const session = await roastFor({ scheduleId: 3 }, store)
    expect(await session.finishAndSync()).toBe('roast-1')
    expect(store.calls.filter(([name]) => name !== 'setLotStatus')).toEqual([])
  })

  it('reset clears everything and the buffer; restart keeps the batch', () => {
    const { session } = makeSession(fakeStore())
    session.startFor({ beanName: 'Kenya' })
    live.pushLiveSample(sample(0))
    session.recordEvent('charge')
    session.restart()
    expect([session.status.value, session.events.value.length, session.context.value?.beanName]).toEqual(['idle', 0, 'Kenya'])
    expect(live.liveSampleState().samples.value).toHaveLength(0)
    session.reset()
    expect(session.context.value).toBeNull()
    expect(session.elapsedDisplay.value).toBe('00:00')
  })
})

describe('a batch given up before its charge', () => {
  it('leaves the lot alone and queues nothing; after a charge, giving up clears the lot again', async () => {
    const store = fakeStore({ lots: { 72: 'lot-72' } })
    const { session } = makeSession(store)
    session.startFor({ scheduleId: 3, dryInventoryId: 72 })
    session.reset()
    await flush()
    expect(store.calls).toEqual([])

    session.startFor({ scheduleId: 3, dryInventoryId: 72 })
    live.pushLiveSample(sample(0))
    session.recordEvent('charge')
    await flush()
    session.reset()
    await flush()
    expect(store.calls.filter(([name]) => name === 'setLotStatus')).toEqual([
      ['setLotStatus', 'lot-72', 'roasting'],
      ['setLotStatus', 'lot-72', null],
    ])
  })
})

describe('finished roast record', () => {
  const events = [
    { type: 'charge', timeSeconds: 0, timestampMs: Date.UTC(2026, 11, 14, 9, 0, 0, 250) },
    { type: 'firstCrackStart', timeSeconds: 480, timestampMs: 2 },
    { type: 'drop', timeSeconds: 600, timestampMs: Date.UTC(2026, 11, 14, 9, 10, 0, 250) },
  ]
  const base = { uuid: 'r-1', context: { targetGreenKg: 12 }, events, setpoints: [], samples: [], chargeDriverElapsed: 1000 }

  it('keeps its keys in order and derives the totals', () => {
    const payload = roastCompletePayload(base, { instanceUuid: 'inst', roastedWeightKg: 10.2, notes: 'fine' })
    expect(Object.keys(payload)).toEqual([
      'didadir_event_uuid', 'instance_uuid', 'live_session_uuid', 'roast_schedule_id', 'didadir_local_schedule_uuid',
      'dry_inventory_id', 'bean_id', 'roast_profile_id', 'operator_user_id', 'started_at', 'dropped_at',
      'total_seconds', 'dry_end_seconds', 'first_crack_start_seconds', 'first_crack_end_seconds', 'drop_seconds',
      'development_ratio', 'green_weight_kg', 'roasted_weight_kg', 'weight_loss_pct', 'samples', 'setpoints',
      'events', 'meta',
    ])
    expect(payload).toMatchObject({
      started_at: '2026-12-14T09:00:00.250Z',
      dropped_at: '2026-12-14T09:10:00.250Z',
      total_seconds: 600,
      drop_seconds: 600,
      dry_end_seconds: null,
      development_ratio: 0.2,
      weight_loss_pct: 15,
      meta: { notes: 'fine', bean_name: null },
    })
    expect(payload.events[1]).toEqual({ type: 'firstCrackStart', time_seconds: 480, timestamp_ms: 2 })
  })

  it.each([
    [12, null, null],
    [0, 5, null],
    [null, 5, null],
    [10, 8.55, 14.5],
  ])('green %s and roasted %s lose %s %%', (green, roasted, pct) => {
    expect(roastCompletePayload({ ...base, context: { targetGreenKg: green } }, { roastedWeightKg: roasted }).weight_loss_pct).toBe(pct)
  })

  it('fills missing machine values with the setpoint in force and drops samples before the pre-roll', () => {
    const setpoints = [
      { t: 90, gas: 55, fan: 35, drum: 50 },
      { t: 200, gas: 60, fan: 35, drum: 50 },
    ]
    const samples = [939, 940, 1050, 1095, 1300].map((e) => sample(e, { gasPct: null, fanPct: e === 1095 ? 44 : null }))
    const payload = roastCompletePayload({ ...base, setpoints, samples })
    expect(payload.samples.map(({ t, gas, fan, drum }) => [t, gas, fan, drum])).toEqual([
      [-60, 0, 0, 55],
      [50, 0, 0, 55],
      [95, 55, 44, 55],
      [300, 60, 35, 55],
    ])
    expect(setpointAt(setpoints, 89.9)).toBeNull()
  })

  it('holds the curve from the pre-roll to the drop only, in rising time', () => {
    // Readings go on while the batch is weighed out after the drop at 600 s.
    const samples = [930, 1000, 1300, 1200, 1600, 1601, 1700].map((e) => sample(e))
    const payload = roastCompletePayload({ ...base, samples })
    expect(payload.samples.map(({ t }) => t)).toEqual([0, 300, 600])
  })
})
