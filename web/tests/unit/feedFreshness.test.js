import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { liveSample } from '../support/liveSample.js'

// The buffer and its freshness are page-wide: every test loads them afresh.
let live
let freshness
beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] })
  vi.resetModules()
  live = await import('../../src/modules/live/liveSamples.js')
  freshness = await import('../../src/modules/live/feedFreshness.js')
})
afterEach(() => vi.useRealTimers())

const push = (e) => live.pushLiveSample(liveSample({ timestampMs: e * 1000, elapsedSeconds: e, btC: 150, etC: 200, rorCPerMin: 5 }))

describe('live figures that are not current', () => {
  it('turn stale after a few read periods without a sample, and current with the next one', () => {
    // A feed read every 1.5 s: stale after three periods (4.5 s), not after two seconds.
    for (let e = 0; e < 4; e += 1) {
      push(e)
      vi.advanceTimersByTime(1500)
    }
    expect(freshness.figuresStale.value).toBe(false)
    vi.advanceTimersByTime(2000)
    expect(freshness.figuresStale.value).toBe(false)
    vi.advanceTimersByTime(1500)
    expect(freshness.figuresStale.value).toBe(true)
    push(10)
    expect(freshness.figuresStale.value).toBe(false)
  })

  it('a fast feed counts as stopped after two seconds; an emptied buffer is not stale', () => {
    for (let e = 0; e < 20; e += 1) {
      push(e / 20)
      vi.advanceTimersByTime(50)
    }
    vi.advanceTimersByTime(1900)
    expect(freshness.figuresStale.value).toBe(false)
    vi.advanceTimersByTime(600)
    expect(freshness.figuresStale.value).toBe(true)
    live.clearLiveSamples()
    expect(freshness.figuresStale.value).toBe(false)
  })
})
