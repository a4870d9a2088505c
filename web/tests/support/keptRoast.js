// What a roast kept through a fault must still hold once it is stored: the browser and window
// tests of a reload, a killed program and a killed web process check it alike.
import assert from 'node:assert/strict'

// The stored roast holds every tick the page saw from the pre-roll to the drop (`seen`: ticks of
// the feed the roast was charged on), its marks in the order and the rising times they were made,
// and its samples in rising time.
export function assertKept(payload, seen, marks) {
  const charge = payload.events.find((event) => event.type === 'charge')
  const atCharge = seen.find((tick) => tick.ms === charge.timestamp_ms)
  assert.ok(atCharge, `the charge (at ${charge.timestamp_ms} ms) was marked on one of the ${seen.length} samples the page saw`)
  const times = payload.samples.map((sample) => sample.t)
  for (let i = 1; i < times.length; i += 1) assert.ok(times[i] > times[i - 1], `sample ${i} at ${times[i]} s after ${times[i - 1]} s`)
  const stored = new Set(times.map((t) => t.toFixed(6)))
  const expected = seen
    .map((tick) => tick.e - atCharge.e)
    .filter((t) => t >= -60 && t <= payload.drop_seconds)
  const missing = expected.filter((t) => !stored.has(t.toFixed(6)))
  assert.deepEqual(missing, [], `${missing.length} of ${expected.length} samples the page saw are missing`)
  assert.deepEqual(payload.events.map((event) => event.type), marks)
  const eventTimes = payload.events.map((event) => event.time_seconds)
  for (let i = 1; i < eventTimes.length; i += 1) assert.ok(eventTimes[i] > eventTimes[i - 1], `marks in rising time: ${eventTimes}`)
}
