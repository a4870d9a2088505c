// One roast from charge to drop, laid over the live sample buffer: the batch it belongs to, its
// events and manual machine settings, the roast time, and at the end the finished record, stored
// here and queued for the cloud. The page has one (see useRoastSession).
import { computed, readonly, ref, shallowRef } from 'vue'
import { PRE_ROLL_SECONDS } from '../live/liveSamples.js'
import { clockText, phaseDurations, roastCompletePayload, scheduleStartPayload } from './roastRecord.js'

const CLOCK_MS = 1000
const STAGES_IN_ORDER = ['charge', 'dryEnd', 'firstCrackStart', 'drop']

/**
 * live: { samples (ref of the buffer), latest (ref of its newest sample), clear(), trimBefore(t) }
 * store: { isShell(), instanceUuid() → Promise<text|null>, insertRoast(uuid, json), enqueue(type, json, uuid),
 *          drainSoon(), lotLocalUuid(cloudId), setLotStatus(lotLocalUuid, status), depleteLot(lotLocalUuid, grams) }
 * keeper: { hold(state), release(uuid) } — where the roast is kept while it runs, out of the page's
 *          reach (see keptRoast.js); told of every change of a charged roast, and when it is let go.
 */
export function createRoastSession({ live, store, newUuid, keeper = null, now = Date.now, logger = console }) {
  const uuid = ref(null)
  const status = ref('idle')
  const events = ref([])
  const setpoints = ref([])
  const context = shallowRef(null)
  const chargeDriverElapsed = ref(null)
  const startedAt = ref(null)
  const droppedAt = ref(null)
  const clock = ref(now())
  let clockTimer = null

  const newest = () => live.latest.value

  // The time since the charge, on the feed's clock when there is one: it runs on after the drop.
  const timeSinceCharge = computed(() => {
    if (startedAt.value === null) return null
    const sample = newest()
    if (sample && chargeDriverElapsed.value !== null) return Math.max(0, sample.elapsedSeconds - chargeDriverElapsed.value)
    return Math.max(0, (clock.value - startedAt.value) / 1000)
  })
  // The roast time: it ends at the drop, while the feed runs on as the batch cools and is weighed out.
  const currentSessionTime = computed(() => {
    const drop = status.value === 'completed' ? eventOf('drop') : null
    return drop ? drop.timeSeconds : timeSinceCharge.value
  })
  // The clock shows whole seconds while the roast time moves on at every tick: its text is made
  // again only when the second changes.
  const wholeSeconds = computed(() => {
    const seconds = currentSessionTime.value
    return typeof seconds === 'number' ? Math.floor(seconds) : null
  })
  const elapsedDisplay = computed(() => (status.value === 'idle' ? '00:00' : clockText(wholeSeconds.value)))
  const isDone = (type) => events.value.some((event) => event.type === type)
  const eventOf = (type) => events.value.find((event) => event.type === type)
  const pendingEvent = computed(() =>
    status.value === 'roasting' ? (STAGES_IN_ORDER.find((type) => !isDone(type)) ?? null) : null,
  )
  const phase = computed(() => {
    if (status.value === 'completed') return 'done'
    if (isDone('firstCrackStart')) return 'development'
    if (isDone('dryEnd')) return 'maillard'
    if (isDone('charge')) return 'drying'
    return 'preheat'
  })
  // The stages' times change only with the events, while the phases' durations move on with the
  // roast time at every tick: the durations take the times from here rather than searching the
  // events again at each tick.
  const stageTimes = computed(() => Object.fromEntries(STAGES_IN_ORDER.map((type) => [type, eventOf(type)?.timeSeconds ?? null])))
  const phaseTimes = computed(() => phaseDurations((type) => stageTimes.value[type], currentSessionTime.value ?? 0))

  function startClock() {
    stopClock()
    clock.value = now()
    clockTimer = setInterval(() => (clock.value = now()), CLOCK_MS)
  }
  function stopClock() {
    if (clockTimer !== null) clearInterval(clockTimer)
    clockTimer = null
  }

  const stamp = () => newest()?.timestampMs ?? now()

  // The roast whose finished record reached the local store, so that letting it go loses nothing.
  let storedUuid = null
  let finishedUuid = null

  /** What the keeper holds of a charged roast: everything but its samples, which it takes itself. */
  function keptState() {
    return {
      uuid: uuid.value,
      status: status.value,
      context: context.value,
      chargeDriverElapsed: chargeDriverElapsed.value,
      startedAt: startedAt.value,
      droppedAt: droppedAt.value,
      events: events.value,
      setpoints: setpoints.value,
    }
  }
  function handOver() {
    if (!keeper || uuid.value === null || status.value === 'idle') return
    Promise.resolve(keeper.hold(keptState())).catch((error) => logger.error('[useRoastSession] keeping the roast failed', error))
  }
  function letGo(roastUuid) {
    if (!keeper || roastUuid === null) return
    Promise.resolve(keeper.release(roastUuid)).catch((error) => logger.error('[useRoastSession] letting the kept roast go failed', error))
  }

  async function setLotStatus(value) {
    const lotId = context.value?.dryInventoryId
    if (lotId === null || lotId === undefined) return
    try {
      const lot = store.lotLocalUuid(lotId)
      if (lot) await store.setLotStatus(lot, value)
    } catch (error) {
      logger.warn('[useRoastSession] lot status update failed', error)
    }
  }

  async function queueScheduleStart(roastUuid, roastContext) {
    if (!store.isShell() || !roastUuid) return
    if (!roastContext || (roastContext.scheduleId == null && roastContext.scheduleLocalUuid == null)) return
    const instanceUuid = await store.instanceUuid().catch(() => null)
    if (!instanceUuid) return
    try {
      const payload = scheduleStartPayload({ context: roastContext, instanceUuid, uuid: roastUuid })
      await store.enqueue('schedule.start', JSON.stringify(payload), roastUuid)
      store.drainSoon()
    } catch (error) {
      logger.error('[useRoastSession] failed to enqueue schedule.start', error)
    }
  }

  function charge() {
    const sample = newest()
    uuid.value = newUuid()
    status.value = 'roasting'
    startedAt.value = now()
    droppedAt.value = null
    chargeDriverElapsed.value = sample ? sample.elapsedSeconds : null
    events.value = [{ type: 'charge', timeSeconds: 0, timestampMs: sample ? sample.timestampMs : now() }]
    setpoints.value = []
    startClock()
    void queueScheduleStart(uuid.value, context.value)
    void setLotStatus('roasting')
    if (sample) live.trimBefore(sample.elapsedSeconds - PRE_ROLL_SECONDS)
    handOver()
  }

  function recordEvent(type) {
    if (type === 'charge') return charge()
    // The beans cool after the drop: its end is marked while the finished roast waits to be weighed out.
    const open = status.value === 'roasting' || (type === 'coolingEnd' && status.value === 'completed')
    if (!open) {
      logger.warn(`[useRoastSession] ignoring ${type}: roast hasn't been charged yet`)
      return
    }
    if (isDone(type)) {
      logger.warn(`[useRoastSession] ${type} already recorded; ignoring`)
      return
    }
    // Without a feed the page's clock times the event (it ticks once a second, and stands after the drop).
    clock.value = now()
    events.value = [...events.value, { type, timeSeconds: timeSinceCharge.value ?? 0, timestampMs: stamp() }]
    if (type === 'drop') {
      status.value = 'completed'
      droppedAt.value = now()
      stopClock()
    }
    handOver()
  }

  function recordSetpoint({ gas, fan, drum }) {
    if (status.value !== 'roasting') return
    const t = Math.max(0, Math.round(currentSessionTime.value ?? 0))
    const list = setpoints.value
    const last = list[list.length - 1]
    if (last && last.gas === gas && last.fan === fan && last.drum === drum) return
    const next = { t, gas, fan, drum }
    setpoints.value = last && last.t === t ? [...list.slice(0, -1), next] : [...list, next]
    handOver()
  }

  function clear({ keepContext }) {
    // Only a charge marks the lot; a batch given up before it leaves the lot as it was.
    if (status.value !== 'idle') void setLotStatus(null)
    // A finished roast the local store refused stays kept, to be taken up and saved again; one
    // given up (cancelled or restarted) goes.
    const unsaved = status.value === 'completed' && storedUuid !== uuid.value && finishedUuid === uuid.value
    if (!unsaved) letGo(uuid.value)
    uuid.value = null
    status.value = 'idle'
    events.value = []
    setpoints.value = []
    chargeDriverElapsed.value = null
    startedAt.value = null
    droppedAt.value = null
    stopClock()
    if (!keepContext) context.value = null
    live.clear()
  }

  // A local schedule reserved its green coffee from the lot when it was planned; only a batch
  // that reserved nothing takes its coffee from the lot here, so it leaves the lot once.
  async function depleteGreen(roastContext) {
    const lotId = roastContext?.dryInventoryId
    const kg = roastContext?.targetGreenKg
    if (lotId === null || lotId === undefined || !(kg > 0) || roastContext.scheduleLocalUuid) return
    try {
      const lot = store.lotLocalUuid(lotId)
      if (lot) await store.depleteLot(lot, kg * 1000)
    } catch (error) {
      logger.warn('[useRoastSession] local green depletion failed', error)
    }
  }

  async function finishAndSync({ roastedWeightKg = null, notes = null } = {}) {
    if (status.value !== 'completed') {
      logger.warn('[useRoastSession] finishAndSync called before DROP — ignoring')
      return null
    }
    const roastUuid = uuid.value
    const roastContext = context.value
    const instanceUuid = await store.instanceUuid().catch(() => null)
    const payload = roastCompletePayload(
      {
        uuid: roastUuid,
        context: roastContext,
        events: events.value,
        setpoints: setpoints.value,
        samples: live.samples.value,
        chargeDriverElapsed: chargeDriverElapsed.value,
      },
      { instanceUuid: instanceUuid ?? null, roastedWeightKg, notes },
    )
    const text = JSON.stringify(payload)
    finishedUuid = roastUuid
    if (!store.isShell()) storedUuid = roastUuid
    if (store.isShell()) {
      try {
        await store.insertRoast(roastUuid, text)
        storedUuid = roastUuid
      } catch (error) {
        logger.error('[useRoastSession] failed to persist roast locally', error)
      }
      try {
        await store.enqueue('roast.complete', text, roastUuid)
        store.drainSoon()
      } catch (error) {
        logger.error('[useRoastSession] failed to enqueue roast.complete', error)
      }
      await depleteGreen(roastContext)
    }
    void setLotStatus(null)
    return roastUuid
  }

  function setContext(next) {
    context.value = next ?? null
    handOver()
  }

  /**
   * Takes up a roast another page (or this page before a reload) handed over: its state as it
   * stands, without the side effects of a charge (the schedule and the lot heard of it then).
   */
  function takeUp(state) {
    uuid.value = state.uuid ?? null
    status.value = state.status === 'completed' ? 'completed' : 'roasting'
    context.value = state.context ?? null
    chargeDriverElapsed.value = typeof state.chargeDriverElapsed === 'number' ? state.chargeDriverElapsed : null
    startedAt.value = typeof state.startedAt === 'number' ? state.startedAt : now()
    droppedAt.value = typeof state.droppedAt === 'number' ? state.droppedAt : null
    events.value = Array.isArray(state.events) ? state.events : []
    setpoints.value = Array.isArray(state.setpoints) ? state.setpoints : []
    if (status.value === 'roasting') startClock()
    else stopClock()
  }

  /** The roast was let go elsewhere (saved or given up on another page): this page follows. */
  function forget() {
    uuid.value = null
    status.value = 'idle'
    events.value = []
    setpoints.value = []
    chargeDriverElapsed.value = null
    startedAt.value = null
    droppedAt.value = null
    context.value = null
    stopClock()
    live.clear()
  }

  return {
    uuid: readonly(uuid),
    status: readonly(status),
    events: readonly(events),
    setpoints: readonly(setpoints),
    context: readonly(context),
    chargeDriverElapsed: readonly(chargeDriverElapsed),
    startedAt: readonly(startedAt),
    droppedAt: readonly(droppedAt),
    clock: readonly(clock),
    currentSessionTime,
    elapsedDisplay,
    pendingEvent,
    phase,
    phaseDurations: phaseTimes,
    startFor: setContext,
    takeUp,
    forget,
    recordEvent,
    recordSetpoint,
    reset: () => clear({ keepContext: false }),
    restart: () => clear({ keepContext: true }),
    finishAndSync,
    isDone,
    eventOf,
  }
}
