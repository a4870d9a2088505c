// A search's text reaches its list after the keystroke's own frame is drawn, keystrokes before that
// taken together, and never held back by a window that draws no frames.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { useValueAfterFrame } from '../../src/modules/valueAfterFrame.js'
import { handDrawnFrames as frames } from '../support/handDrawnFrames.js'

function follow(source, options) {
  const scope = effectScope()
  const followed = scope.run(() => useValueAfterFrame(source, options))
  return { ...followed, stop: () => scope.stop() }
}

afterEach(() => vi.useRealTimers())

describe('a value after the frame', () => {
  it('follows once the frame is drawn, keystrokes before it taken together', async () => {
    vi.useFakeTimers()
    const screen = frames()
    const text = ref('')
    const after = follow(text, { ...screen, fallbackMs: 250 })
    const seen = []
    for (const typed of ['k', 'ke', 'ken']) {
      text.value = typed
      await nextTick()
      seen.push(after.value.value)
    }
    expect(seen).toEqual(['', '', ''])
    expect(screen.waiting).toBe(1)
    screen.draw()
    // Drawn, but the work waits for a task of its own after the frame.
    expect(after.value.value).toBe('')
    vi.advanceTimersByTime(0)
    expect(after.value.value).toBe('ken')
    // The fallback is given back: nothing changes the value later.
    text.value = 'kenya'
    await nextTick()
    screen.draw()
    vi.advanceTimersByTime(0)
    expect(after.value.value).toBe('kenya')
    vi.advanceTimersByTime(1000)
    expect(after.value.value).toBe('kenya')
    after.stop()
  })

  it('a window that draws no frames still gets the value after the fallback time', async () => {
    vi.useFakeTimers()
    const screen = frames()
    const text = ref('a')
    const after = follow(() => text.value.trim(), { ...screen, fallbackMs: 250 })
    text.value = ' b '
    await nextTick()
    vi.advanceTimersByTime(249)
    expect(after.value.value).toBe('a')
    vi.advanceTimersByTime(1)
    expect(after.value.value).toBe('b')
    expect(screen.waiting).toBe(0)
    after.stop()
  })

  it('now() takes the value at once and drops the waiting frame; a stopped scope leaves nothing behind', async () => {
    vi.useFakeTimers()
    const screen = frames()
    const text = ref('x')
    const after = follow(text, { ...screen, fallbackMs: 250 })
    text.value = 'y'
    await nextTick()
    after.now()
    expect(after.value.value).toBe('y')
    expect(screen.waiting).toBe(0)
    text.value = 'z'
    await nextTick()
    after.stop()
    expect(screen.waiting).toBe(0)
    vi.advanceTimersByTime(1000)
    expect(after.value.value).toBe('y')
  })
})
