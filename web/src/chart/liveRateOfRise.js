// The live chart's rate of rise, refreshed from a curve that mostly only grows: the same values as
// computeChartRor on the whole curve, computed again only from where the new curve differs from
// the last one. Each step of the computation looks back only (the spike filter one point ahead,
// the slopes and the trailing average behind), so everything before the first changed point stays
// as it was; a different sampling step (and so a different slope span) or other settings start
// afresh. The centred smoothing of finished roasts looks ahead and is left to computeChartRor.
import {
  clampRor,
  computeChartRor,
  medianFilter3Into,
  rollingSlopesInto,
  slopeRestartAtOrBefore,
  weightedMovingAverageInto,
} from './rateOfRise.js'

const sameValue = (a, b) => a === b || (a !== a && b !== b)

/** A binary heap of numbers in a growable typed array; `before(a, b)`: a comes out first. */
class NumberHeap {
  #items = new Float64Array(64)
  size = 0

  constructor(before) {
    this.before = before
  }

  top() {
    return this.#items[0]
  }

  push(value) {
    if (this.size === this.#items.length) {
      const grown = new Float64Array(this.#items.length * 2)
      grown.set(this.#items)
      this.#items = grown
    }
    const items = this.#items
    let i = this.size++
    while (i > 0) {
      const parent = (i - 1) >> 1
      if (!this.before(value, items[parent])) break
      items[i] = items[parent]
      i = parent
    }
    items[i] = value
  }

  pop() {
    const items = this.#items
    const top = items[0]
    const last = items[--this.size]
    let i = 0
    for (;;) {
      const left = 2 * i + 1
      if (left >= this.size) break
      const right = left + 1
      const child = right < this.size && this.before(items[right], items[left]) ? right : left
      if (!this.before(items[child], last)) break
      items[i] = items[child]
      i = child
    }
    items[i] = last
    return top
  }
}

/**
 * The median of the positive time steps as typicalSampleInterval takes it, kept as steps are added:
 * the lower half (count >> 1 values) in a max-heap, the rest in a min-heap.
 */
class StepMedian {
  #lower = new NumberHeap((a, b) => a > b)
  #upper = new NumberHeap((a, b) => a < b)

  clear() {
    this.#lower = new NumberHeap((a, b) => a > b)
    this.#upper = new NumberHeap((a, b) => a < b)
  }

  add(step) {
    if (!(step > 0)) return
    const lower = this.#lower
    const upper = this.#upper
    if (upper.size === 0 || step >= upper.top()) upper.push(step)
    else lower.push(step)
    const half = (lower.size + upper.size) >> 1
    while (lower.size > half) upper.push(lower.pop())
    while (lower.size < half) lower.push(upper.pop())
  }

  /** typicalSampleInterval of the times whose steps were added (at least 3 times). */
  interval() {
    const count = this.#lower.size + this.#upper.size
    if (count === 0) return 1
    const median = count % 2 === 1 ? this.#upper.top() : (this.#lower.top() + this.#upper.top()) / 2
    return median > 0 ? median : 1
  }
}

const grownTo = (array, length) => {
  if (array.length >= length) return array
  const grown = new Float64Array(Math.max(length, Math.ceil(array.length * 1.5)))
  grown.set(array)
  return grown
}

export class LiveRateOfRise {
  // The times and temperatures of the last curve, as they came (a null is not a 0 to the fit).
  #times = []
  #temps = []
  #steps = new StepMedian()
  #settingsKey = null
  // A plain array: the filter may pass a null on, which the fit must see as no value, not as 0.
  #filtered = []
  #slopes = new Float64Array(0)
  #smoothed = new Float64Array(0)
  #out = new Float64Array(0)

  /** computeChartRor(timex, bt, settings), as an array of its values (a view kept until the next call). */
  compute(timex, bt, settings = {}) {
    const n = Math.min(timex.length, bt.length)
    const { deltaSpanSeconds = 15, smoothWindow = 1, live = true, optimalPostRoast = false } = settings
    if (n < 3 || (smoothWindow > 1 && !live && optimalPostRoast)) {
      this.#forget()
      return computeChartRor(timex, bt, settings)
    }

    const sameTimes = this.#takeTimes(timex)
    const w = Math.max(1, Math.round(deltaSpanSeconds / (timex.length < 3 ? 1 : this.#steps.interval())))
    const settingsKey = `${w} ${smoothWindow} ${live} ${optimalPostRoast}`
    let same = 0
    if (settingsKey === this.#settingsKey) {
      const upTo = Math.min(n, this.#temps.length, sameTimes)
      while (same < upTo && sameValue(bt[same], this.#temps[same])) same++
    }
    this.#settingsKey = settingsKey
    for (let i = same; i < n; i++) this.#temps[i] = bt[i]
    this.#temps.length = n

    this.#filtered.length = n
    this.#slopes = grownTo(this.#slopes, n)
    this.#out = grownTo(this.#out, n)
    // The filter looks one point ahead; the slope at k and the trailing average look back only.
    const filteredFrom = Math.max(0, same - 1)
    medianFilter3Into(bt, n, this.#filtered, filteredFrom)
    const slopesFrom = slopeRestartAtOrBefore(filteredFrom, w)
    rollingSlopesInto(timex, this.#filtered, n, w, this.#slopes, slopesFrom)
    const from = slopesFrom <= 1 ? 0 : slopesFrom
    let rates = this.#slopes
    if (smoothWindow > 1) {
      this.#smoothed = grownTo(this.#smoothed, n)
      weightedMovingAverageInto(this.#slopes, n, smoothWindow, this.#smoothed, from)
      rates = this.#smoothed
    }
    const out = this.#out
    for (let k = from; k < n; k++) out[k] = clampRor(rates[k])
    return out.subarray(0, n)
  }

  /** Takes the new times in, and answers how many leading times are as they were. */
  #takeTimes(timex) {
    const times = this.#times
    const upTo = Math.min(timex.length, times.length)
    let same = 0
    while (same < upTo && sameValue(timex[same], times[same])) same++
    if (same < times.length) {
      // Times changed or went: the steps are counted afresh.
      this.#steps.clear()
      for (let i = 1; i < timex.length; i++) this.#steps.add(timex[i] - timex[i - 1])
    } else {
      for (let i = Math.max(1, times.length); i < timex.length; i++) this.#steps.add(timex[i] - timex[i - 1])
    }
    for (let i = same; i < timex.length; i++) times[i] = timex[i]
    times.length = timex.length
    return same
  }

  #forget() {
    this.#times = []
    this.#temps = []
    this.#steps.clear()
    this.#settingsKey = null
  }
}
