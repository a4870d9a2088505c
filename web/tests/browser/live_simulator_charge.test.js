// The built-in simulator roasts as a machine does: a steady preheated drum, then a charge that the
// page's detectors see where it happens, both on the waiting screen (the roast starts by itself)
// and in an open roast view whose stages are marked automatically.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { letKeptRoastGo, openBatchPage, startNextBatch, testId } from './liveBatch.js'
import { invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

// The simulated clock moves one second per reading whatever the period, so a short one only
// makes the simulated roast pass sooner.
const READ_MS = 100
// Readings after which a charge not yet seen counts as missed: well past any preheat.
const READINGS_LOOKED_AT = 200

let program
let chromium

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

// Every bean temperature the page is sent from now on, with its feed time.
async function watchReadings(page) {
  await page.evaluate(async () => {
    window.__readings = []
    await window.__QUILLMOR_IPC__.listen('roast:tick', ({ payload }) => window.__readings.push({ e: payload.elapsedSeconds, bt: payload.btC }))
  })
}

async function startSimulator(page) {
  const profile = await invokeNative(page, 'hardware_profile_validate', {
    json: JSON.stringify({ id: 'charge-sim', name: 'Simulator', connector: 'simulated', readIntervalMs: READ_MS }),
  })
  await invokeNative(page, 'hardware_start', { profile })
}

/**
 * Waits until the page charged a roast or the simulator is well past its charge, then checks that
 * the charge was seen within a few readings of the bean temperature's first fall from a steady
 * preheated drum.
 */
async function assertChargeSeenAtTheFall(page) {
  const charged = await waitFor(
    async () => {
      const kept = await invokeNative(page, 'roasts_live_get')
      if (typeof kept?.state?.chargeDriverElapsed === 'number') return { at: kept.state.chargeDriverElapsed }
      return (await page.evaluate(() => window.__readings.length)) >= READINGS_LOOKED_AT ? { at: null } : null
    },
    'a charge, or the simulated roast well past it',
    120000,
  )
  const readings = await page.evaluate(() => window.__readings)
  const shown = readings
    .slice(0, 90)
    .map((r) => r.bt.toFixed(1))
    .join(' ')
  assert.notEqual(charged.at, null, `no charge seen in ${readings.length} readings: ${shown}`)

  const fell = readings.findIndex((r, i) => i > 0 && r.bt < readings[i - 1].bt - 2)
  assert.ok(fell > 0, `the bean temperature never fell: ${shown}`)
  const preheat = readings.slice(0, fell).map((r) => r.bt)
  assert.ok(Math.max(...preheat) - Math.min(...preheat) <= 1.5, `no steady drum before the charge: ${shown}`)
  assert.ok(Math.min(...preheat) >= 150, `the drum before the charge is not hot: ${shown}`)

  const nearest = (best, r, i) => (Math.abs(r.e - charged.at) < Math.abs(readings[best].e - charged.at) ? i : best)
  const chargedAt = readings.reduce(nearest, 0)
  assert.ok(
    chargedAt >= fell && chargedAt <= fell + 4,
    `charged at reading ${chargedAt}, the bean temperature fell from reading ${fell}: ${shown}`,
  )
}

async function finish(page) {
  await invokeNative(page, 'hardware_stop')
  assert.deepEqual(page.pageErrors, [])
  await letKeptRoastGo(page)
  await page.context().close()
}

test("on the waiting screen the simulator's charge starts the roast", async () => {
  const { page } = await openBatchPage(chromium.browser, program, {
    kg: 10,
    batch: 'SIM-WAIT',
    settings: { 'charge.autoStartEnabled': 'true' },
  })
  await page.click(testId('nav-live'))
  await waitFor(async () => (await page.locator(testId('next-up-line')).textContent().catch(() => '')).includes('SIM-WAIT'), 'the batch next up', 30000)
  await watchReadings(page)
  await startSimulator(page)
  await assertChargeSeenAtTheFall(page)
  await page.waitForSelector(testId('roast-view'))
  await finish(page)
})

test("in a roast view with the stages marked automatically the simulator's charge is marked", async () => {
  const { page } = await openBatchPage(chromium.browser, program, { kg: 10, batch: 'SIM-AUTO', autoDetect: 'true' })
  await startNextBatch(page, 'SIM-AUTO')
  await watchReadings(page)
  await startSimulator(page)
  await assertChargeSeenAtTheFall(page)
  await waitFor(async () => /\d:\d\d/.test(await page.locator(testId('event-charge')).textContent()), 'the charge button showing its time')
  await finish(page)
})
