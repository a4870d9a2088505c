// The live roast as a roaster runs it, on the real core's machine feeds: the waiting screen with a
// weighed batch next up, the roast view before the charge and while roasting on the simulated
// machine, its dialogs (cancel or restart, schedule a roast, the chart options, the weigh-out at
// the drop), and the banner of a roast that a charge in a line device's feed started on its own,
// swept with the checks of readableScreens.js. Only the page's own clicks, keys, evaluations and
// screenshots are used, so the same sweep can drive another engine.
import assert from 'node:assert/strict'
import { startScriptedLineDevice } from '../support/scriptedLineDevice.js'
import { activeTestId, animationsDone, openPage, screenChecker } from './readableScreens.js'
import { startProgram } from './support.js'

const DIALOG = '.v-dialog.v-overlay--active .v-overlay__content'
const OPEN_OVERLAYS = '.v-overlay--active'
const BATCH = 'LV-7'
const testId = (id) => `[data-testid="${id}"]`

// The machine the roast runs on: the core's built-in simulator, a reading every 200 ms.
const SIMULATED_MACHINE = { id: 'sweep-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }
// A machine on a loopback socket that holds a preheated drum until it is told to charge.
const lineMachine = (port) => ({
  id: 'sweep-line',
  name: 'Line roaster',
  connector: 'tcp_socket',
  tempUnit: 'C',
  readIntervalMs: 100,
  network: { host: '127.0.0.1', port, streamDialect: 'csv_line' },
  channels: [
    { channelId: 'col0', channelName: 'Bean', metric: 'bt', calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' },
    { channelId: 'col1', channelName: 'Exhaust', metric: 'et', calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' },
  ],
})

const clockSeconds = async (page) => {
  const [m, s] = (await page.locator(testId('roast-clock')).textContent()).trim().split(':').map(Number)
  return m * 60 + s
}

// The chart's event names (the texts it draws on chips) that cover the bean temperature's reading
// at the curve's end or a readout above the chart, in the page's pixels.
const markerLabelsOverReadings = (page) =>
  page.evaluate((sel) => {
    const chart = document.querySelector(sel)
    const origin = chart.getBoundingClientRect()
    const texts = JSON.parse(chart.dataset.texts ?? '[]').map((box) => ({ ...box, x: box.x + origin.left, y: box.y + origin.top }))
    const readings = [
      ...texts.filter((box) => box.text.startsWith('●')).map((box) => ({ ...box, name: `the chart's reading "${box.text}"` })),
      ...[...document.querySelectorAll('[data-testid="roast-readouts"] .readout')].map((el) => {
        const r = el.getBoundingClientRect()
        return { x: r.left, y: r.top, width: r.width, height: r.height, name: `the readout "${el.innerText.replace(/\s+/g, ' ').trim()}"` }
      }),
    ]
    const covers = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    const where = (box) => `${Math.round(box.x)},${Math.round(box.y)} ${Math.round(box.width)}×${Math.round(box.height)}`
    return texts
      .filter((box) => box.background)
      .flatMap((label) => readings.filter((reading) => covers(label, reading)).map((reading) => `"${label.text}" at ${where(label)} covers ${reading.name} at ${where(reading)}`))
  }, testId('live-chart'))

const localDay = () => {
  const d = new Date()
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

/**
 * The live roast in one theme and locale at `viewport` (the window's smallest by default), from the
 * waiting screen through the charge to the weigh-out, then a roast started by the charge alone. Every overlay that can be dismissed closes on
 * Escape and gives the focus back to its opener; the weigh-out is modal and stays. Every problem is
 * gathered, so one run names them all.
 */
export async function sweepLiveRoast(chromium, colorScheme, locale, { viewport = { width: 1024, height: 700 } } = {}) {
  const program = await (chromium.startProgram ?? startProgram)()
  const device = await startScriptedLineDevice()
  let problems = []
  try {
    const page = await openPage(chromium, program, { viewport, colorScheme, locale })
    const checker = screenChecker(page, locale)
    problems = checker.problems
    const { check } = checker
    const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
    const overlaysOpen = () => page.evaluate((sel) => document.querySelectorAll(sel).length, OPEN_OVERLAYS)

    // Opens an overlay from the keyboard, checks it, and closes it with Escape. A menu keeps the
    // focus on its button until the arrow key moves it into the list (`arrowIn`).
    const sweepOverlay = async (what, opener, shown, { fields = false, arrowIn = false } = {}) => {
      const before = await overlaysOpen()
      await page.focus(testId(opener))
      await page.keyboard.press('Enter')
      await page.waitForSelector(shown)
      if (arrowIn) {
        await page.keyboard.press('ArrowDown')
        await page.waitForFunction((sel) => document.querySelector(sel)?.contains(document.activeElement), shown)
      }
      await check(what)
      if (fields) await checker.checkFocusedFields(what)
      await page.keyboard.press('Escape')
      const closed = await page
        .waitForFunction(([sel, want]) => document.querySelectorAll(sel).length === want, [OPEN_OVERLAYS, before], { timeout: 15000 })
        .then(() => true, () => false)
      if (!closed) throw new Error(`${what}: Escape does not close it\n${problems.join('\n')}`)
      await animationsDone(page)
      const focused = await activeTestId(page)
      if (focused !== opener) problems.push(`${what}: after Escape the focus is on ${focused}, not on ${opener}`)
    }

    // Offline, with the stages marked by hand and no charge auto-start, so the sweep's clicks
    // alone move the roast; a weighed batch waits next up.
    await page.waitForSelector(testId('use-offline'))
    await page.click(testId('use-offline'))
    await page.waitForSelector(testId('app-shell'))
    await invoke('settings_set', { key: 'autoDetect.enabled', value: 'false' })
    await invoke('settings_set', { key: 'charge.autoStartEnabled', value: 'false' })
    const input = { dry_inventory_id: -5, green_weight_kg: 12, scheduled_date: localDay(), scheduled_time: '09:00', bean_name_snapshot: 'Finca Lerida', batch_number: BATCH }
    const { schedule } = await invoke('schedules_create_local', { input, outboxPayload: '{}', allocations: null })
    await invoke('schedules_mark_weighed_local', { scheduleLocalNum: schedule.local_num, actualGreenKg: 12 })
    await page.reload({ waitUntil: 'load' })
    await page.waitForSelector(testId('app-shell'))
    await invoke('hardware_start', { profile: await invoke('hardware_profile_validate', { json: JSON.stringify(SIMULATED_MACHINE) }) })

    await page.click(testId('nav-live'))
    await page.waitForFunction(([sel, batch]) => document.querySelector(sel)?.textContent.includes(batch), [testId('next-up-line'), BATCH], { timeout: 30000 })
    await check('live, a batch next up')

    await page.click(testId('start-now'))
    await page.waitForSelector(testId('roast-view'))
    // The machine's readings on the readout: the feed reaches the view.
    await page.waitForFunction((sel) => /\d/.test(document.querySelector(sel)?.textContent ?? ''), testId('readout-bt'), { timeout: 30000 })
    await check('roast view, before the charge')
    // The toolbar may wrap in a narrow window or a long language, but never leaves the Preferences
    // button alone on a row of its own.
    const alone = await page.evaluate(() => {
      const preferences = document.querySelector('[data-testid="roast-preferences"]').getBoundingClientRect()
      const toolbar = document.querySelector('.roast-view__toolbar')
      const others = [...toolbar.querySelectorAll('button, .v-btn, .v-chip')].filter((el) => el.dataset.testid !== 'roast-preferences' && el.checkVisibility())
      return !others.some((el) => {
        const box = el.getBoundingClientRect()
        return box.top < preferences.bottom && box.bottom > preferences.top
      })
    })
    if (alone) problems.push('roast view: the Preferences button stands alone on a row of the toolbar')
    await sweepOverlay('cancel or restart', 'abort-roast', testId('abort-dialog'))
    await sweepOverlay('schedule a roast', 'roast-add-schedule', DIALOG, { fields: true })
    await sweepOverlay('chart options', 'chart-options', '.v-menu.v-overlay--active .v-list', { arrowIn: true })
    for (const picker of ['machine-picker', 'profile-picker', 'operator-picker']) {
      await sweepOverlay(picker, picker, '.v-menu.v-overlay--active .v-list', { arrowIn: true })
    }
    await sweepOverlay('Preferences from the roast', 'roast-preferences', testId('preferences-dialog'))

    await page.click(testId('event-charge'))
    await page.waitForSelector(`${testId('event-charge')}[data-state="done"]`)
    // The first crack marked at once: its name hangs from the top of the chart beside its line,
    // under the charge's, where the bean temperature's reading at the curve's end stands a moment
    // later. No event name covers the reading, nor any of the readouts above the chart.
    await page.click(testId('event-firstCrackStart'))
    await page.waitForSelector(`${testId('event-firstCrackStart')}[data-state="done"]`)
    const crackAt = await clockSeconds(page)
    const drawn = await page
      .waitForFunction(
        ([sel, at]) => {
          const chart = document.querySelector(sel)
          const texts = JSON.parse(chart?.dataset.texts ?? '[]')
          return Number(chart?.dataset.curveEnd) > at && texts.filter((box) => box.background).length >= 2 && texts.some((box) => box.text.startsWith('●'))
        },
        [testId('live-chart'), crackAt],
        { timeout: 30000 },
      )
      .then(() => true, () => false)
    if (!drawn) problems.push('roast view, first crack: the chart never drew the first crack\'s marker and the reading past it')
    else problems.push(...(await markerLabelsOverReadings(page)).map((problem) => `roast view, first crack: ${problem}`))

    // A few seconds of roast, so the clock, the phase bar and the pending stage show.
    await page.waitForFunction((sel) => (document.querySelector(sel)?.textContent.trim() ?? '') >= '00:03', testId('roast-clock'), { timeout: 30000 })
    await check('roast view, roasting')

    await page.click(testId('event-drop'))
    await page.waitForSelector(testId('drop-dialog'))
    await page.waitForSelector(`${DIALOG} ${testId('drop-roasted')}`)
    await check('weigh-out')
    await checker.checkFocusedFields('weigh-out')
    // The weigh-out closes the batch: it is modal, and Escape leaves it open with the focus in it.
    await page.focus(`${testId('drop-roasted')} input`)
    await page.keyboard.press('Escape')
    await animationsDone(page)
    const afterEscape = await page.evaluate((sel) => {
      const dialog = document.querySelector(sel)
      return { open: Boolean(dialog?.checkVisibility()), focusInside: Boolean(dialog?.contains(document.activeElement)) }
    }, DIALOG)
    if (!afterEscape.open) throw new Error(`weigh-out: Escape closed it\n${problems.join('\n')}`)
    if (!afterEscape.focusInside) problems.push('weigh-out: after Escape the focus left the dialog')

    // More roasted coffee than green is refused under the field; a weight that fits shows the loss.
    await page.locator(`${testId('drop-roasted')} input`).fill('13')
    await page.waitForSelector(`${testId('drop-roasted')} .v-messages__message`)
    await check('weigh-out, more roasted than green')
    await page.locator(`${testId('drop-roasted')} input`).fill('10.2')
    await page.waitForSelector(testId('drop-loss'))
    await check('weigh-out, the roast loss')
    await page.click(testId('drop-save'))
    await page.waitForFunction((sel) => !document.querySelector(sel), '.v-dialog.v-overlay--active', { timeout: 30000 })
    await page.waitForSelector(testId('destination-live'))

    // The charge seen in the feed while the waiting screen is shown: the roast starts on its own
    // and a banner says so, for a few seconds.
    await invoke('settings_set', { key: 'charge.autoStartEnabled', value: 'true' })
    await invoke('hardware_start', { profile: await invoke('hardware_profile_validate', { json: JSON.stringify(lineMachine(device.port)) }) })
    await page.reload({ waitUntil: 'load' })
    await page.waitForSelector(testId('app-shell'))
    await page.evaluate(async () => {
      window.__sweepTicks = 0
      window.__sweepBt = []
      await window.__QUILLMOR_IPC__.listen('roast:tick', (event) => {
        window.__sweepTicks++
        window.__sweepBt.push(event?.payload?.btC)
      })
    })
    await page.click(testId('nav-live'))
    await page.waitForSelector(testId('destination-live'))
    // Two seconds of the preheated drum on the waiting screen: its steady readings are what the
    // charge is told from.
    await page.waitForFunction(() => window.__sweepTicks >= 20, null, { timeout: 30000 })
    // The banner leaves on its own after eight seconds, and on a loaded machine the checks take
    // longer than that: its leaving waits until they are done, so what is measured is the banner.
    await page.evaluate(() => {
      const schedule = window.setTimeout
      const held = []
      window.setTimeout = (run, ms, ...rest) => (ms === 8000 ? held.push(run) && 0 : schedule(run, ms, ...rest))
      window.__sweepReleaseTimers = () => {
        window.setTimeout = schedule
        for (const run of held) run()
      }
    })
    device.play()
    await page
      .waitForSelector(testId('charge-banner'), { timeout: 60000 })
      .catch(async (error) => {
        const seen = await page.evaluate(() => ({
          ticks: window.__sweepTicks,
          bt: window.__sweepBt.slice(0, 80).join(' '),
          waiting: document.querySelector('[data-testid="destination-live"]')?.className ?? 'none',
        }))
        throw new Error(`no charge banner after ${JSON.stringify(seen)}: ${error.message}`)
      })
    await check('charge banner')
    if ((await page.locator(testId('charge-banner')).count()) === 0) problems.push('charge banner: it went before it could be measured')
    await page.evaluate(() => window.__sweepReleaseTimers())
    await invoke('hardware_stop')
    problems.push(...page.pageErrors.map((error) => `page error: ${error}`))
  } finally {
    await program.stop()
    await device.close()
  }
  assert.deepEqual(problems, [], `${locale}, ${colorScheme} theme, ${viewport.width}×${viewport.height}`)
}
