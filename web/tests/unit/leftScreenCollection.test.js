import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { SETTLE_MS, leftScreenCollection } from '../../src/modules/leftScreenCollection.js'

const WEB_PROCESS = '__QUILLMOR_WEB_PROCESS__'

beforeEach(() => {
  vi.useFakeTimers()
  window[WEB_PROCESS] = { collectGarbage: vi.fn() }
})

afterEach(() => {
  delete window[WEB_PROCESS]
  vi.useRealTimers()
})

it('asks the web process to collect once the page has settled after the last change of screen', () => {
  const collection = leftScreenCollection()
  const asked = () => window[WEB_PROCESS].collectGarbage.mock.calls.length

  collection.screenLeft()
  vi.advanceTimersByTime(SETTLE_MS - 1)
  collection.screenLeft()
  vi.advanceTimersByTime(SETTLE_MS - 1)
  expect(asked()).toBe(0)
  vi.advanceTimersByTime(1)
  expect(asked()).toBe(1)

  collection.screenLeft()
  vi.advanceTimersByTime(SETTLE_MS)
  expect(asked()).toBe(2)

  // The root going drops a collection still waiting.
  collection.screenLeft()
  collection.stop()
  vi.advanceTimersByTime(SETTLE_MS * 2)
  expect(asked()).toBe(2)
})

it('asks nothing of a page outside the program window', () => {
  delete window[WEB_PROCESS]
  const collection = leftScreenCollection()
  collection.screenLeft()
  expect(() => vi.advanceTimersByTime(SETTLE_MS)).not.toThrow()
})
