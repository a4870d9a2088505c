// A feed that stops and starts again leaves a stretch of the roast nobody measured. The charts draw
// it as a gap, not as a straight line across it, and no figure is read off its edge (the lowest
// reading before a gap is where the feed stopped, not where the beans turned).
import { typicalSampleInterval } from '../chart/rateOfRise.js'

// Shorter pauses are the jitter of a slow or busy feed.
export const FEED_GAP_MIN_SECONDS = 10
// A step this many times the curve's usual spacing is a gap, however slow the feed.
const GAP_TIMES_USUAL = 5

/** The step in seconds above which two neighbouring points of a curve with these times lie across a gap. */
export function feedGapSeconds(timex) {
  return Math.max(FEED_GAP_MIN_SECONDS, GAP_TIMES_USUAL * typicalSampleInterval(timex))
}

// The live curve is laid out again about once a second from a buffer of hours: its usual spacing
// is read from this many steps spread over it, not from every step.
const SPACING_PROBES = 63

/** feedGapSeconds of a live buffer's samples (their elapsedSeconds), read from a few of its steps. */
export function liveFeedGapSeconds(samples) {
  const n = samples.length
  if (n < 3) return Infinity
  const probes = Math.min(SPACING_PROBES, n - 1)
  // A typed array sorts its numbers by value on its own, without a comparison called per pair.
  const steps = new Float64Array(probes)
  let count = 0
  for (let k = 0; k < probes; k++) {
    const i = 1 + Math.floor((k * (n - 1)) / probes)
    const step = samples[i].elapsedSeconds - samples[i - 1].elapsedSeconds
    if (step > 0) steps[count++] = step
  }
  const positive = steps.subarray(0, count).sort()
  const usual = count > 0 ? positive[count >> 1] : 1
  return Math.max(FEED_GAP_MIN_SECONDS, GAP_TIMES_USUAL * usual)
}

/** Whether the point at index i of `timex` borders a gap, before or after it. */
export function bordersGap(timex, i, gap) {
  return (i > 0 && timex[i] - timex[i - 1] > gap) || (i + 1 < timex.length && timex[i + 1] - timex[i] > gap)
}
