// The page's one buffer of live roast samples and its one live connection state. Every feed (the
// hardware session, the USB-serial driver, the developer simulator) writes here, and every live
// screen reads from here. The buffer holds one feed at a time: each feed counts its elapsed time
// from its own start, so samples of an earlier feed would fold a stale curve into the roast. Once a
// roast is charged, though, a feed that starts again (a cable blip, a session connected anew) must
// not take the roast with it: its samples go on at times after the last one kept.
import { customRef, readonly, ref, shallowReadonly, shallowRef } from 'vue'
import { followNewestSample } from './fedMachine.js'
import { forgetSampleArrivals, noteSampleArrival } from './feedFreshness.js'
import { liveFrameQueue } from './frameQueue.js'

/** Two hours at one sample per second. */
export const LIVE_SAMPLE_CAPACITY = 7200

/**
 * While a roast is charged its samples are held past the capacity (a fast feed fills the capacity
 * in minutes, and the finished roast is built from this buffer); this ceiling, an hour at twenty
 * samples a second, still bounds a roast that is never dropped.
 */
export const LIVE_ROAST_SAMPLE_CEILING = 72000

/** How far before the charge a roast's curve starts, in seconds. */
export const PRE_ROLL_SECONDS = 60

// The samples live in a plain array and the page is told about changes by one trigger per
// mutation: a reactive proxy would turn every append and every front cut into thousands of
// tracked element moves. Appends are plain pushes (amortised constant time); the cut at capacity
// is a shift, which the script engines do by moving the array's start (a splice from the front
// copies the whole array down instead: a cost per tick that grows with the buffer).
const buffer = []
// The elapsed time from which the charged roast's samples are held, or null while none is.
let holdFrom = null
// While a roast is held: seconds added to the current feed's elapsed times so that they follow the
// roast's samples, and whether the next sample is the first of a feed that started again.
let feedShift = 0
let feedRestarted = false
let notify = () => {}
const samples = customRef((track, trigger) => {
  notify = trigger
  return {
    get() {
      track()
      return buffer
    },
    set() {
      throw new Error('the live sample buffer changes only through its module functions')
    },
  }
})

// The newest sample and whether there is one, kept beside the buffer and set after each change of
// it: the screens that show the newest figures read these, and so hear of a tick once, from one
// ref, instead of each deriving the newest sample from the buffer again (with every one of their
// computed values and watchers asked again at every tick). Whether there are samples changes only
// when the buffer empties or fills.
const newest = shallowRef(null)
const hasSamples = ref(false)

function showNewest() {
  const sample = buffer.length > 0 ? buffer[buffer.length - 1] : null
  newest.value = sample
  hasSamples.value = sample !== null
  followNewestSample(sample)
}

// Watchers of each appended sample (the detectors), called synchronously after the append.
const appendListeners = new Set()

/** Calls `handler(buffer)` after every append until the returned function is called. */
export function onLiveSample(handler) {
  appendListeners.add(handler)
  return () => appendListeners.delete(handler)
}

const connectionState = ref('connecting')
const connectionHost = ref(null)
const connectionMessage = ref(null)

/**
 * Appends one sample and keeps only the newest LIVE_SAMPLE_CAPACITY, except the samples of a
 * charged roast (see trimLiveSamplesBefore), which stay up to LIVE_ROAST_SAMPLE_CEILING. A sample
 * whose elapsed time is lower than the newest one's comes from a feed that started again: before a
 * charge it begins a clean buffer; during a roast it goes on after the roast's newest sample.
 */
export function pushLiveSample(sample) {
  appendSample(sample)
  noteSampleArrival()
  showNewest()
  notify()
  for (const listener of appendListeners) listener(buffer)
}

function appendSample(sample) {
  const newest = buffer[buffer.length - 1]
  if (holdFrom !== null && newest) {
    if (feedRestarted || sample.elapsedSeconds + feedShift < newest.elapsedSeconds) {
      feedShift = continuationShift(newest, sample)
    }
    feedRestarted = false
    if (feedShift !== 0) sample = { ...sample, elapsedSeconds: sample.elapsedSeconds + feedShift }
  } else if (newest && sample.elapsedSeconds < newest.elapsedSeconds) {
    buffer.length = 0
    holdFrom = null
  }
  buffer.push(sample)
  while (buffer.length > LIVE_SAMPLE_CAPACITY && !isHeld(buffer[0])) buffer.shift()
  while (buffer.length > LIVE_ROAST_SAMPLE_CEILING) buffer.shift()
}

const NaNForNull = (value) => (value === null || value === undefined ? NaN : value)

/** A sample of the feed as the core keeps it: its figures in a fixed order. */
export function sampleOfKeptEntry(entry) {
  const [timestampMs, elapsedSeconds, btC, etC, rorCPerMin, gasPct, fanPct, drumRpm, inletC, stackC, damperPct, state] = entry
  return {
    timestampMs,
    elapsedSeconds,
    btC: NaNForNull(btC),
    etC: NaNForNull(etC),
    rorCPerMin: rorCPerMin ?? NaN,
    gasPct,
    fanPct,
    drumRpm,
    inletC,
    stackC,
    damperPct,
    state,
  }
}

/**
 * Builds the buffer again from the feed the core kept for a roast: the samples before its charge,
 * then the charge's hold, then the rest, feed starts included, exactly as the page that charged it
 * took them. Samples this page took meanwhile that the core's answer did not yet hold follow. The
 * detectors hear nothing of it: these samples were judged when they came.
 */
export function takeUpLiveSamples(entries, chargeIndex, chargeElapsed) {
  liveFrameQueue.flush()
  const arrived = buffer.slice()
  clearLiveSamples()
  const charged = typeof chargeElapsed === 'number'
  entries.forEach((entry, index) => {
    if (charged && index === chargeIndex) holdFrom = chargeElapsed - PRE_ROLL_SECONDS
    if (entry === 'feed') {
      // As startLiveFeed: a roast held goes on through a new feed; before it, the buffer starts clean.
      if (holdFrom !== null && buffer.length > 0) feedRestarted = true
      else buffer.length = 0
    } else if (Array.isArray(entry)) appendSample(sampleOfKeptEntry(entry))
  })
  if (charged && chargeIndex >= entries.length) holdFrom = chargeElapsed - PRE_ROLL_SECONDS
  const lastKept = buffer.length > 0 ? buffer[buffer.length - 1].timestampMs : -Infinity
  for (const sample of arrived) if (sample.timestampMs > lastKept) appendSample(sample)
  showNewest()
  notify()
}

// The shift that puts the first sample of a new feed after the roast's newest one: as far after it
// as the wall clock moved between the two (at least as far as the new feed has run, and never at
// the same time), so the roast time runs on through the gap.
const SMALLEST_STEP_SECONDS = 0.001
function continuationShift(newest, sample) {
  const wallGap = (sample.timestampMs - newest.timestampMs) / 1000
  const ownRun = sample.elapsedSeconds
  const gap = Math.max(Number.isFinite(wallGap) ? wallGap : 0, Number.isFinite(ownRun) ? ownRun : 0, SMALLEST_STEP_SECONDS)
  return newest.elapsedSeconds + gap - sample.elapsedSeconds
}

/**
 * A feed (a hardware session, a USB connection, the simulator) starts: its samples start afresh,
 * or, while a charged roast is held, go on after the roast's samples.
 */
export function startLiveFeed() {
  if (holdFrom !== null && buffer.length > 0) {
    liveFrameQueue.flush()
    feedRestarted = true
    return
  }
  clearLiveSamples()
}

// Clearing and trimming come after the samples the core sent before them, even those still
// waiting for the next frame.
export function clearLiveSamples() {
  liveFrameQueue.flush()
  holdFrom = null
  feedShift = 0
  feedRestarted = false
  forgetSampleArrivals()
  if (buffer.length === 0) return
  buffer.length = 0
  showNewest()
  notify()
}

const isHeld = (sample) => holdFrom !== null && sample.elapsedSeconds >= holdFrom

/**
 * Drops every sample before the first one at or after `t` seconds (none qualifying drops nothing)
 * and holds the samples from `t` on until the buffer is cleared: the charge calls it, and the
 * capacity never cuts into the roast it starts.
 */
export function trimLiveSamplesBefore(t) {
  liveFrameQueue.flush()
  holdFrom = t
  if (buffer.length === 0) return
  const first = buffer.findIndex((sample) => sample.elapsedSeconds >= t)
  if (first <= 0) return
  buffer.splice(0, first)
  notify()
}

export function setLiveConnection(state, host = null, message = null) {
  connectionState.value = state
  connectionHost.value = host
  connectionMessage.value = message
}

/**
 * The buffer as an observable (read only), its newest sample (null while empty, the sample itself
 * rather than a read-only view of it), whether it holds any, and the connection state.
 */
export function liveSampleState() {
  return {
    samples,
    latest: shallowReadonly(newest),
    hasSamples: readonly(hasSamples),
    connectionState: readonly(connectionState),
    connectionHost: readonly(connectionHost),
    connectionMessage: readonly(connectionMessage),
  }
}
