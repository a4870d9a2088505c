// ctest-timeout: 600
// A program told to stop during a roast (a logout or a service manager sends SIGTERM, a terminal
// SIGINT or SIGHUP) ends in order: every reading the page heard before the signal is on disk with
// the roast's state, and the next start takes the roast up as it does after a kill.
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { heardNotKept, keptOnDisk } from '../support/keptRoast.js'
import { letKeptRoastGo, openBatchPage, startNextBatch, testId } from './liveBatch.js'
import { invokeNative, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

const clockSeconds = async (page) => {
  const [m, s] = (await page.locator(testId('roast-clock')).textContent()).trim().split(':').map(Number)
  return m * 60 + s
}

// Resolves in the page as soon as it hears a reading newer than those it has heard.
const nextReading = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        const count = window.__ticks.length
        const look = () => (window.__ticks.length > count ? resolve(window.__ticks.at(-1)) : setTimeout(look, 0))
        look()
      }),
  )

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} during a roast keeps every reading the page heard, and the next start takes the roast up`, async () => {
    const home = mkdtempSync(join(tmpdir(), 'quillmor-stop-'))
    let program = await startProgram({ home })
    try {
      const { page } = await openBatchPage(chromium.browser, program, { kg: 10, batch: `STOP-${signal}` })
      await page.evaluate(async () => {
        window.__ticks = []
        await window.__QUILLMOR_IPC__.listen('roast:tick', ({ payload }) => window.__ticks.push(payload.timestampMs))
      })
      const profile = await invokeNative(page, 'hardware_profile_validate', {
        json: JSON.stringify({ id: 'stop-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
      })
      await invokeNative(page, 'hardware_start', { profile })
      await startNextBatch(page, `STOP-${signal}`)
      await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
      await page.click(testId('event-charge'))
      await waitFor(async () => keptOnDisk(home).state?.state?.status === 'roasting', 'the core to keep the charged roast', 30000)
      await waitFor(async () => (await clockSeconds(page)) >= 3, 'three seconds of roast', 30000)

      const clockBefore = await clockSeconds(page)
      await nextReading(page)
      const ended = await program.signal(signal)
      const heard = await page.evaluate(() => window.__ticks.slice())
      await page.context().close()

      const kept = keptOnDisk(home)
      const { state, stamps } = kept
      assert.equal(state?.state?.status, 'roasting', 'the roast stays kept for the next start')
      assert.deepEqual(heardNotKept(kept, heard), [], `every reading heard before ${signal} is kept (the last at ${heard.at(-1)})`)
      assert.deepEqual(stamps, [...stamps].sort((a, b) => a - b), 'the kept readings are in the order they came')
      assert.deepEqual(ended, { code: 0, signal: null }, `the program ends by itself after ${signal}`)

      program = await startProgram({ home })
      const again = await openProgramPage(chromium.browser, program, { width: 1440, height: 900 })
      await again.waitForSelector(testId('roast-view'), { timeout: 60000 })
      await waitFor(async () => (await clockSeconds(again)) >= clockBefore, `the clock at ${clockBefore} s or later`, 30000)
      await again.getByText('Ruzazoz stopped during this roast', { exact: false }).waitFor()
      const takenUp = await invokeNative(again, 'roasts_live_get')
      assert.equal(takenUp.state.uuid, state.state.uuid, 'the same roast is taken up')
      assert.deepEqual(again.pageErrors, [])
      await letKeptRoastGo(again)
      await again.context().close()
    } finally {
      await program.stop()
      rmSync(home, { recursive: true, force: true })
    }
  })
}
