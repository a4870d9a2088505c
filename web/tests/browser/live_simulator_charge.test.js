// ctest-timeout: 600
// The built-in simulator roasts as a machine does: a steady preheated drum, then a charge that the
// page's detectors see where it happens, both on the waiting screen (the roast starts by itself)
// and in an open roast view whose stages are marked automatically; and after its drop the next
// batch, so that a second roast in the same session is charged as the first.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { letKeptRoastGo, openBatchPage, startNextBatch, testId, weighedBatch } from './liveBatch.js'
import { enterApp, invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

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
 * Waits until the page charged a roast other than `previous` (a kept roast's uuid) or the
 * simulator is `lookAt` readings past `from` with none, then checks that the charge was seen
 * within a few readings of the bean temperature's first fall from a steady preheated drum.
 * Answers the charged roast's uuid.
 */
async function assertChargeSeenAtTheFall(page, { previous = null, from = 0, lookAt = READINGS_LOOKED_AT } = {}) {
  const charged = await waitFor(
    async () => {
      const kept = await invokeNative(page, 'roasts_live_get')
      if (typeof kept?.state?.chargeDriverElapsed === 'number' && kept.state.uuid !== previous) {
        return { at: kept.state.chargeDriverElapsed, uuid: kept.state.uuid }
      }
      return (await page.evaluate(() => window.__readings.length)) >= from + lookAt ? { at: null } : null
    },
    'a charge, or the simulated roast well past it',
    240000,
  )
  const readings = (await page.evaluate(() => window.__readings)).slice(from)
  const nearest = (best, r, i) => (Math.abs(r.e - charged.at) < Math.abs(readings[best].e - charged.at) ? i : best)
  const chargedAt = charged.at === null ? readings.length : readings.reduce(nearest, 0)
  const shown = readings
    .slice(Math.max(0, chargedAt - 60), chargedAt + 30)
    .map((r) => r.bt.toFixed(1))
    .join(' ')
  assert.notEqual(charged.at, null, `no charge seen in ${readings.length} readings: ${shown}`)

  // The charge's fall: the first reading, at most four before the charge, that fell from the one before.
  let fell = -1
  for (let i = Math.max(1, chargedAt - 4); i <= chargedAt && fell < 0; i += 1) {
    if (readings[i].bt < readings[i - 1].bt - 2) fell = i
  }
  assert.ok(fell > 0, `charged at reading ${chargedAt}, where the bean temperature did not fall: ${shown}`)
  const preheat = readings.slice(Math.max(0, fell - 10), fell).map((r) => r.bt)
  assert.ok(preheat.length >= 5, `too few readings before the fall: ${shown}`)
  assert.ok(Math.max(...preheat) - Math.min(...preheat) <= 1.5, `no steady drum before the charge: ${shown}`)
  assert.ok(Math.min(...preheat) >= 150, `the drum before the charge is not hot: ${shown}`)
  return charged.uuid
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

test('a second roast in the same simulated session is charged as the first, after the first one drops', async () => {
  const { page } = await openBatchPage(chromium.browser, program, { kg: 10, batch: 'SIM-SECOND-B', autoDetect: 'true' })
  // Planned earlier in the day, so it is next up first.
  await weighedBatch(page, 10, 'SIM-SECOND-A')
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  await startNextBatch(page, 'SIM-SECOND-A')
  await watchReadings(page)
  await startSimulator(page)
  const first = await assertChargeSeenAtTheFall(page)

  // The simulated roaster drops its batch and the stages marked automatically see it.
  await page.waitForSelector(testId('drop-dialog'), { timeout: 240000 })
  await page.click(testId('drop-skip'))
  await waitFor(async () => (await invokeNative(page, 'roasts_live_get')) === null, 'the first roast stored')
  const from = await page.evaluate(() => window.__readings.length)
  await startNextBatch(page, 'SIM-SECOND-B')
  // Started at any point of the simulated roaster's next batch, the roast is charged within a batch.
  await assertChargeSeenAtTheFall(page, { previous: first, from, lookAt: 1200 })
  await waitFor(async () => /\d:\d\d/.test(await page.locator(testId('event-charge')).textContent()), 'the charge button showing its time')
  await finish(page)
})
