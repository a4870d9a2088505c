// A stored roast curve (samples and events) as the roast chart draws it: the curve arrays, one
// marker per event and one dot per event on the bean temperature nearest to it.
import { feedGapSeconds } from '../modules/feedGaps.js'
import { roastTimeText } from '../modules/roastTime.js'

const MARKER_COLOR_KEYS = {
  charge: 'charge',
  dryEnd: 'dryEnd',
  firstCrackStart: 'firstCrack',
  firstCrackEnd: 'firstCrack',
  secondCrackStart: 'firstCrack',
  drop: 'drop',
  coolingEnd: 'drop',
}

const orZero = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

/** The chart's arrays of a stored curve; a gap in the feed gets one point of no values, drawn as a gap. */
export function curveFromSamples(samples) {
  const curve = { timex: [], bt: [], et: [], ror: [], gas: [], fan: [], drum: [], target: [] }
  const gap = feedGapSeconds(samples.map((sample) => orZero(sample.t)))
  let previous = null
  for (const sample of samples) {
    const t = orZero(sample.t)
    if (previous !== null && t - previous > gap) {
      curve.timex.push((previous + t) / 2)
      for (const key of ['bt', 'et', 'ror', 'gas', 'fan', 'drum']) curve[key].push(NaN)
      curve.target.push(0)
    }
    previous = t
    curve.timex.push(t)
    curve.bt.push(typeof sample.bt === 'number' ? sample.bt : NaN)
    curve.et.push(orZero(sample.et))
    curve.ror.push(orZero(sample.ror))
    curve.gas.push(orZero(sample.gas))
    curve.fan.push(orZero(sample.fan))
    curve.drum.push(orZero(sample.drum))
    curve.target.push(0)
  }
  return curve
}

function nearestIndex(timex, at) {
  let best = 0
  for (let i = 1; i < timex.length; i++) {
    if (Math.abs(timex[i] - at) < Math.abs(timex[best] - at)) best = i
  }
  return best
}

// Whether a moment falls where the curve has no reading: beside a point without one (a gap in the
// feed is such a point), unless it is a reading's own moment.
function unmeasuredAt(curve, at) {
  const { timex, bt } = curve
  let before = -1
  while (before + 1 < timex.length && timex[before + 1] <= at) before += 1
  if (before >= 0 && timex[before] === at) return !Number.isFinite(bt[before])
  const after = before + 1
  return (before >= 0 && !Number.isFinite(bt[before])) || (after < timex.length && !Number.isFinite(bt[after]))
}

/**
 * events: [{ type, time_seconds }]; shortLabel(type): the marker's short text; colors: the chart
 * colour refs' values by key (charge, dryEnd, firstCrack, drop).
 */
export function eventMarks(curve, events, shortLabel, colors) {
  const markers = []
  const dots = []
  for (const event of events) {
    const at = event.time_seconds
    if (typeof at !== 'number' || !Number.isFinite(at)) continue
    const color = colors[MARKER_COLOR_KEYS[event.type] ?? 'charge']
    const label = shortLabel(String(event.type ?? ''))
    const time = roastTimeText(at)
    markers.push({ at, label: `${label} · ${time}`, color })
    // No dot for an event marked where nothing was measured: the reading at the edge of a gap is
    // not the bean temperature of that moment.
    if (curve.timex.length && !unmeasuredAt(curve, at)) {
      const bt = curve.bt[nearestIndex(curve.timex, at)]
      if (Number.isFinite(bt)) dots.push({ x: at, y: bt, color, label: `${label} ${time}` })
    }
  }
  return { markers, dots }
}
