// What a roast kept through a fault must still hold once it is stored: the browser and window
// tests of a reload, a killed program and a killed web process check it alike.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'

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

/**
 * The roast the core keeps in the database of the program whose HOME is `home`, read by the
 * sqlite3 shell: its state as the page last handed it over (null when none), and the timestamps
 * of its samples in the order they were written.
 */
export function keptOnDisk(home) {
  const database = join(home, 'data', 'io.Quillmor.Ruzazoz', 'didadir.sqlite')
  const read = (sql) => execFileSync('sqlite3', ['-readonly', database, sql], { encoding: 'utf8' }).trim()
  const state = JSON.parse(read('SELECT state FROM live_roast_state') || 'null')
  const batches = read('SELECT entries FROM live_roast_samples ORDER BY seq').split('\n').filter(Boolean)
  const stamps = batches.flatMap((batch) => JSON.parse(batch)).filter(Array.isArray).map((entry) => entry[0])
  return { state, stamps }
}

/** The readings `heard` (timestamps) from the kept roast's charge on that are not on disk. */
export function heardNotKept({ state, stamps }, heard) {
  const chargedAt = state.state.events.find((event) => event.type === 'charge').timestampMs
  return heard.filter((stamp) => stamp >= chargedAt && !stamps.includes(stamp))
}
