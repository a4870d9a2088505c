// Whether the live figures are current: a feed that stops sends nothing more, and its last figures
// must not go on reading as live. The figures count as stale once no sample has come for a few of
// the feed's read periods (never less than STALE_AFTER_MIN_MS). Page state, like the buffer.
//
// One timer waits for the moment the newest figures would turn stale; when it comes and a sample
// came meanwhile, it waits again for that sample's moment. A running feed so wakes the page about
// once per stale period, not several times a second.
import { readonly, ref } from 'vue'

const READ_PERIODS = 3
const STALE_AFTER_MIN_MS = 2000

const stale = ref(false)
let lastArrival = null
let period = 0
let timer = null

const clock = () => performance.now()
const staleAfter = () => Math.max(READ_PERIODS * period, STALE_AFTER_MIN_MS)

function check() {
  timer = null
  if (lastArrival === null) return
  const left = lastArrival + staleAfter() - clock()
  if (left < 0) stale.value = true
  else timer = setTimeout(check, left + 1)
}

function stopChecking() {
  if (timer !== null) clearTimeout(timer)
  timer = null
}

/** A sample came: the figures are current, and the time since the last one is the feed's period. */
export function noteSampleArrival() {
  const now = clock()
  if (lastArrival !== null && now > lastArrival) period = now - lastArrival
  lastArrival = now
  if (stale.value) stale.value = false
  timer ??= setTimeout(check, staleAfter() + 1)
}

/** The buffer was emptied: nothing is shown, so nothing is stale. */
export function forgetSampleArrivals() {
  lastArrival = null
  period = 0
  stopChecking()
  if (stale.value) stale.value = false
}

/** True while the newest figures are older than a few read periods of the feed. */
export const figuresStale = readonly(stale)
