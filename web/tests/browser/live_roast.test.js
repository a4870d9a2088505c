// A whole roast against the real core: a weighed batch started from the schedule, a scripted line
// device on a loopback TCP socket playing the roast, the stages marked by the detectors, the drop
// weighed out, and the roast stored, queued and sent to the fake cloud.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { startScriptedLineDevice } from '../support/scriptedLineDevice.js'
import { launchBrowser, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_liveRoast-7Q'
const LOT_ID = 72
const SCHEDULE_ID = 812

let program
let cloud
let device
let chromium
let page
const pageErrors = []

const testId = (id) => `[data-testid="${id}"]`
const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
const pad = (n) => String(n).padStart(2, '0')
const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

before(async () => {
  device = await startScriptedLineDevice()
  program = await startProgram()
  chromium = await launchBrowser()
  cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  seedCatalogue(cloud.store, { beans: [{ id: 71, data: { name: 'Kenya Kiambu' } }], lots: [{ id: LOT_ID, bean_id: 71, available_kg: 30 }] })
  cloud.store.schedule.rows.push({
    id: SCHEDULE_ID,
    green: 'Kenya Kiambu',
    weight: '12.0 kg',
    date: today(),
    time: '09:00',
    status: 'planned',
    weight_state: 'weighed_out',
    actual_green_kg: 12,
    dry_inventory_id: LOT_ID,
    batch_number: 'B-7',
  })
  page = await chromium.browser.newPage({ viewport: { width: 1440, height: 900 }, locale: 'en-GB' })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
})

after(async () => {
  await chromium?.close()
  await cloud?.close()
  await program?.stop()
  await device?.close()
})

async function lotBalance() {
  const lot = (await invoke('inventory_dry_inventory_list')).find((row) => row.id === LOT_ID)
  return lot ? JSON.parse(lot.data).weight_balance : null
}

test('a weighed batch roasts from the schedule on a line device and reaches the cloud once', async () => {
  await page.goto(program.url, { waitUntil: 'load' })
  await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click(testId('connect-button'))
  await page.waitForSelector(testId('app-shell'))
  await waitFor(async () => (await lotBalance()) === 30000, 'the lot in the local mirror')

  const profile = await invoke('hardware_profile_validate', {
    json: JSON.stringify({
      id: 'scripted-line',
      name: 'Scripted line device',
      connector: 'tcp_socket',
      tempUnit: 'C',
      readIntervalMs: 100,
      signal: { smoothing: 0, rorWindowSeconds: 15 },
      network: { host: '127.0.0.1', port: device.port, streamDialect: 'csv_line' },
      channels: [
        { channelId: 'col0', channelName: 'Bean', metric: 'bt', calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' },
        { channelId: 'col1', channelName: 'Exhaust', metric: 'et', calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' },
        { channelId: 'col2', channelName: 'Rate of rise', metric: 'ror', calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' },
      ],
    }),
  })
  await invoke('hardware_start', { profile })

  // The schedule's start button opens the roast over the whole window with the batch bound.
  await page.click(testId('nav-schedule'))
  await page.click(testId(`schedule-row-${SCHEDULE_ID}`))
  await page.click(testId('row-start'))
  await page.waitForSelector(testId('roast-view'))
  await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).includes('200'), 'the preheated drum on the readout', 20000)
  assert.equal(await page.locator(testId('event-charge')).getAttribute('data-state'), 'pending')

  device.play()
  const stateOf = (type) => page.locator(testId(`event-${type}`)).getAttribute('data-state')
  for (const type of ['charge', 'dryEnd', 'firstCrackStart', 'drop']) {
    await waitFor(async () => (await stateOf(type)) === 'done', `${type} to be marked`, 60000)
  }
  const [dryEnd, crack, drop] = await Promise.all(
    ['dryEnd', 'firstCrackStart', 'drop'].map(async (type) => (await page.locator(testId(`event-time-${type}`)).textContent()).trim()),
  )
  // Roast time runs on the feed, not on the device's clock: on a starved machine the two drift a second
  // or two apart over the roast. The lower bounds leave room for that; order and spacing still show.
  assert.match(dryEnd, /^0:1[1-7]$/)
  assert.match(crack, /^0:(29|3[0-6]) \+0:0\d$/)
  assert.match(drop, /^0:(3[6-9]|4[0-4])$/)

  // The development beside first crack is the drop less the first crack as both read, and the
  // phase bar's development reads the same time.
  const [crackAt, development] = crack.split(' +')
  const secondsOf = (text) => text.split(':').reduce((m, s) => Number(m) * 60 + Number(s))
  assert.equal(secondsOf(development), secondsOf(drop) - secondsOf(crackAt))
  const phaseLabel = (await page.locator(`${testId('phase-development')} .phase-bar__label`).textContent()).trim()
  const [developmentShare, phaseDevelopment] = phaseLabel.split(' · ')
  assert.equal(phaseDevelopment, development)

  // The drop opens the weigh-out with the batch's green weight.
  await page.waitForSelector(testId('drop-dialog'))
  // The green weight as it was weighed, as every screen shows it.
  assert.equal((await page.locator(testId('drop-green-in')).textContent()).trim(), '12.0 kg')
  await page.locator(`${testId('drop-roasted')} input`).fill('10.2')
  assert.equal((await page.locator(testId('drop-loss')).textContent()).trim(), '15.0% roast loss')
  await page.click(testId('drop-save'))
  await page.waitForSelector(testId('app-shell'))

  const roasts = await invoke('roasts_list')
  assert.equal(roasts.length, 1)
  assert.deepEqual(
    [roasts[0].roastScheduleId, roasts[0].greenWeightKg, roasts[0].roastedWeightKg, roasts[0].weightLossPct, roasts[0].batchNumber],
    [SCHEDULE_ID, 12, 10.2, 15, 'B-7'],
  )
  const stored = await invoke('roasts_get', { localUuid: roasts[0].localUuid })
  const payload = JSON.parse(stored.payload)
  assert.deepEqual(payload.events.map((e) => e.type), ['charge', 'dryEnd', 'firstCrackStart', 'drop'])
  // A line device is read up to its newest line, so a starved machine keeps fewer points: the curve
  // must run from before the charge to the drop, in rising time, with a point every half second.
  const times = payload.samples.map((s) => s.t)
  assert.ok(times[0] <= 0 && times.at(-1) >= 36, `the curve runs from ${times[0]} s to ${times.at(-1)} s`)
  assert.ok(times.every((t, i) => i === 0 || t > times[i - 1]), 'the curve runs in rising time')
  assert.ok(payload.samples.length > 80, `the curve has ${payload.samples.length} points`)
  assert.ok(payload.samples[0].t >= -60 && payload.samples.some((s) => s.bt > 200))
  assert.equal(payload.dry_inventory_id, LOT_ID)

  // The roast's detail reads the times and the development ratio the live view read.
  await page.click(testId('nav-roasts'))
  await page.click(testId(`roast-row-${roasts[0].localUuid}`))
  await page.waitForSelector(testId('roast-event'))
  const pills = await page.locator(testId('roast-event')).allInnerTexts()
  assert.deepEqual(pills.slice(1), [`Dry End · ${dryEnd}`, `First Crack · ${crackAt}`, `Drop · ${drop}`])
  const ratio = (await page.locator(`${testId('roast-strip-developmentRatio')} ${testId('value')}`).innerText()).trim()
  assert.equal(ratio, developmentShare)
  await page.click(testId('roast-detail-close'))

  // The batch's coffee left its lot once.
  assert.equal(await lotBalance(), 18000)

  // The outbox drain sends the start and the very record that was stored.
  await waitFor(() => cloud.store.postedRoasts.length === 1, 'the roast at the cloud', 20000)
  // The drain names the event by its own outbox uuid; everything else is the stored record.
  const { id: cloudId, didadir_event_uuid: eventUuid, ...sent } = cloud.store.postedRoasts[0]
  const { didadir_event_uuid: _, ...record } = payload
  assert.ok(cloudId && eventUuid)
  assert.deepEqual(sent, record)
  await waitFor(() => cloud.store.scheduleStarts.length === 1, 'the batch start at the cloud')
  assert.equal(cloud.store.scheduleStarts[0].id, SCHEDULE_ID)
  assert.equal(cloud.store.scheduleStarts[0].live_session_uuid, roasts[0].localUuid)
  await waitFor(async () => (await invoke('inventory_outbox_pending')).length === 0, 'an empty outbox')
  assert.equal(cloud.store.postedRoasts.length, 1)
  assert.equal(await lotBalance(), 18000)

  await invoke('hardware_stop')
  assert.deepEqual(pageErrors, [])
})
