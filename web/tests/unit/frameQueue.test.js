// Live events applied once per animation frame, in order, and never held back by a window that
// draws no frames.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createFrameQueue } from '../../src/modules/live/frameQueue.js'
import { handDrawnFrames as frames } from '../support/handDrawnFrames.js'

afterEach(() => vi.useRealTimers())

describe('frame queue', () => {
  it("applies a frame's work together, in order, with one frame asked for", () => {
    const screen = frames()
    const queue = createFrameQueue(screen)
    const applied = []
    for (const n of [1, 2, 3]) queue.enqueue(() => applied.push(n))
    expect(applied).toEqual([])
    expect(screen.waiting).toBe(1)
    screen.draw()
    expect(applied).toEqual([1, 2, 3])
    queue.enqueue(() => applied.push(4))
    screen.draw()
    expect(applied).toEqual([1, 2, 3, 4])
  })

  it('flush applies what is queued at once and gives the frame back', () => {
    const screen = frames()
    const queue = createFrameQueue(screen)
    const applied = []
    queue.enqueue(() => applied.push('tick'))
    queue.flush()
    applied.push('status')
    expect(applied).toEqual(['tick', 'status'])
    expect(screen.waiting).toBe(0)
    queue.flush()
    expect(applied).toEqual(['tick', 'status'])
  })

  it('a window that draws no frames still gets its work, after the fallback time', () => {
    vi.useFakeTimers()
    const screen = frames()
    const queue = createFrameQueue({ ...screen, fallbackMs: 250 })
    const applied = []
    queue.enqueue(() => applied.push(1))
    vi.advanceTimersByTime(249)
    expect(applied).toEqual([])
    vi.advanceTimersByTime(1)
    expect(applied).toEqual([1])
    expect(screen.waiting).toBe(0)
  })

  it('while frames come, nothing is left to wake the page between them, and every tick waits for its frame', () => {
    vi.useFakeTimers()
    const screen = frames()
    const cancelFrame = vi.fn(screen.cancelFrame)
    const queue = createFrameQueue({ ...screen, cancelFrame, fallbackMs: 250 })
    const applied = []
    // One second of ticks at 20 Hz, each frame drawn 10 ms after its tick.
    for (let n = 0; n < 20; n++) {
      queue.enqueue(() => applied.push(n))
      vi.advanceTimersByTime(10)
      expect(applied).toHaveLength(n)
      screen.draw()
      expect(applied).toHaveLength(n + 1)
      expect(vi.getTimerCount()).toBe(0)
      vi.advanceTimersByTime(40)
    }
    expect(applied).toEqual([...Array(20).keys()])
    expect(cancelFrame).not.toHaveBeenCalled()
  })

  it("work queued while a frame applies its work is that frame's, after what came before it, and nothing twice through a flush inside it", () => {
    const screen = frames()
    const queue = createFrameQueue(screen)
    const applied = []
    queue.enqueue(() => {
      applied.push('tick 1')
      queue.enqueue(() => applied.push('drawing'))
    })
    queue.enqueue(() => applied.push('tick 2'))
    screen.draw()
    expect(applied).toEqual(['tick 1', 'tick 2', 'drawing'])
    expect(screen.waiting).toBe(0)
    // A charge inside a tick flushes the queue itself: nothing is applied twice.
    queue.enqueue(() => {
      applied.push('tick 3')
      queue.enqueue(() => applied.push('cut'))
      queue.flush()
    })
    queue.enqueue(() => applied.push('tick 4'))
    screen.draw()
    expect(applied.slice(3)).toEqual(['tick 3', 'cut', 'tick 4'])
    screen.draw()
    expect(applied).toHaveLength(6)
  })

  it('work queued just before an earlier fallback comes due still waits for its frame, or its own whole fallback time', () => {
    vi.useFakeTimers()
    const screen = frames()
    const queue = createFrameQueue({ ...screen, fallbackMs: 250 })
    const applied = []
    queue.enqueue(() => applied.push('drawn'))
    screen.draw()
    vi.advanceTimersByTime(240)
    queue.enqueue(() => applied.push('late'))
    vi.advanceTimersByTime(10)
    expect(applied).toEqual(['drawn'])
    // The window stops drawing: the late work comes 250 ms after it was queued.
    vi.advanceTimersByTime(239)
    expect(applied).toEqual(['drawn'])
    vi.advanceTimersByTime(1)
    expect(applied).toEqual(['drawn', 'late'])
    expect(screen.waiting).toBe(0)
  })

  it('one failing piece of work spares the rest', () => {
    const screen = frames()
    const queue = createFrameQueue(screen)
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const applied = []
    queue.enqueue(() => {
      throw new Error('bad tick')
    })
    queue.enqueue(() => applied.push('next'))
    screen.draw()
    expect(applied).toEqual(['next'])
    expect(error).toHaveBeenCalledWith('[live] applying a live event failed', expect.any(Error))
    error.mockRestore()
  })

  describe('ticks taken as they come', () => {
    // A clock the test moves by hand, in milliseconds.
    const handClock = () => {
      let now = 1000
      return { clock: () => now, pass: (ms) => (now += ms) }
    }

    it('a tick on its own is applied at once, with no frame asked for and nothing left to wake the page', async () => {
      vi.useFakeTimers()
      const screen = frames()
      const time = handClock()
      const queue = createFrameQueue({ ...screen, clock: time.clock, fallbackMs: 250 })
      const applied = []
      // One second of a 20 Hz feed, each reading a channel batch and a tick sent together.
      for (let n = 0; n < 20; n++) {
        queue.take(() => applied.push(`channels ${n}`))
        queue.take(() => applied.push(`tick ${n}`))
        expect(applied.slice(-2)).toEqual([`channels ${n}`, `tick ${n}`])
        expect(screen.waiting).toBe(0)
        expect(vi.getTimerCount()).toBe(0)
        await Promise.resolve()
        time.pass(50)
      }
      expect(applied).toHaveLength(40)
    })

    it('reads the clock once for the events of one task', async () => {
      const screen = frames()
      const time = handClock()
      let reads = 0
      const queue = createFrameQueue({ ...screen, clock: () => (reads++, time.clock()) })
      const applied = []
      for (let n = 0; n < 3; n++) {
        reads = 0
        queue.take(() => applied.push(`channels ${n}`))
        queue.take(() => applied.push(`tick ${n}`))
        expect(reads).toBe(1)
        await Promise.resolve()
        time.pass(50)
      }
      expect(applied).toEqual(['channels 0', 'tick 0', 'channels 1', 'tick 1', 'channels 2', 'tick 2'])
    })

    it('ticks closer together than a frame wait for the next frame, together, in order, behind what waits already', async () => {
      const screen = frames()
      const time = handClock()
      const queue = createFrameQueue({ ...screen, clock: time.clock })
      const applied = []
      queue.take(() => applied.push('tick 1'))
      await Promise.resolve()
      time.pass(5)
      queue.take(() => applied.push('tick 2'))
      await Promise.resolve()
      time.pass(5)
      queue.take(() => applied.push('tick 3'))
      expect(applied).toEqual(['tick 1'])
      expect(screen.waiting).toBe(1)
      screen.draw()
      expect(applied).toEqual(['tick 1', 'tick 2', 'tick 3'])
      // Work left to the next frame (a chart's drawing) is never overtaken by a later tick.
      await Promise.resolve()
      time.pass(50)
      queue.enqueue(() => applied.push('drawing'))
      queue.take(() => applied.push('tick 4'))
      expect(applied.slice(3)).toEqual([])
      screen.draw()
      expect(applied.slice(3)).toEqual(['drawing', 'tick 4'])
    })

    it('a tick taken while work is applied is applied after it, once', () => {
      const screen = frames()
      const time = handClock()
      const queue = createFrameQueue({ ...screen, clock: time.clock })
      const applied = []
      queue.enqueue(() => {
        applied.push('drawing')
        queue.take(() => applied.push('tick'))
      })
      screen.draw()
      expect(applied).toEqual(['drawing', 'tick'])
      expect(screen.waiting).toBe(0)
    })
  })
})
