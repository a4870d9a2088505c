// When the sync engine runs, and that this follows the connection for the page's whole life.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope, ref } from 'vue'
import { DRAIN_INTERVAL_MS, startSyncTriggers } from '../../src/modules/inventory/syncTriggers.js'

afterEach(() => vi.useRealTimers())

function setup({ connected = false, pending = true } = {}) {
  const order = []
  const engine = {
    drainOutbox: vi.fn(async () => void order.push('drain')),
    pullCatalogue: vi.fn(async () => void order.push('pull')),
  }
  const isConnected = ref(connected)
  const doc = new EventTarget()
  doc.visibilityState = 'visible'
  // As the first screen does: the triggers are started from inside a component's setup.
  const screen = effectScope()
  const triggers = screen.run(() => startSyncTriggers({ engine, isConnected, hasPending: () => pending, doc }))
  return { engine, isConnected, doc, screen, triggers, order }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('sync triggers', () => {
  it('connecting after the first screen went away still installs the timer and the visibility drain', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    const { engine, isConnected, doc, screen, triggers } = setup()
    screen.stop()
    isConnected.value = true
    await flush()
    expect(engine.drainOutbox).toHaveBeenCalledTimes(1)
    expect(engine.pullCatalogue).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(DRAIN_INTERVAL_MS)
    expect(engine.drainOutbox).toHaveBeenCalledTimes(2)
    doc.dispatchEvent(new Event('visibilitychange'))
    expect(engine.drainOutbox).toHaveBeenCalledTimes(3)
    // Leaving connected mode removes both.
    isConnected.value = false
    await flush()
    vi.advanceTimersByTime(DRAIN_INTERVAL_MS * 3)
    doc.dispatchEvent(new Event('visibilitychange'))
    expect(engine.drainOutbox).toHaveBeenCalledTimes(3)
    triggers.stop()
  })

  it('on connect the drain finishes before the first pull starts', async () => {
    const { order, isConnected, triggers } = setup()
    isConnected.value = true
    await flush()
    expect(order).toEqual(['drain', 'pull'])
    triggers.stop()
  })
})
