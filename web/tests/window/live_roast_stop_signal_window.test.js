// ctest-timeout: 600
// The window told to stop during a roast (a logout or a service manager sends SIGTERM) closes
// without asking, since no one is there to answer, and the program ends in order: every reading
// the page heard before the signal is on disk with the roast's state, for the next start.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { test } from 'node:test'
import { heardNotKept, keptOnDisk } from '../support/keptRoast.js'
import { invokeIn, offlineWithWeighedBatch, until } from './liveRoastSetup.js'
import { processesOfHome, startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`

test('SIGTERM during a roast closes the window and keeps every reading the page heard', async () => {
  const window = await startWindow({ viewport: { width: 1440, height: 900 } })
  const { page } = window
  const invoke = invokeIn(page)
  const heard = () => page.evaluate(() => globalThis.__heardTicks.slice())
  try {
    await offlineWithWeighedBatch(page, 'WINDOW-TERM')
    const profile = await invoke('hardware_profile_validate', {
      json: JSON.stringify({ id: 'term-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
    })
    await invoke('hardware_start', { profile })
    await page.evaluate(() => {
      globalThis.__heardTicks = []
      return globalThis.__QUILLMOR_IPC__.listen('roast:tick', ({ payload }) => globalThis.__heardTicks.push(payload.timestampMs)).then(() => true)
    })
    await page.click(testId('nav-live'))
    await page.waitForSelector(testId('next-up-line'), { hasText: 'WINDOW-TERM' })
    await page.click(testId('start-now'))
    await page.waitForSelector(testId('roast-view'))
    await until(async () => (await heard()).length > 0, 'a reading')
    await page.click(testId('event-charge'))
    await until(async () => keptOnDisk(window.home).state?.state?.status === 'roasting', 'the core to keep the charged roast')

    const program = processesOfHome(window.home, 'quillmor')
    assert.equal(program.length, 1, 'one program runs under the test home')
    // Right after a reading the page heard, which the core's two-second batches have most likely not written yet.
    const before = (await heard()).length
    const heardBeforeSignal = await until(async () => {
      const now = await heard()
      return now.length > before ? now : null
    }, 'the page to hear a new reading')
    process.kill(program[0], 'SIGTERM')
    await until(async () => !existsSync(`/proc/${program[0]}`), 'the program to end')

    assert.match(window.output(), /asked to stop; the window closes/)
    assert.doesNotMatch(window.output(), /asks before closing/)
    const kept = keptOnDisk(window.home)
    assert.equal(kept.state?.state?.status, 'roasting', 'the roast stays kept for the next start')
    assert.deepEqual(heardNotKept(kept, heardBeforeSignal), [], 'every reading heard before the signal is kept')
    assert.deepEqual(kept.stamps, [...kept.stamps].sort((a, b) => a - b), 'the kept readings are in the order they came')
  } finally {
    await window.close()
  }
})
