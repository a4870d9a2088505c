// ctest-timeout: 600
// One stored roast whose marks fall between whole seconds, and its batch weighed to the hundredth,
// read on every screen that shows them, in en-GB and in en-US: the history row, the detail, the
// save-as-profile preview and the coffee profiles list of the profile it saves, and the next batch's
// job card, Next-up card and live schedule list. Every time, weight, ratio and temperature must read the
// same wherever it shows, in the units the locale chooses (pounds and °F in en-US).
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { finishedRoast } from '../support/finishedRoast.js'
import { invokeNative as invoke, launchBrowser, startProgram, waitFor, waitForDialogOpened } from './support.js'

const TOKEN = 'qmr_live_figuresSweep-7Q'
const ROAST = '0b9c1e52-6d1f-4c43-9a0e-5f2d7a1c0062'
const ROASTED_ID = 861
const NEXT_ID = 862
const testId = (id) => `[data-testid="${id}"]`
const pad = (n) => String(n).padStart(2, '0')
const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

let chromium
let program
let cloud
before(async () => {
  chromium = await launchBrowser()
  program = await startProgram()
  cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.store.schedule.rows.push(
    { id: ROASTED_ID, green: 'Kenya AA', weight: '12.0 kg', date: today(), time: '09:30', status: 'done', weight_state: 'weighed_out', actual_green_kg: 12.04, actual_roasted_kg: 10.32, batch_number: 'B-861' },
    { id: NEXT_ID, green: 'Huila', weight: '5.0 kg', date: today(), time: '23:50', status: 'planned', weight_state: 'weighed_out', actual_green_kg: 5.05, batch_number: 'B-862' },
  )
})
after(async () => {
  await chromium?.close()
  await cloud?.close()
  await program?.stop()
})

const events = [
  { type: 'charge', time_seconds: 0, timestamp_ms: 1 },
  { type: 'dryEnd', time_seconds: 150.7, timestamp_ms: 2 },
  { type: 'firstCrackStart', time_seconds: 258.6, timestamp_ms: 3 },
  { type: 'drop', time_seconds: 324.3, timestamp_ms: 4 },
]
const roastPayload = () => ({
  ...finishedRoast({ uuid: ROAST, scheduleId: ROASTED_ID, events, meta: { batch_number: 'B-861' } }),
  total_seconds: 324.3,
  drop_seconds: 324.3,
  first_crack_start_seconds: 258.6,
  dry_end_seconds: 150.7,
  green_weight_kg: 12.04,
  roasted_weight_kg: 10.32,
  weight_loss_pct: 14.3,
})

async function openPage(locale) {
  const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 1000 }, locale })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  const first = await page.waitForSelector(`${testId('app-shell')}, ${testId('connection-input')}`)
  if ((await first.getAttribute('data-testid')) !== 'app-shell') {
    await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click(testId('connect-button'))
    await page.waitForSelector(testId('app-shell'))
  }
  return page
}

const text = async (page, selector) => (await page.locator(selector).innerText()).replace(/\s+/g, ' ').trim()
const figure = (page, id) => text(page, `${testId(id)} ${testId('value')}`)

// Every figure each screen shows of the roast and its batch.
async function readScreens(page) {
  const shown = {}
  await page.click(testId('nav-roasts'))
  const historyRow = testId(`roast-row-${ROAST}`)
  await page.waitForSelector(historyRow)
  shown.history = await text(page, historyRow)

  await page.click(historyRow)
  await page.waitForSelector(testId('roast-detail'))
  await page.waitForSelector(testId('roast-event'))
  shown.events = await page.locator(testId('roast-event')).allInnerTexts()
  shown.totalTime = await figure(page, 'roast-strip-totalTime')
  shown.ratio = await figure(page, 'roast-strip-developmentRatio')
  shown.detailIn = await figure(page, 'roast-figure-in')
  shown.detailOut = await figure(page, 'roast-figure-out')
  shown.detailDuration = await figure(page, 'roast-figure-duration')

  await page.click(testId('roast-detail-save-profile'))
  await page.waitForSelector(testId('save-profile-dialog'))
  await waitFor(async () => (await text(page, testId('save-profile-firstCrack'))) !== '—', 'the preview read from the roast')
  shown.preview = {}
  for (const key of ['chargeTemp', 'dropTemp', 'firstCrack', 'devTime', 'greenWeight', 'targetLoss']) shown.preview[key] = await text(page, testId(`save-profile-${key}`))
  return shown
}

async function readProfileRow(page) {
  await page.click(testId('nav-profiles'))
  const row = page.locator('tr[data-testid^="profile-row-"]', { hasText: 'Kenya AA profile' })
  await row.waitFor()
  const cell = (id) => row.locator(testId(id)).innerText()
  return { charge: await cell('profile-charge'), drop: await cell('profile-drop'), firstCrack: await cell('profile-first-crack'), devTime: await cell('profile-dev-time'), targetLoss: await cell('profile-target-loss') }
}

async function readBatchScreens(page) {
  await page.click(testId('nav-schedule'))
  // The batch waiting to be roasted (the schedule lists no finished batch unless asked to).
  await page.click(testId(`schedule-row-${NEXT_ID}`))
  await page.click(testId('row-print'))
  await page.waitForSelector(testId('job-card-dialog'))
  const jobCard = { weight: await text(page, testId('job-card-weight')) }
  await waitForDialogOpened(page, testId('job-card-dialog'))
  await page.locator(`${testId('job-card-dialog')} .print-toolbar .v-btn`).first().click()
  await page.waitForSelector(testId('job-card-dialog'), { state: 'detached' })
  if (await page.locator(testId('schedule-row-dialog')).isVisible()) {
    await page.keyboard.press('Escape')
    await page.waitForSelector(testId('schedule-row-dialog'), { state: 'detached' })
  }

  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('next-up'))
  const nextUp = await text(page, testId('next-up-line'))
  await page.click(testId('start-now'))
  await page.waitForSelector(testId('roast-schedule'))
  const sideList = {
    roasted: await text(page, testId(`roast-schedule-row-${ROASTED_ID}`)),
    next: await text(page, testId(`roast-schedule-row-${NEXT_ID}`)),
  }
  await page.click(testId('abort-roast'))
  await page.click(testId('abort-cancel'))
  await page.waitForSelector(testId('app-shell'))
  return { jobCard, nextUp, sideList }
}

test('one roast and its batch read the same on every screen, in the units each locale chooses', async () => {
  let page = await openPage('en-GB')
  await invoke(page, 'roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(roastPayload()) })
  await page.context().close()

  const byLocale = {}
    // The weighed weights in each locale's unit: 12.04 kg in, 10.32 kg out, and the next batch's
  // 5.05 kg, in pounds with as many decimals as they were weighed to in kilograms.
  const WEIGHTS = {
    'en-GB': { in: '12.04 kg', out: '10.32 kg', next: '5.05 kg' },
    'en-US': { in: '26.54 lb', out: '22.75 lb', next: '11.13 lb' },
  }
  for (const [locale, unit] of [['en-GB', '°C'], ['en-US', '°F']]) {
    const weight = WEIGHTS[locale]
    page = await openPage(locale)
    const shown = await readScreens(page)
    if (locale === 'en-GB') {
      await page.click(testId('save-profile-save'))
      await page.waitForSelector(testId('save-profile-dialog'), { state: 'detached' })
    } else {
      await page.click(testId('save-profile-cancel'))
      await page.waitForSelector(testId('save-profile-dialog'), { state: 'detached' })
    }
    if (await page.locator(testId('roast-detail')).isVisible()) {
      await page.click(testId('roast-detail-close'))
      await page.waitForSelector(testId('roast-detail'), { state: 'hidden' })
    }
    shown.profile = await readProfileRow(page)
    Object.assign(shown, await readBatchScreens(page))
    assert.deepEqual(page.pageErrors, [], `${locale}: page errors`)
    byLocale[locale] = shown
    await page.context().close()

    const where = (what) => `${locale}: ${what} in ${JSON.stringify(shown, null, 1)}`
    // Times: the first crack at 258.6 s and the drop at 324.3 s read as the clock showed them;
    // the development is their difference on every screen.
    assert.deepEqual(shown.events, ['Charge · 0:00', 'Dry End · 2:30', 'First Crack · 4:18', 'Drop · 5:24'], where('events'))
    assert.equal(shown.totalTime, '5:24', where('total time'))
    assert.equal(shown.detailDuration, '5:24', where('duration'))
    assert.match(shown.history, / 5:24 /, where('history duration'))
    assert.equal(shown.preview.firstCrack, '4:18', where('preview first crack'))
    assert.equal(shown.preview.devTime, '1:06', where('preview development'))
    assert.equal(shown.profile.firstCrack, '4:18', where('profile first crack'))
    assert.equal(shown.profile.devTime, '1:06', where('profile development'))
    assert.match(shown.sideList.roasted, /5:24/, where('live list roast time'))
    // 66 s of a 324 s roast.
    assert.equal(shown.ratio, '20.4%', where('development ratio'))
    // Weights as they were weighed, on every screen that shows the batch.
    assert.equal(shown.detailIn, weight.in, where('detail in'))
    assert.equal(shown.detailOut, weight.out, where('detail out'))
    assert.ok(shown.history.includes(` ${weight.in} ${weight.out} `), where('history weights'))
    assert.equal(shown.preview.greenWeight, weight.in, where('preview green weight'))
    assert.equal(shown.jobCard.weight, weight.next, where('job card weight'))
    assert.ok(shown.nextUp.includes(`· ${weight.next} ·`), where('next up'))
    assert.ok(shown.sideList.next.includes(weight.next), where('live list next'))
    assert.ok(shown.sideList.roasted.includes(weight.in), where('live list roasted'))
    // No screen shows a weight in the other locale's unit.
    const other = locale === 'en-US' ? / kg\b/ : / lb\b/
    for (const text of [shown.history, shown.detailIn, shown.detailOut, shown.preview.greenWeight, shown.jobCard.weight, shown.nextUp, shown.sideList.next, shown.sideList.roasted]) {
      assert.doesNotMatch(text, other, where('the unit of every weight'))
    }
    // Temperatures in the locale's unit, the same before and after the profile is saved.
    assert.ok(shown.preview.chargeTemp.endsWith(unit), where('preview unit'))
    assert.equal(shown.preview.chargeTemp, shown.profile.charge, where('charge temperature'))
    assert.equal(shown.preview.dropTemp, shown.profile.drop, where('drop temperature'))
    assert.equal(shown.preview.targetLoss, shown.profile.targetLoss, where('target loss'))
  }
  // The times read the same in both locales.
  for (const key of ['events', 'totalTime', 'ratio']) assert.deepEqual(byLocale['en-GB'][key], byLocale['en-US'][key], key)
})
