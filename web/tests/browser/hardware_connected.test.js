// The Preferences hardware section in Chromium against the real core while a networked controller
// (a TCP line stream on loopback) is connected: the guided model stays chosen, the quality column
// and the smoothing figure read as words and numbers, the channel table fits at 1280 px, and an
// error banner goes once the session has reconnected. Then the editor's transport fields: the
// notice of a missing driver only where the driver is missing, and no Host for UDP.
import assert from 'node:assert/strict'
import net from 'node:net'
import { after, before, test } from 'node:test'
import { chooseOption, enterApp, launchBrowser, startProgram, waitFor } from './support.js'

let program
let chromium
let page
let device
const pageErrors = []
const testId = (id) => `[data-testid="${id}"]`
const MODEL = 'Networked controller (TCP line stream)'

// A controller writing "bean,exhaust,rate" lines every 100 ms to every client; drop() cuts every
// open link while it goes on listening, as a controller does that reboots its network stack.
async function startLineDevice() {
  const sockets = new Set()
  const server = net.createServer((socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
    socket.on('error', () => sockets.delete(socket))
  })
  const timer = setInterval(() => {
    for (const socket of sockets) socket.write('201.5,232.0,9.5\n')
  }, 100)
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  return {
    port: server.address().port,
    drop() {
      for (const socket of sockets) socket.destroy()
    },
    async close() {
      clearInterval(timer)
      for (const socket of sockets) socket.destroy()
      await new Promise((resolve) => server.close(resolve))
    },
  }
}

const profileCard = () => page.locator(testId('hardware-profile'))
const shownModel = () => page.locator(`${testId('hardware-model')} .v-select__selection-text`).allTextContents()

before(async () => {
  device = await startLineDevice()
  program = await startProgram()
  chromium = await launchBrowser()
  page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  await page.click(testId('open-preferences'))
  await page.click(testId('pref-section-hardware'))
  await page.waitForSelector(testId('hardware-settings'))
  await page.waitForSelector(testId('hardware-loading'), { state: 'detached' })
})

after(async () => {
  await chromium?.close()
  await program?.stop()
  await device?.close()
})

test('connected to a line controller: model kept, words for quality, the table fits, the smoothing figure shows', async () => {
  await chooseOption(page, testId('hardware-model'), MODEL)
  await profileCard().getByLabel('Host', { exact: true }).fill('127.0.0.1')
  await profileCard().getByLabel('Port', { exact: true }).fill(String(device.port))
  await chooseOption(page, `${testId('hardware-profile')} .v-select:has(label:text-is("Protocol"))`, 'CSV line')
  await page.click(testId('hardware-connect-device'))
  await waitFor(
    async () => /^Live · [\d.]+ Hz$/.test(await page.textContent(testId('hardware-status-line'))),
    'the controller live',
    30000,
  )

  // The saved copy is still the model chosen in guided setup.
  assert.deepEqual(await shownModel(), [MODEL])

  const qualities = await page.locator(`${testId('hardware-live-preview')} tbody td:nth-child(5)`).allTextContents()
  assert.deepEqual(qualities, ['OK', 'OK', 'OK'])

  // Every column of the channel table, the probe picker last, within the card without scrolling.
  const fit = await page.locator(testId('hardware-channels')).evaluate((card) => {
    const wrapper = card.querySelector('.v-table__wrapper')
    const cardRight = card.getBoundingClientRect().right
    const wrapperRight = wrapper.getBoundingClientRect().right
    const cells = [...card.querySelectorAll('tbody tr:first-child td')]
    return {
      overflow: wrapper.scrollWidth - wrapper.clientWidth,
      lastCellRight: cells.at(-1).getBoundingClientRect().right,
      visibleRight: Math.min(cardRight, wrapperRight),
    }
  })
  assert.ok(fit.overflow <= 0, `the channel table scrolls sideways by ${fit.overflow} px`)
  assert.ok(fit.lastCellRight <= fit.visibleRight + 0.5, `the Probe column ends at ${fit.lastCellRight}, past ${fit.visibleRight}`)

  // The smoothing figure shows without touching the slider, and follows it.
  await page.click(`${testId('hardware-advanced')} .v-expansion-panel-title`)
  const figure = page.locator(testId('hardware-smoothing-value'))
  await figure.waitFor({ state: 'visible' })
  const before = Number(await figure.textContent())
  await page.locator(`${testId('hardware-advanced')} .v-slider-thumb`).focus()
  await page.keyboard.press(before < 0.9 ? 'ArrowRight' : 'ArrowLeft')
  const expected = (before < 0.9 ? before + 0.05 : before - 0.05).toFixed(2)
  await waitFor(async () => (await figure.textContent()) === expected, `the figure ${expected}`)
})

test('the error banner goes once the session has connected again', async () => {
  await page.evaluate(async () => {
    window.__hardwareEvents = []
    for (const name of ['hardware:error', 'hardware:status']) {
      await window.__QUILLMOR_IPC__.listen(name, ({ payload }) => window.__hardwareEvents.push([name, payload?.state ?? null]))
    }
  })
  device.drop()
  await waitFor(
    () =>
      page.evaluate(() => {
        const events = window.__hardwareEvents
        const failed = events.findIndex(([name]) => name === 'hardware:error')
        return failed >= 0 && events.slice(failed).some(([name, state]) => name === 'hardware:status' && state === 'connected')
      }),
    'a reported error and the reconnection after it',
    30000,
  )
  await waitFor(
    async () => (await page.getAttribute(`${testId('hardware-session-state')} .v-chip`, 'data-state')) === 'connected',
    'the panel connected',
  )
  await waitFor(async () => (await page.locator(testId('hardware-error-banner')).count()) === 0, 'the banner gone')
  await page.click(testId('hardware-stop'))
  await page.waitForSelector(testId('hardware-connect-device'))
})

test('the editor: the missing-driver notice only for Bluetooth LE, and no Host for UDP', async () => {
  const notice = profileCard().getByText('This transport is scaffolded')
  const host = profileCard().getByLabel('Host', { exact: true })
  const port = profileCard().getByLabel('Port', { exact: true })
  const cases = [
    ['MQTT', { notice: false, host: true }],
    ['WebSocket', { notice: false, host: true }],
    ['Bluetooth LE', { notice: true, host: false }],
    ['UDP stream', { notice: false, host: false }],
    ['TCP socket', { notice: false, host: true }],
  ]
  for (const [connector, shows] of cases) {
    await chooseOption(page, testId('hardware-connector'), connector)
    assert.equal(await notice.count(), shows.notice ? 1 : 0, `${connector}: the missing-driver notice`)
    assert.equal(await host.count(), shows.host ? 1 : 0, `${connector}: the Host field`)
    if (connector === 'UDP stream') assert.equal(await port.count(), 1, 'UDP keeps its port')
  }
  assert.deepEqual(pageErrors, [])
})
