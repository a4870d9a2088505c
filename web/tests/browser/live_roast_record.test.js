// ctest-timeout: 600
// A roast against the real core is stored as the roaster saw it: the machine, operator and target
// profile the toolbar showed, figures that say so when the feed stops, a clock that stops at the
// drop, and the end of cooling marked while the batch is weighed out.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { openBatchPage, startNextBatch, storedPayload, testId, weighedBatch } from './liveBatch.js'
import { enterApp, invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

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

const MACHINE = { uuid: 'a7d7c9a4-4a35-4c1e-9a8e-2f1c0d5b7e01', name: 'Roaster 15', archived_at: null, is_active: true }
const OPERATOR = { didadir_event_uuid: 'b1c2d3e4-0000-4000-8000-000000000001', name: 'Mia Roaster', email: 'mia@example.test', sync_status: 'pending' }

async function simulatedSession(page) {
  const profile = await invokeNative(page, 'hardware_profile_validate', {
    json: JSON.stringify({ id: 'record-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
  await invokeNative(page, 'hardware_start', { profile })
}

const clockSeconds = async (page) => {
  const [m, s] = (await page.locator(testId('roast-clock')).textContent()).trim().split(':').map(Number)
  return m * 60 + s
}

// Picks a name from one of the roast toolbar's pickers.
async function pick(page, picker, name) {
  await page.click(testId(picker))
  await page.locator('.v-overlay--active .v-list-item', { hasText: name }).click()
  await waitFor(async () => (await page.locator(testId(picker)).textContent()).includes(name), `${name} in the toolbar`)
}

test('a batch without machine, operator or profile shows none and is stored with what the roaster picked; stale figures show as such; the clock stops at the drop and cooling ends after it', async () => {
  const { page } = await openBatchPage(chromium.browser, program, {
    kg: 12,
    batch: 'SHOWN-REC-1',
    settings: { machines: JSON.stringify([MACHINE]), 'team.v2': JSON.stringify([OPERATOR]), 'events.coolingEnd': 'true' },
  })
  await invokeNative(page, 'coffee_profiles_create_local', { input: { name: 'Pink Bourbon light' }, outboxPayload: '{}' })
  await page.reload({ waitUntil: 'load' })
  await simulatedSession(page)
  await startNextBatch(page, 'SHOWN-REC-1')
  // The batch names none: the toolbar shows none rather than whatever comes first on a list.
  assert.match(await page.locator(testId('machine-picker')).textContent(), /No machine/)
  assert.match(await page.locator(testId('operator-picker')).textContent(), /No operator/)
  assert.match(await page.locator(testId('profile-picker')).textContent(), /No profile/)
  await pick(page, 'machine-picker', 'Roaster 15')
  await pick(page, 'operator-picker', 'Mia Roaster')
  await pick(page, 'profile-picker', 'Pink Bourbon light')
  await page.keyboard.press('Escape')

  await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
  await page.click(testId('event-charge'))
  await waitFor(async () => (await clockSeconds(page)) >= 3, 'three seconds of roast', 30000)
  // The feed stops: its last figures do not stand as if live; they come back with the feed.
  await invokeNative(page, 'hardware_stop')
  const bt = page.locator(testId('readout-bt'))
  await waitFor(async () => (await bt.textContent()).trim() === '—', 'the bean temperature shown as not current', 20000)
  assert.equal(await page.locator(testId('roast-readouts')).getAttribute('data-stale'), 'true')
  await simulatedSession(page)
  await waitFor(async () => (await bt.textContent()).trim() !== '—', 'the bean temperature back with the feed', 30000)
  await page.click(testId('event-drop'))
  await page.waitForSelector(testId('drop-dialog'))
  const dropClock = (await page.locator(testId('roast-clock')).textContent()).trim()
  // The feed runs on while the batch cools: the clock stays at the drop.
  await waitFor(async () => (await invokeNative(page, 'hardware_status')).diagnostics?.totalSamples > 0, 'the session counting samples')
  const before = (await invokeNative(page, 'hardware_status')).diagnostics.totalSamples
  await waitFor(async () => (await invokeNative(page, 'hardware_status')).diagnostics.totalSamples >= before + 10, 'two more seconds of feed', 30000)
  assert.equal((await page.locator(testId('roast-clock')).textContent()).trim(), dropClock)

  await page.click(testId('drop-cooling-end'))
  await page.waitForSelector(testId('drop-cooling-end-time'))
  await page.click(testId('drop-skip'))
  const payload = await storedPayload(page)
  await invokeNative(page, 'hardware_stop')

  assert.deepEqual(
    [payload.meta.machine_name, payload.meta.operator_name, payload.meta.profile_name],
    ['Roaster 15', 'Mia Roaster', 'Pink Bourbon light'],
  )
  const cooling = payload.events.find((event) => event.type === 'coolingEnd')
  assert.ok(cooling && cooling.time_seconds > payload.drop_seconds, `cooling end at ${cooling?.time_seconds} s, drop at ${payload.drop_seconds} s`)

  // The next batch names none either: nothing of the roast before carries over to it.
  await weighedBatch(page, 10, 'SHOWN-REC-2')
  await page.click(testId('nav-schedule'))
  await startNextBatch(page, 'SHOWN-REC-2')
  assert.match(await page.locator(testId('machine-picker')).textContent(), /No machine/)
  assert.match(await page.locator(testId('operator-picker')).textContent(), /No operator/)
  assert.match(await page.locator(testId('profile-picker')).textContent(), /No profile/)
  await page.click(testId('abort-roast'))
  await page.click(testId('abort-cancel'))
  await page.waitForSelector(testId('app-shell'))
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

// The actions a schedule row's dialog offers (its Close aside), each as its text and whether it can be pressed.
async function rowButtons(page, num) {
  await page.click(testId(`schedule-row-${num}`))
  const dialog = page.locator(testId('schedule-row-dialog'))
  await dialog.waitFor()
  const buttons = await dialog
    .locator('.v-card-actions .v-btn')
    .evaluateAll((list) => list.map((b) => `${b.textContent.trim()}${b.disabled ? ' (disabled)' : ''}`).filter((text) => text !== 'Close'))
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('schedule-row-dialog'), { state: 'detached' })
  return buttons
}

const lastButton = async (page, num) => (await rowButtons(page, num)).at(-1)

test('the Start buttons follow the roast: free for a batch left before its charge, held while a charged batch roasts and after a reload, free again once it is given up; the rail shows the feed running', async () => {
  const { page, num: laterNum } = await openBatchPage(chromium.browser, program, { kg: 10, batch: 'LEFT-LATER' })
  const num = await weighedBatch(page, 10, 'LEFT-FIRST')
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  await page.click(testId('nav-schedule'))
  assert.equal(await page.locator(testId('nav-live-dot')).count(), 0)
  await simulatedSession(page)
  await page.waitForSelector(testId('nav-live-dot'))

  await startNextBatch(page, 'LEFT-FIRST')
  await page.click(testId('back-to-schedule'))
  await page.waitForSelector(testId('destination-schedule'))
  assert.equal(await page.locator(testId('nav-live-dot')).count(), 1)
  // Nothing roasts: every weighed batch, the one left included, can be started.
  for (const row of [laterNum, num]) assert.equal(await lastButton(page, row), 'Start', `batch ${row} can be started`)

  // Charged and left: the other batch waits for it, and the roasting one leads back to it.
  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('roast-view'))
  await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
  await page.click(testId('event-charge'))
  await page.click(testId('back-to-schedule'))
  await page.waitForSelector(testId('destination-schedule'))
  assert.equal(await lastButton(page, laterNum), 'Roast in progress (disabled)')
  assert.deepEqual(await rowButtons(page, num), ['View Live'])

  // A reload keeps the roast: the page goes straight to it, and the other batch still waits for it.
  await page.reload({ waitUntil: 'load' })
  await page.waitForSelector(testId('roast-view'), { timeout: 60000 })
  await page.click(testId('back-to-schedule'))
  await page.waitForSelector(testId('destination-schedule'))
  assert.equal(await lastButton(page, laterNum), 'Roast in progress (disabled)')
  assert.deepEqual(await rowButtons(page, num), ['View Live'])

  // Given up, the roast holds neither batch: both can be started again.
  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('roast-view'))
  await page.click(testId('abort-roast'))
  await page.click(testId('abort-cancel'))
  await page.waitForSelector(testId('destination-schedule'))
  for (const row of [laterNum, num]) assert.equal(await lastButton(page, row), 'Start', `batch ${row} can be started again`)

  await invokeNative(page, 'hardware_stop')
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

test('a finished batch shows as done with its roast time in the next roast’s schedule list', async () => {
  const { page, num: laterNum } = await openBatchPage(chromium.browser, program, { kg: 10, batch: 'DONE-SECOND' })
  const firstNum = await weighedBatch(page, 10, 'DONE-FIRST')
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  await simulatedSession(page)
  await startNextBatch(page, 'DONE-FIRST')
  await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
  await page.click(testId('event-charge'))
  await waitFor(async () => (await clockSeconds(page)) >= 2, 'two seconds of roast', 30000)
  await page.click(testId('event-drop'))
  await page.waitForSelector(testId('drop-dialog'))
  const dropClock = await clockSeconds(page)
  await page.click(testId('drop-skip'))
  await page.waitForSelector(testId('app-shell'))

  await startNextBatch(page, 'DONE-SECOND')
  const row = page.locator(testId(`roast-schedule-row-${firstNum}`))
  const roastTime = `0:${String(dropClock).padStart(2, '0')}`
  await waitFor(async () => (await row.locator('.v-list-item__append').textContent()).trim() === `Done · ${roastTime}`, `the first batch done in ${roastTime}`, 30000)
  assert.equal((await row.locator('.roast-schedule__marker').textContent()).trim(), '✓')
  // The batch to roast now is listed before the finished one.
  const order = await page.locator('[data-testid^="roast-schedule-row-"]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-testid')))
  assert.ok(order.indexOf(`roast-schedule-row-${laterNum}`) < order.indexOf(`roast-schedule-row-${firstNum}`), order.join(', '))

  await page.click(testId('abort-roast'))
  await page.click(testId('abort-cancel'))
  await invokeNative(page, 'hardware_stop')
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})
