// The schedule screen in Chromium against the real core and the fake cloud: row actions online and
// offline, a refused action, the weighing list and a printed job card.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import jsQR from 'jsqr'
import { PNG } from 'pngjs'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitForDialogOpened } from './support.js'

const TOKEN = 'qmr_live_scheduleTest-4R'

let chromium
before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

const openPage = (program) => openProgramPage(chromium.browser, program)

const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

async function connect(page, cloud) {
  await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click('[data-testid="connect-button"]')
  await page.waitForSelector('[data-testid="app-shell"]')
}

// Entering the frame lands on the schedule; passing through another destination opens it afresh, so
// it reads the rows this test wrote behind its back.
async function openSchedule(page) {
  await page.click('[data-testid="nav-live"]')
  await page.click('[data-testid="nav-schedule"]')
  await page.waitForSelector('[data-testid="schedule-table"]')
}

const row = (page, num) => page.locator(`[data-testid="schedule-row-${num}"]`)

async function markWeighed(page, num, kg) {
  await row(page, num).click()
  await page.waitForSelector('[data-testid="schedule-row-dialog"]')
  await page.locator('[data-testid="actual-weight"] input').fill(String(kg))
  await page.click('[data-testid="mark-weighed"]')
  await page.waitForSelector('[data-testid="schedule-row-dialog"]', { state: 'detached' })
}

function cloudRow(id, fields = {}) {
  return { id, green: 'Kenya AA', weight: '12.0 kg', date: today(), time: '09:00', status: 'planned', weight_state: 'pending', batch_number: `C-${id}`, ...fields }
}

async function pendingEvents(page) {
  const events = await invoke(page, 'inventory_outbox_pending')
  return events.map((e) => ({ type: e.event_type, payload: JSON.parse(e.payload) }))
}

test('online: a cloud row is weighed with one POST; a refused one stays as it was and says why; offline the same change is queued', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.store.schedule.rows.push(cloudRow(812), cloudRow(813, { green: 'Brazil Cerrado' }))
  try {
    const page = await openPage(program)
    await connect(page, cloud)
    await openSchedule(page)
    await row(page, 812).waitFor()

    // A planned batch moved to another time: the time is picked from its list, opened from the
    // keyboard at the time in force, and Enter in the time field then saves, as it does in a form.
    await row(page, 812).click()
    await page.waitForSelector('[data-testid="schedule-row-dialog"]')
    await page.click('[data-testid="row-edit"]')
    const edit = page.locator('[data-testid="schedule-edit-dialog"]')
    const time = edit.locator('.v-input[data-time]')
    // The row's dialog gives the focus back to its row once it has gone.
    await page.waitForSelector('[data-testid="schedule-row-dialog"]', { state: 'detached' })
    // The dialog takes the focus once it has grown in, from a list opened in it meanwhile too.
    await waitForDialogOpened(page, '[data-testid="schedule-edit-dialog"]')
    await time.locator('input').focus()
    await page.keyboard.press('ArrowDown')
    await page.waitForFunction(() => document.activeElement?.matches('.v-overlay--active .v-list-item--active') && document.activeElement.textContent.trim() === '09:00')
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-testid="schedule-edit-dialog"] .v-input[data-time="09:05"]')
    await time.locator('input').focus()
    await page.keyboard.press('Enter')
    await edit.waitFor({ state: 'detached' })
    assert.deepEqual(cloud.calls('/api/bridge/schedules/812/adjust').map((r) => r.json), [{ scheduled_date: today(), scheduled_time: '09:05', roast_notes: '' }])

    await markWeighed(page, 812, 12.05)
    await row(page, 812).locator('[data-testid="status-ready"]').waitFor()
    assert.deepEqual(cloud.calls('/api/bridge/schedules/812/mark-weighed').map((r) => r.json), [{ actual_green_kg: 12.05 }])
    assert.equal(cloud.store.schedule.rows[0].weight_state, 'weighed_out')

    cloud.setRoute('POST', '/api/bridge/schedules/:id/mark-weighed', { status: 500, body: { message: 'boom' } })
    await markWeighed(page, 813, 11.9)
    await page.waitForSelector('[data-testid="action-error"]')
    assert.match(await page.locator('[data-testid="action-error"]').textContent(), /HTTP 500/)
    await row(page, 813).locator('[data-testid="status-planning"]').waitFor()
    assert.equal(cloud.calls('/api/bridge/schedules/813/mark-weighed').length, 1)
    assert.deepEqual(await pendingEvents(page), [], 'a refused change was queued as well')

    // Offline, with the cloud's rows from the cache: the change waits in the outbox for the cloud.
    await invoke(page, 'settings_set', { key: 'connection.mode', value: 'offline' })
    await page.evaluate(() => localStorage.setItem('didadir.connection.mode', 'offline'))
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openSchedule(page)
    await page.waitForSelector('[data-testid="offline-banner"]')
    const before = cloud.calls().length
    await markWeighed(page, 813, 11.9)
    await row(page, 813).locator('[data-testid="status-ready"]').waitFor()
    assert.deepEqual(await pendingEvents(page), [{ type: 'schedule.weighed_out', payload: { actual_green_kg: 11.9, schedule_id: 813 } }])
    assert.equal(cloud.calls().length, before, 'offline, nothing went to the cloud')
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  } finally {
    await cloud.close()
    await program.stop()
  }
})

// Holds each answer of today's schedule until the test gives it; `next()` waits for the next request.
function holdScheduleAnswers(cloud) {
  const waiting = []
  const arrived = []
  cloud.setRoute('GET', '/api/bridge/schedule/today', () => {
    const answer = new Promise((resolve) => arrived.push(resolve))
    waiting.shift()?.()
    return answer
  })
  return {
    next: async () => {
      if (arrived.length === 0) await new Promise((resolve) => waiting.push(resolve))
      return arrived.shift()
    },
  }
}

const bannerText = async (page, testid) => (await page.locator(`[data-testid="${testid}"]`).textContent()).trim()

test('a failed fetch says so with a retry and keeps the last rows marked; each entry fetches once; offline by choice nothing claims to reconnect', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  const todayPath = '/api/bridge/schedule/today'
  try {
    // The cloud answers 500 from the start: the screen says so, and not that nothing is planned.
    cloud.setRoute('GET', todayPath, { status: 500, body: { message: 'boom' } })
    const page = await openPage(program)
    await connect(page, cloud)
    await page.waitForSelector('[data-testid="schedule-fetch-error"]')
    assert.equal(await bannerText(page, 'schedule-fetch-error-text'), "Couldn't load today's schedule from Quillmor.")
    assert.equal(await page.locator('[data-testid="schedule-empty"]').count(), 0)

    cloud.resetRoutes()
    cloud.store.schedule.rows.push(cloudRow(812))
    await page.click('[data-testid="schedule-retry"]')
    await row(page, 812).waitFor()
    await page.waitForSelector('[data-testid="schedule-fetch-error"]', { state: 'detached' })

    // One fetch per entry (from a screen that has no schedule of its own).
    const held = holdScheduleAnswers(cloud)
    await page.click('[data-testid="nav-green-beans"]')
    const before = cloud.calls(todayPath).length
    await page.click('[data-testid="nav-schedule"]')
    ;(await held.next())({ status: 200, body: { data: [cloudRow(812), cloudRow(814)] } })
    await row(page, 814).waitFor()
    assert.equal(cloud.calls(todayPath).length, before + 1, 'the schedule screen fetched the day more than once on entry')

    // A failure after a good fetch keeps those rows and says how old they are.
    cloud.setRoute('GET', todayPath, { status: 500, body: { message: 'boom' } })
    await page.click('[data-testid="nav-live"]')
    await page.click('[data-testid="nav-schedule"]')
    await page.waitForSelector('[data-testid="schedule-fetch-error"]')
    assert.match(
      await bannerText(page, 'schedule-fetch-error-text'),
      /^Couldn't load today's schedule from Quillmor\. Showing the schedule from \d+ (seconds|minutes) ago\.$/,
    )
    await row(page, 814).waitFor()

    // Working offline by choice, with the cached rows: nothing is reconnecting.
    await invoke(page, 'settings_set', { key: 'connection.mode', value: 'offline' })
    await page.evaluate(() => localStorage.setItem('didadir.connection.mode', 'offline'))
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openSchedule(page)
    await page.waitForSelector('[data-testid="offline-banner"]')
    assert.match(await bannerText(page, 'offline-banner'), /^Working offline — showing the schedule from \d+ (seconds|minutes) ago\.$/)
    await row(page, 814).waitFor()
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  } finally {
    await cloud.close()
    await program.stop()
  }
})

async function createLocal(page, fields, allocations = null) {
  const input = { dry_inventory_id: -5, green_weight_kg: 8, scheduled_date: today(), bean_name_snapshot: 'Finca Lerida', batch_number: null, ...fields }
  const answer = await invoke(page, 'schedules_create_local', { input, outboxPayload: '{}', allocations })
  return answer.schedule
}

test('offline: the weighing list confirms a local batch, and its job card prints at the label size with a QR code of its batch label, not its local uuid', async () => {
  const program = await startProgram()
  try {
    const page = await openPage(program)
    await enterApp(page)
    const weighed = await createLocal(page, { batch_number: 'WL-1', scheduled_time: '08:00' })
    const printed = await createLocal(page, { batch_number: 'JC-7', green_weight_kg: 12, roaster_name_snapshot: 'S15' })
    await openSchedule(page)
    await row(page, weighed.local_num).waitFor()
    // Nothing was ever fetched: the banner names this machine's own roasts, and the user chose offline.
    assert.equal(await bannerText(page, 'offline-banner'), 'Working offline — showing the roasts planned on this machine.')

    await page.click('[data-testid="open-weighing-list"]')
    await page.waitForSelector('[data-testid="weighing-list"]')
    assert.match(await page.locator('[data-testid="weigh-summary"]').textContent(), /0 of 2 weighed/)
    const entry = page.locator(`[data-testid="weigh-row-${weighed.local_num}"] [data-testid="weigh-entry"] input`)
    assert.equal(await entry.inputValue(), '8')
    await entry.fill('8.0456')
    await entry.press('Enter')
    await page.waitForSelector('[data-testid="weigh-confirm-dialog"]')
    assert.match(await page.locator('[data-testid="weigh-confirm-dialog"]').textContent(), /Mark batch WL-1 weighed out at 8\.046 kg\?/)
    await page.click('[data-testid="weigh-confirm-yes"]')
    await page.waitForFunction(() => /1 of 2 weighed/.test(document.querySelector('[data-testid="weigh-summary"]')?.textContent ?? ''))
    assert.deepEqual(await pendingEvents(page).then((events) => events.filter((e) => e.type === 'schedule.weighed_out')), [
      { type: 'schedule.weighed_out', payload: { actual_green_kg: 8.046, didadir_local_schedule_uuid: weighed.local_uuid } },
    ])
    const stored = await invoke(page, 'schedules_list_unsynced')
    assert.equal(stored.find((r) => r.local_num === weighed.local_num).weight_state, 'weighed_out')
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-testid="weighing-list"]', { state: 'detached' })

    // The job card: printing keeps the card alone on a page of the label's size.
    await row(page, printed.local_num).click()
    await page.click('[data-testid="row-print"]')
    await page.waitForSelector('[data-testid="job-card-dialog"]')
    assert.equal(await page.locator('[data-testid="job-card-batch"]').textContent(), 'JC-7')
    await page.click('[data-testid="label-preset"]')
    await page.locator('.v-overlay--active .v-list-item', { hasText: '4″ × 4″ thermal' }).click()
    const qrShot = await page.locator('[data-testid="job-card-qr"]').screenshot()
    const png = PNG.sync.read(qrShot)
    const code = jsQR(new Uint8ClampedArray(png.data), png.width, png.height)
    assert.equal(code?.data, 'JC-7')

    // Hold the page in its printing state: the native print is unavailable in the loopback host, the
    // page falls back to its own print, which here only records the call and freezes the next frame.
    await page.evaluate(() => {
      window.printCalls = 0
      window.print = () => {
        window.printCalls += 1
        window.requestAnimationFrame = () => 0
      }
    })
    await page.click('[data-testid="print-job-card"]')
    await page.waitForFunction(() => window.printCalls === 1 && document.body.classList.contains('printing-job-card'))
    const pdf = Buffer.from(await page.pdf({ preferCSSPageSize: true, printBackground: true })).toString('latin1')
    const boxes = [...pdf.matchAll(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/g)].map((m) => [Number(m[1]), Number(m[2])])
    assert.ok(boxes.length >= 1, 'the PDF has no page')
    // 101.6 mm is 288 points.
    for (const [w, h] of boxes) {
      assert.ok(Math.abs(w - 288) < 1 && Math.abs(h - 288) < 1, `page of ${w} × ${h} pt`)
    }
    assert.equal(boxes.length, 1, 'the card ran over onto a second page')
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  } finally {
    await program.stop()
  }
})

test('a search typed on the second page of a long schedule shows the first page of the matching rows with their count; clearing the filters shows every row again', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  for (let i = 0; i < 130; i++) cloud.store.schedule.rows.push(cloudRow(900 + i, { green: i % 2 ? 'Brazil Cerrado' : 'Kenya AA' }))
  try {
    const page = await openPage(program)
    await connect(page, cloud)
    await openSchedule(page)
    const count = page.locator('[data-testid="schedule-count"]')
    const pager = page.locator('.table-pager')
    const shownGreens = () => page.locator('[data-testid="schedule-table"] tbody tr td.cell-name').allTextContents()
    await count.filter({ hasText: 'Rows: 130' }).waitFor()
    await pager.getByRole('button', { name: 'Next' }).click()
    await pager.filter({ hasText: '51–100 of 130' }).waitFor()

    await page.locator('[data-testid="schedule-search"] input').pressSequentially('brazil')
    await count.filter({ hasText: 'Rows: 65' }).waitFor()
    await pager.filter({ hasText: '1–50 of 65' }).waitFor()
    const greens = await shownGreens()
    assert.equal(greens.length, 50)
    assert.deepEqual([...new Set(greens.map((text) => text.trim()))], ['Brazil Cerrado'])

    await page.click('[data-testid="clear-filters"]')
    await count.filter({ hasText: 'Rows: 130' }).waitFor()
    await pager.filter({ hasText: '1–50 of 130' }).waitFor()
    assert.equal(await page.locator('[data-testid="schedule-search"] input').inputValue(), '')
    assert.equal((await shownGreens()).length, 50)
  } finally {
    await cloud.close()
    await program.stop()
  }
})
