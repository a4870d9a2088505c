import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { SETTLE_MS, leftScreenCollection } from '../../src/modules/leftScreenCollection.js'

const WEB_PROCESS = '__QUILLMOR_WEB_PROCESS__'

beforeEach(() => {
  vi.useFakeTimers()
  window[WEB_PROCESS] = { collectGarbage: vi.fn(), releaseMemory: vi.fn() }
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

it('asks for the release instead, once, when a roast view was among the screens left', () => {
  const collection = leftScreenCollection()
  const { collectGarbage, releaseMemory } = window[WEB_PROCESS]
  const asked = () => [collectGarbage.mock.calls.length, releaseMemory.mock.calls.length]

  // The roast view goes, then the destination changes before the page has settled.
  collection.screenLeft({ roastView: true })
  vi.advanceTimersByTime(SETTLE_MS - 1)
  collection.screenLeft()
  vi.advanceTimersByTime(SETTLE_MS - 1)
  expect(asked()).toEqual([0, 0])
  vi.advanceTimersByTime(1)
  expect(asked()).toEqual([0, 1])

  // The next change of screen without a roast view is collected again.
  collection.screenLeft()
  vi.advanceTimersByTime(SETTLE_MS)
  expect(asked()).toEqual([1, 1])

  // A release dropped with the root is not asked for by the next change.
  collection.screenLeft({ roastView: true })
  collection.stop()
  collection.screenLeft()
  vi.advanceTimersByTime(SETTLE_MS)
  expect(asked()).toEqual([2, 1])
})

it('asks nothing of a page outside the program window', () => {
  delete window[WEB_PROCESS]
  const collection = leftScreenCollection()
  collection.screenLeft()
  expect(() => vi.advanceTimersByTime(SETTLE_MS)).not.toThrow()
  collection.screenLeft({ roastView: true })
  expect(() => vi.advanceTimersByTime(SETTLE_MS)).not.toThrow()
})
