// ctest-timeout: 600
// The roast history and detail in Chromium against the real core and the fake cloud: a stored
// roast is listed once beside the schedule, its detail shows the curve and its figures, shapes
// placed on the chart are stored in °C, markup that cannot be read is never overwritten, and at
// most four other roasts are drawn beside one.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { finishedRoast } from '../support/finishedRoast.js'
import { contrastProblems, namelessControls } from './a11y.js'
import { invokeNative as invoke, launchBrowser, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_roastHistory-7Q'
const ROAST = '0b9c1e52-6d1f-4c43-9a0e-5f2d7a1c0001'
const UNMARKED = '0b9c1e52-6d1f-4c43-9a0e-5f2d7a1c0002'

let chromium
before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

// A roast stored for batch `batch` of the schedule row `scheduleId` (null: made without one).
const payload = ({ batch, ...roast }) => finishedRoast({ ...roast, meta: { batch_number: batch } })

async function openPage(program, locale = 'en-GB') {
  const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 1000 }, locale })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  return page
}

// A fresh page on a program that works offline, past the connect screen.
async function openOffline(program) {
  let page = await openPage(program)
  await invoke(page, 'settings_set', { key: 'connection.mode', value: 'offline' })
  await page.context().close()
  page = await openPage(program)
  const first = await page.waitForSelector('[data-testid="app-shell"], [data-testid="use-offline"]')
  if ((await first.getAttribute('data-testid')) === 'use-offline') await first.click()
  await page.waitForSelector('[data-testid="app-shell"]')
  return page
}

async function openRoasts(page) {
  await page.click('[data-testid="nav-schedule"]')
  await page.click('[data-testid="nav-roasts"]')
  await page.waitForSelector('[data-testid="roasts-table"]')
}

async function openDetail(page, uuid) {
  await page.click(`[data-testid="roast-row-${uuid}"]`)
  await page.waitForSelector('[data-testid="roast-detail"]')
}

// Arms a markup tool and waits until the toolbar shows it armed: a click on the plot before then
// places nothing.
async function chooseTool(page, tool) {
  await page.click(`[data-testid="analysis-tool-${tool}"]`)
  await page.waitForSelector(`[data-testid="analysis-tool-${tool}"][aria-pressed="true"]`)
}

// The main plot of the chart: 56 px in from the left, 70 px from the right, from 5 % of the
// height down over 53 % of it (three lanes below). fx, fy: fractions of that plot from top left.
// The click waits for the chart to have drawn its axes (it lists the texts it drew once it has)
// and for its drawing to hold still over two frames: the detail opens with a transition, and a
// click computed from a box still moving lands beside the plot, as one on a chart with no axes yet
// lands on no value. The plot is placed from the drawing's own box, not its frame's: the chart
// follows its frame's size a moment later (its resizing is throttled), so a click placed from the
// frame can land outside the plot the chart has drawn.
async function clickPlot(page, fx, fy, click = (x, y) => page.mouse.click(x, y)) {
  const box = await waitFor(
    () =>
      page.evaluate(
        () =>
          new Promise((resolve) => {
            const frame = document.querySelector('.analysis-frame__canvas')
            const place = () => JSON.stringify(frame?.querySelector('canvas')?.getBoundingClientRect())
            const before = place()
            requestAnimationFrame(() =>
              requestAnimationFrame(() => {
                const texts = document.querySelector('[data-testid="analysis-chart"]')?.getAttribute('data-texts') ?? '[]'
                const drawn = frame !== null && frame.querySelector('canvas') !== null && texts !== '[]'
                resolve(drawn && place() === before ? JSON.parse(before) : null)
              }),
            )
          }),
      ),
    'the chart drawn and holding still',
  )
  const x = box.x + 56 + fx * (box.width - 126)
  const y = box.y + box.height * (0.05 + 0.53 * fy)
  await click(x, y)
}

// Presses on the plot, then moves onto the same point, so that the chart draws its pointer there
// before the button is released.
async function clickPlotAsPointerAppears(page, fx, fy) {
  await clickPlot(page, fx, fy, async (x, y) => {
    await page.evaluate(
      ([x, y]) =>
        new Promise((resolve) => {
          const canvas = document.elementFromPoint(x, y)
          const send = (type) => canvas.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y, bubbles: true, cancelable: true, view: window }))
          send('mousedown')
          send('mousemove')
          requestAnimationFrame(() =>
            requestAnimationFrame(() => {
              send('mouseup')
              send('click')
              resolve()
            }),
          )
        }),
      [x, y],
    )
  })
}

const storedShapes = async (page, uuid) => {
  const text = await invoke(page, 'chart_analysis_get', { target: `roast:${uuid}` })
  return text === null ? [] : JSON.parse(text)
}
const near = (actual, expected, tolerance, what) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not within ${tolerance} of ${expected}`)

test('a stored roast is listed once, its detail shows curve, turning point and development ratio, and its markup is stored in °C', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.store.schedule.rows.push(
    { id: 801, green: 'Kenya AA', weight: '12.0 kg', date: '2026-03-05', time: '09:30', status: 'roasted', weight_state: 'weighed_out', batch_number: 'B-801' },
    { id: 802, green: 'Kenya AA', weight: '12.0 kg', date: '2026-03-04', time: '10:00', status: 'done', weight_state: 'weighed_out', batch_number: 'B-802' },
  )
  try {
    const page = await openPage(program)
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')

    const events = [
      { type: 'charge', time_seconds: 0, timestamp_ms: 1 },
      { type: 'dryEnd', time_seconds: 270, timestamp_ms: 2 },
      { type: 'firstCrackStart', time_seconds: 585, timestamp_ms: 3 },
      { type: 'drop', time_seconds: 720, timestamp_ms: 4 },
    ]
    await invoke(page, 'roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(payload({ uuid: ROAST, scheduleId: 801, batch: 'B-801', events })) })
    await invoke(page, 'roasts_insert', { localUuid: UNMARKED, payloadJson: JSON.stringify(payload({ uuid: UNMARKED, scheduleId: null, batch: 'B-900', events: [] })) })
    // Markup that is not JSON cannot be read back.
    await invoke(page, 'chart_analysis_save', { target: `roast:${UNMARKED}`, shapes: 'not json' })

    await openRoasts(page)
    await page.waitForSelector(`[data-testid="roast-row-${ROAST}"]`)
    // The schedule row the roast was made for is not listed beside it; the other finished one is.
    await page.waitForSelector('[data-testid="roast-row-802"]')
    assert.equal(await page.locator('[data-testid="roast-row-801"]').count(), 0)
    assert.equal(await page.locator('tr[data-testid^="roast-row-"]').count(), 3)
    assert.match(await page.locator(`[data-testid="roast-row-${ROAST}"]`).innerText(), /B-801\s+Mar 5 2026 \d\d:\d\d\s+Kenya AA\s+House\s+L12\s+Ana\s+12\.0 kg\s+10\.2 kg\s+15\.0%\s+12:00\s+—/)

    await openDetail(page, ROAST)
    const strip = (key) => page.locator(`[data-testid="roast-strip-${key}"] [data-testid="value"]`).innerText()
    assert.equal(await strip('turningPoint'), '1:30 · 92°')
    assert.equal(await strip('totalTime'), '12:00')
    assert.equal(await strip('developmentRatio'), '18.8%')
    assert.deepEqual(await page.locator('[data-testid="roast-event"]').allInnerTexts(), ['Charge · 0:00', 'Dry End · 4:30', 'First Crack · 9:45', 'Drop · 12:00'])
    assert.equal(await page.locator('.analysis-frame__canvas canvas').count() > 0, true)
    assert.deepEqual(await contrastProblems(page), [], 'detail: contrast')
    assert.deepEqual(await namelessControls(page), [], 'detail: accessible names')

    // Three shapes; the chart spans 0–780 s and 0–240 °C, and a click lands within a few pixels.
    await chooseTool(page, 'hline')
    await clickPlot(page, 0.5, 0.3)
    await chooseTool(page, 'vline')
    await clickPlot(page, 0.5, 0.5)
    await chooseTool(page, 'trend')
    await clickPlot(page, 0.25, 0.6)
    assert.equal(await page.locator('[data-testid="analysis-hint"]').innerText(), 'Click the trend end point')
    await clickPlot(page, 0.75, 0.2)
    await waitFor(async () => (await storedShapes(page, ROAST)).length === 3, 'three stored shapes')
    const [hline, vline, trend] = await storedShapes(page, ROAST)
    assert.deepEqual([hline.kind, vline.kind, trend.kind], ['hline', 'vline', 'trend'])
    assert.deepEqual([hline.color, vline.color, trend.color], ['#f59e0b', '#38bdf8', '#a3e635'])
    near(hline.y, 168, 4, 'horizontal line °C')
    near(vline.x, 390, 4, 'vertical line seconds')
    assert.ok(Number.isInteger(vline.x))
    near(trend.x, 195, 4, 'trend start seconds')
    near(trend.y, 96, 4, 'trend start °C')
    near(trend.x2, 585, 4, 'trend end seconds')
    near(trend.y2, 192, 4, 'trend end °C')
    assert.equal(await page.locator('[data-testid^="analysis-shape-"]').count(), 3)

    // Its curve becomes a coffee profile with the targets read from it.
    await page.click('[data-testid="roast-detail-save-profile"]')
    await page.waitForSelector('[data-testid="save-profile-dialog"]')
    assert.equal(await page.locator('[data-testid="save-profile-name"] input').inputValue(), 'Kenya AA profile')
    await waitFor(async () => (await page.locator('[data-testid="save-profile-chargeTemp"]').innerText()) === '200 °C', 'the preview')
    assert.equal(await page.locator('[data-testid="save-profile-firstCrack"]').innerText(), '9:45')
    assert.equal(await page.locator('[data-testid="save-profile-devTime"]').innerText(), '2:15')
    assert.equal(await page.locator('[data-testid="save-profile-greenWeight"]').innerText(), '12.0 kg')
    await page.click('[data-testid="save-profile-save"]')
    await page.waitForSelector('[data-testid="save-profile-dialog"]', { state: 'detached' })
    const profile = (await invoke(page, 'coffee_profiles_list')).find((p) => p.name === 'Kenya AA profile')
    assert.ok(profile, 'the new profile is stored')
    assert.equal(profile.target_first_crack_time_seconds, 585)
    assert.equal(profile.target_development_time_seconds, 135)
    assert.equal(profile.target_drop_temperature, 210)
    assert.equal(JSON.parse(profile.curve_points).samples.length, 361)
    // Made here: it carries the uuid of the event that takes it to the cloud.
    assert.equal(typeof profile.didadir_event_uuid, 'string')

    // A roast that recorded no events shows none, and its unreadable markup keeps the tools off.
    await page.click('[data-testid="roast-detail-close"]')
    await openDetail(page, UNMARKED)
    await page.waitForSelector('[data-testid="analysis-load-failed"]')
    assert.equal(await page.locator('[data-testid="roast-event"]').count(), 0)
    await page.waitForSelector('[data-testid="roast-events-none"]')
    assert.equal(await strip('developmentRatio'), '—')
    assert.equal(await page.locator('[data-testid="analysis-tool-hline"]').isDisabled(), true)
    await clickPlot(page, 0.5, 0.3)
    assert.equal(await invoke(page, 'chart_analysis_get', { target: `roast:${UNMARKED}` }), 'not json')

    // The same row and detail read in German and in Japanese: each language's decimal mark,
    // percent sign and day.
    for (const [locale, row, ratio] of [
      ['de-DE', /B-801\s+5\. März 2026 \d\d:\d\d\s+Kenya AA\s+House\s+L12\s+Ana\s+12,0 kg\s+10,2 kg\s+15,0\s%\s+12:00/, '18,8\u00a0%'],
      ['ja-JP', /B-801\s+2026年3月5日 \d\d:\d\d\s+Kenya AA\s+House\s+L12\s+Ana\s+12\.0 kg\s+10\.2 kg\s+15\.0%\s+12:00/, '18.8%'],
    ]) {
      await page.evaluate((code) => localStorage.setItem('didadir.locale', code), locale)
      await page.reload()
      await page.waitForSelector('[data-testid="app-shell"]')
      await waitFor(async () => (await page.evaluate(() => document.documentElement.lang)) === locale, `the page in ${locale}`)
      await openRoasts(page)
      await page.waitForSelector(`[data-testid="roast-row-${ROAST}"]`)
      assert.match(await page.locator(`[data-testid="roast-row-${ROAST}"]`).innerText(), row, locale)
      await openDetail(page, ROAST)
      assert.equal(await strip('developmentRatio'), ratio, locale)
    }

    // At the smallest window, in German and in American English (°F): the roasts fit without
    // sideways scrolling, their score column in sight, long names and all, and a profile's
    // temperatures each keep their figure and unit on one line.
    const LONG = '0b9c1e52-6d1f-4c43-9a0e-5f2d7a1c0003'
    const long = finishedRoast({
      uuid: LONG,
      meta: { batch_number: 'HOUSE-ESPRESSO-2026-0305-A', bean_name: 'Finca El Paraíso Lychee Double Anaerobic Thermal Shock', profile_name: 'Espresso · House v4 (Winter)', machine_name: 'Loring S15 Falcon #1', operator_name: 'Anna-Katharina Müller-Lüdenscheidt' },
    })
    await invoke(page, 'roasts_insert', { localUuid: LONG, payloadJson: JSON.stringify(long) })
    await invoke(page, 'coffee_profiles_create_local', {
      input: {
        name: 'Finca El Paraíso Lychee Double Anaerobic Thermal Shock — Espresso House v4 (Winter)',
        description: 'Gentle start, long Maillard, dropped early for sweetness in milk drinks and a clean finish',
        target_charge_temperature: 204.4,
        target_drop_temperature: 157.8,
        target_loss_percent: 14.5,
      },
      outboxPayload: '{}',
    })
    await page.setViewportSize({ width: 1024, height: 700 })
    for (const [locale, drop] of [
      ['de-DE', /^158\s°C$/],
      ['en-US', /^316\s°F$/],
    ]) {
      await page.evaluate((code) => localStorage.setItem('didadir.locale', code), locale)
      await page.reload()
      await page.waitForSelector('[data-testid="app-shell"]')
      await waitFor(async () => (await page.evaluate(() => document.documentElement.lang)) === locale, `the page in ${locale}`)
      await openRoasts(page)
      await page.waitForSelector(`[data-testid="roast-row-${LONG}"]`)
      const roastsTable = await page.$eval('[data-testid="roasts-table"]', (table) => {
        const wrapper = table.querySelector('.v-table__wrapper')
        const score = [...table.querySelectorAll('thead th')].pop().getBoundingClientRect()
        return { sideways: wrapper.scrollWidth - wrapper.clientWidth, scoreRight: Math.ceil(score.right), scoreWidth: score.width, window: window.innerWidth, widths: [...table.querySelectorAll('thead th')].map((th) => Math.round(th.getBoundingClientRect().width)) }
      })
      assert.equal(roastsTable.sideways, 0, `${locale}: the roasts table scrolls sideways: ${JSON.stringify(roastsTable)}`)
      assert.ok(roastsTable.scoreWidth > 0 && roastsTable.scoreRight <= roastsTable.window, `${locale}: the score column is cut: ${JSON.stringify(roastsTable)}`)
      await page.click('[data-testid="nav-profiles"]')
      await page.waitForSelector('[data-testid="profile-drop"]')
      const lines = await page.$$eval('[data-testid="profile-charge"], [data-testid="profile-drop"]', (cells) =>
        cells.map((cell) => {
          const range = document.createRange()
          range.selectNodeContents(cell)
          return { testid: cell.dataset.testid, text: cell.textContent.trim(), lines: new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size }
        }),
      )
      assert.ok(lines.some((cell) => cell.testid === 'profile-drop' && drop.test(cell.text)), `${locale}: the drop temperature reads ${drop}: ${JSON.stringify(lines)}`)
      assert.ok(lines.every((cell) => cell.lines === 1), `${locale}: a temperature split over lines: ${JSON.stringify(lines)}`)
    }
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await cloud.close()
    await program.stop()
  }
})

test('with Fahrenheit on the axis a horizontal line is still stored in °C, and a click is placed when the chart draws its pointer under it before the release', async () => {
  const program = await startProgram()
  try {
    const setup = await openPage(program)
    await invoke(setup, 'settings_set', { key: 'units.temperature', value: 'fahrenheit' })
    await invoke(setup, 'roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(payload({ uuid: ROAST, scheduleId: null, batch: 'B-1', events: [] })) })
    await setup.context().close()
    const page = await openOffline(program)
    await openRoasts(page)
    await openDetail(page, ROAST)
    await chooseTool(page, 'hline')
    // 10 % below the top of a 32–480 °F axis is 435.2 °F, which is 224 °C; the click lands within
    // a few pixels, while the axis value left unconverted would be stored as some 435.
    await clickPlot(page, 0.5, 0.1)
    await waitFor(async () => (await storedShapes(page, ROAST)).length === 1, 'the stored line')
    near((await storedShapes(page, ROAST))[0].y, 224, 5, 'line stored from a Fahrenheit axis')
    // A click is a click even when the chart's pointer is drawn under it between the press and the
    // release, as it is when the press comes right after the pointer arrives on a busy machine.
    await chooseTool(page, 'vline')
    await clickPlotAsPointerAppears(page, 0.5, 0.4)
    await waitFor(async () => (await storedShapes(page, ROAST)).length === 2, 'the line placed while the pointer appeared')
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await program.stop()
  }
})

// Keeps every list of texts the detail's chart writes as it draws (see drawnTexts.js), so that a
// drawing shown for a moment only is seen too.
const recordDrawings = (page) =>
  page.evaluate(() => {
    window.__drawings = []
    new MutationObserver((changes) => {
      for (const change of changes) {
        const texts = JSON.parse(change.target.getAttribute('data-texts') ?? '[]').map((box) => box.text)
        if (change.target.closest('[data-testid="roast-detail"]') && texts.length) window.__drawings.push(texts)
      }
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['data-texts'] })
  })

test('each detail opened in turn draws only its own roast and markup, at the size of its own window', async () => {
  const program = await startProgram()
  try {
    const setup = await openPage(program)
    // The second roast ends 15 °C hotter, and only the first has a line drawn on it.
    const hotter = payload({ uuid: UNMARKED, scheduleId: null, batch: 'B-2', events: [] })
    hotter.samples = hotter.samples.map((sample) => ({ ...sample, bt: sample.bt + 15 }))
    await invoke(setup, 'roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(payload({ uuid: ROAST, scheduleId: null, batch: 'B-1', events: [] })) })
    await invoke(setup, 'roasts_insert', { localUuid: UNMARKED, payloadJson: JSON.stringify(hotter) })
    await invoke(setup, 'chart_analysis_save', { target: `roast:${ROAST}`, shapes: JSON.stringify([{ id: 'line-1', kind: 'hline', y: 150, color: '#f59e0b' }]) })
    await setup.context().close()
    const page = await openOffline(program)
    await openRoasts(page)
    await recordDrawings(page)
    // Whatever the detail writes on the page's root element has the whole page behind it styled
    // again: opening and closing it must leave the root as it was.
    await page.evaluate(() => {
      window.__rootWrites = []
      new MutationObserver((records) => window.__rootWrites.push(...records.map((record) => record.attributeName))).observe(document.documentElement, {
        attributes: true,
      })
    })

    for (const [uuid, width, own, others] of [
      [ROAST, 1400, ['● 210°', '150°'], ['● 225°']],
      [UNMARKED, 1100, ['● 225°'], ['● 210°', '150°']],
      [ROAST, 1250, ['● 210°', '150°'], ['● 225°']],
    ]) {
      const what = `${uuid} at ${width} px`
      await page.setViewportSize({ width, height: 1000 })
      await page.evaluate(() => (window.__drawings = []))
      await openDetail(page, uuid)
      const drawings = await waitFor(
        () => page.evaluate((all) => (window.__drawings.some((texts) => all.every((text) => texts.includes(text))) ? window.__drawings : null), own),
        `${what}: its curve and markup drawn`,
      )
      for (const texts of drawings) assert.deepEqual(others.filter((text) => texts.includes(text)), [], `${what}: nothing of the roast before in any drawing`)
      const { frame, canvas } = await page.evaluate(() => {
        const box = (selector) => Math.round(document.querySelector(`[data-testid="roast-detail"] ${selector}`).getBoundingClientRect().width)
        return { frame: box('.analysis-frame__canvas'), canvas: box('.analysis-frame__canvas canvas') }
      })
      assert.equal(canvas, frame, `${what}: the chart fills its frame`)
      await page.click('[data-testid="roast-detail-close"]')
      await page.waitForSelector('[data-testid="roast-detail"]', { state: 'detached' })
    }
    assert.deepEqual(await page.evaluate(() => window.__rootWrites), [], 'the page root untouched by the details opened and closed')
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await program.stop()
  }
})

test('a roast is compared with four others at most: a fifth is refused with a notice until one is deselected', async () => {
  const program = await startProgram()
  try {
    const setup = await openPage(program)
    // Six roasts of one coffee on one machine, a day apart: one to open and five to offer.
    const uuids = Array.from({ length: 6 }, (_, i) => `0b9c1e52-6d1f-4c43-9a0e-5f2d7a1c01${String(i).padStart(2, '0')}`)
    for (const [i, uuid] of uuids.entries()) {
      const startedAt = `2026-03-${String(10 - i).padStart(2, '0')}T09:30:00.000Z`
      await invoke(setup, 'roasts_insert', { localUuid: uuid, payloadJson: JSON.stringify(payload({ uuid, scheduleId: null, batch: `C-${i}`, events: [], startedAt })) })
    }
    await setup.context().close()
    const page = await openOffline(program)
    await openRoasts(page)
    await openDetail(page, uuids[0])
    await page.click('[data-testid="roast-detail-compare"]')
    await page.waitForSelector('[data-testid="roast-compare"]')

    const option = (uuid) => page.locator(`[data-testid="roast-compare-option-${uuid}"]`)
    const pressed = async () => {
      const states = []
      for (const uuid of uuids.slice(1)) states.push(await option(uuid).getAttribute('aria-pressed'))
      return states
    }
    const badge = () => page.locator('[data-testid="roast-detail-compare"] .v-badge').innerText()
    assert.equal(await page.locator('[data-testid^="roast-compare-option-"]').count(), 5)

    for (const uuid of uuids.slice(1, 5)) await option(uuid).click()
    await waitFor(async () => (await badge()) === '4', 'four roasts compared')
    assert.equal(await page.locator('[data-testid="roast-compare-limit"] .v-snackbar__content').count(), 0)

    await option(uuids[5]).click()
    await page.waitForSelector('[data-testid="roast-compare-limit"] .v-snackbar__content')
    assert.match(await page.locator('[data-testid="roast-compare-limit"] .v-snackbar__content').innerText(), /up to 4 curves/)
    assert.deepEqual(await pressed(), ['true', 'true', 'true', 'true', 'false'])
    assert.equal(await badge(), '4')

    // With one deselected the fifth takes its place.
    await option(uuids[2]).click()
    await option(uuids[5]).click()
    await waitFor(async () => (await option(uuids[5]).getAttribute('aria-pressed')) === 'true', 'the fifth roast compared')
    assert.deepEqual(await pressed(), ['true', 'false', 'true', 'true', 'true'])
    assert.equal(await badge(), '4')
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await program.stop()
  }
})

test('save as profile waits for the curve and confirms; two roasts without a record do not share a compare selection; the cupping form offers the cloud batches', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.store.schedule.rows.push(
    { id: 801, green: 'Kenya AA', weight: '12.0 kg', date: '2026-03-05', time: '09:30', status: 'done', weight_state: 'weighed_out', batch_number: 'B-801' },
    { id: 802, green: 'Kenya AA', weight: '12.0 kg', date: '2026-03-04', time: '10:00', status: 'done', weight_state: 'weighed_out', batch_number: 'B-802' },
  )
  // The page's commands pass through here; while `holding`, every roasts_get waits for `release`.
  const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 1000 }, locale: 'en-GB' })
  let holding = false
  const held = []
  await context.routeWebSocket(/\/ipc(\?|$)/, (page) => {
    const core = page.connectToServer()
    page.onMessage((message) => {
      if (holding && String(message).includes('"roasts_get"')) held.push(() => core.send(message))
      else core.send(message)
    })
    core.onMessage((message) => page.send(message))
  })
  const release = () => {
    holding = false
    for (const send of held.splice(0)) send()
  }
  try {
    const page = await context.newPage()
    page.pageErrors = []
    page.on('pageerror', (error) => page.pageErrors.push(String(error)))
    await page.goto(program.url, { waitUntil: 'load' })
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    const startedAt = '2026-03-06T09:30:00.000Z'
    await invoke(page, 'roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(payload({ uuid: ROAST, scheduleId: null, batch: 'B-900', events: [], startedAt })) })
    await openRoasts(page)
    await page.waitForSelector('[data-testid="roast-row-802"]')

    // Save as Profile before the roast has been read: it waits, then saves the curve and says so.
    holding = true
    await openDetail(page, ROAST)
    await page.click('[data-testid="roast-detail-save-profile"]')
    await page.waitForSelector('[data-testid="save-profile-reading"]')
    assert.equal(await page.locator('[data-testid="save-profile-save"]').isDisabled(), true)
    release()
    await page.waitForSelector('[data-testid="save-profile-reading"]', { state: 'detached' })
    assert.equal(await page.locator('[data-testid="save-profile-no-curve"]').count(), 0)
    await page.click('[data-testid="save-profile-save"]')
    await page.waitForSelector('[data-testid="profile-saved"] .v-snackbar__content')
    assert.equal((await page.locator('[data-testid="profile-saved"] .v-snackbar__content').innerText()).trim(), 'Profile “Kenya AA profile” saved.')
    const [profile] = await invoke(page, 'coffee_profiles_list')
    const curve = typeof profile.curve_points === 'string' ? JSON.parse(profile.curve_points) : profile.curve_points
    assert.equal(curve.samples.length, 361)

    // A cloud batch has no stored curve: the dialog says so rather than saving silently without one.
    await page.click('[data-testid="roast-detail-close"]')
    await openDetail(page, '801')
    await page.click('[data-testid="roast-detail-save-profile"]')
    await page.waitForSelector('[data-testid="save-profile-no-curve"]')
    await page.click('[data-testid="save-profile-cancel"]')

    // Comparing on one roast without a record leaves the next such roast with nothing selected.
    const badge = page.locator('[data-testid="roast-detail-compare"] .v-badge')
    await page.click('[data-testid="roast-detail-compare"]')
    await page.click(`[data-testid="roast-compare-option-${ROAST}"]`)
    await waitFor(async () => (await badge.count()) === 1 && (await badge.innerText()) === '1', 'one roast compared')
    await page.click('[data-testid="roast-detail-close"]')
    await openDetail(page, '802')
    assert.equal(await badge.count(), 0)
    assert.equal(await page.locator('[data-testid="roast-compare"]').count(), 0)
    // A cupping saved from the open detail shows its score there at once.
    const score = page.locator('[data-testid="roast-figure-score"] [data-testid="value"]')
    assert.equal((await score.innerText()).trim(), '—')
    await page.click('[data-testid="roast-detail-cupping"]')
    await page.click('[data-testid="cupping-save"]')
    await page.waitForSelector('[data-testid="cupping-form"]', { state: 'hidden' })
    await waitFor(async () => /^\d+\.\d\d$/.test((await score.innerText()).trim()), 'the score in the open detail')
    await page.click('[data-testid="roast-detail-close"]')

    // The cupping form picks from the whole history, the batches roasted elsewhere included.
    await page.click('[data-testid="nav-cuppings"]')
    await page.click('[data-testid="cupping-add"]')
    await page.click('[data-testid="cupping-roast-picker"] .v-field')
    const options = page.locator('.v-overlay--active .v-list-item')
    // The menu's rows exist a moment before their texts are drawn: wait for both.
    const optionTexts = async () => (await options.allInnerTexts()).map((text) => text.trim())
    await waitFor(async () => (await optionTexts()).filter(Boolean).length === 3, 'three roasts offered')
    assert.deepEqual(
      await optionTexts(),
      [`Kenya AA · B-900 · ${await page.evaluate((at) => new Date(at).toLocaleDateString('sv'), startedAt)} · Ana`, 'Kenya AA · B-801 · 2026-03-05', 'Kenya AA · B-802 · 2026-03-04'],
    )
    await options.filter({ hasText: 'B-801' }).click()
    await page.click('[data-testid="cupping-save"]')
    await page.waitForSelector('[data-testid="cupping-form"]', { state: 'hidden' })
    const cupping = (await invoke(page, 'cuppings_list')).find((row) => row.roast_schedule_id === 801)
    assert.ok(cupping, 'the cupping of B-801')
    assert.equal(cupping.roast_label_snapshot, 'B-801')
    assert.deepEqual(page.pageErrors, [])
  } finally {
    release()
    await context.close()
    await cloud.close()
    await program.stop()
  }
})

test('a cloud that fails: the history says so, keeps the stored roasts, and a retry brings the finished batches', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.store.schedule.rows.push({ id: 801, green: 'Kenya AA', weight: '12.0 kg', date: '2026-03-05', time: '09:30', status: 'done', weight_state: 'weighed_out', batch_number: 'B-801' })
  cloud.setRoute('GET', '/api/bridge/schedule/today', { status: 500, body: { message: 'boom' } })
  try {
    const page = await openPage(program)
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    await invoke(page, 'roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(payload({ uuid: ROAST, scheduleId: null, batch: 'B-900', events: [] })) })
    await openRoasts(page)
    await page.waitForSelector(`[data-testid="roast-row-${ROAST}"]`)
    await page.waitForSelector('[data-testid="roasts-fetch-error"]')
    assert.equal(
      (await page.locator('[data-testid="roasts-fetch-error-text"]').innerText()).trim(),
      "Couldn't load the finished batches from Quillmor. Showing the roasts stored on this machine and the batches loaded before.",
    )
    assert.equal(await page.locator('[data-testid="roasts-empty"]').count(), 0)

    cloud.resetRoutes()
    await page.click('[data-testid="roasts-retry"]')
    await page.waitForSelector('[data-testid="roast-row-801"]')
    await page.waitForSelector('[data-testid="roasts-fetch-error"]', { state: 'detached' })
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  } finally {
    await cloud.close()
    await program.stop()
  }
})
