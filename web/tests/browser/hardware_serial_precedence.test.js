// The live screen's USB-serial feed and the hardware panel on one USB adapter (a TC4 roaster on a
// pseudo-terminal): the panel's test and connect take the port from the feed, and once the session
// is stopped the feed takes it back: a saved profile that names the port is no session using it.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { startScriptedSerialRoaster } from '../support/scriptedSerialRoaster.js'
import { enterApp, invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

let program
let chromium
let roaster
let page
const pageErrors = []
const testId = (id) => `[data-testid="${id}"]`

const tc4Line = () => '21.5,230.0,200.0\r\n'
const activePort = () => invokeNative(page, 'connection_active_port')
const reads = () => roaster.commands.filter((command) => command === 'READ').length

// Discovery as the core reports a USB adapter; the system's own discovery cannot see a pty.
const deviceFound = (id, serialPort, confidence) =>
  invokeNative(page, 'plugin:event|emit', {
    event: 'discovery:device-found',
    payload: { id, channel: 'usb_serial', confidence, displayName: id, raw: { serialPort } },
  })

// The feed has the port open and polls it.
async function feedHoldsPort() {
  await waitFor(async () => (await activePort()) === roaster.portPath, 'the feed on the roaster port', 30000)
  const before = reads()
  await waitFor(() => reads() > before, 'the feed polling the roaster', 30000)
}

async function tc4Profile(id) {
  const presets = await invokeNative(page, 'hardware_presets')
  const template = presets.find((preset) => preset.id === 'preset:tc4_artisan')
  return { ...template, id, name: 'TC4 on the bench', readIntervalMs: 500, serial: { ...template.serial, port: roaster.portPath } }
}

before(async () => {
  roaster = await startScriptedSerialRoaster(tc4Line)
  program = await startProgram()
  chromium = await launchBrowser()
  page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  // The live destination starts the feed's device following.
  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('destination-live'))
})

after(async () => {
  await chromium?.close()
  await program?.stop()
  await roaster?.close()
})

test('a hardware test takes the port from the feed that holds it', async () => {
  await deviceFound('usb:roaster', roaster.portPath, 'known')
  await feedHoldsPort()

  const result = await invokeNative(page, 'hardware_test', { profile: await tc4Profile('tc4-bench') })
  assert.equal(result.error ?? null, null)
  assert.equal(result.ok, true)
  assert.ok(result.samples.length > 0, 'the test read the roaster')
  assert.equal(await activePort(), null)
})

test('Connect device on a saved profile naming the port, and the feed takes the port back after Stop', async () => {
  // The feed holds the port again, as after the page chose it on its own.
  await invokeNative(page, 'connection_start_usb', { port: roaster.portPath })
  await feedHoldsPort()

  await page.click(testId('open-preferences'))
  await page.click(testId('pref-section-hardware'))
  await page.waitForSelector(testId('hardware-loading'), { state: 'detached' })
  const profile = await tc4Profile('user:1')
  await page.setInputFiles(testId('hardware-import-file'), {
    name: 'bench.quillmor-hw.json',
    mimeType: 'application/json',
    buffer: Buffer.from(JSON.stringify(profile)),
  })
  await waitFor(async () => (await page.inputValue(`${testId('hardware-name')} input`)) === profile.name, 'the import')
  await page.waitForSelector(`${testId('hardware-profile')} .v-btn--loading`, { state: 'detached' })

  await page.click(testId('hardware-connect-device'))
  await waitFor(
    async () => /^Live · [\d.]+ Hz$/.test(await page.textContent(testId('hardware-status-line'))),
    'the roaster live in the panel',
    30000,
  )
  assert.equal(await page.locator(testId('hardware-error-banner')).count(), 0)
  await page.click(testId('hardware-stop'))
  await page.waitForSelector(testId('hardware-connect-device'))

  // With the session stopped the saved profile merely names the port: the feed follows the best
  // device again, the roaster, and not a lesser one found meanwhile.
  await deviceFound('usb:other', join(program.home, 'no-adapter-here'), 'probable')
  await feedHoldsPort()
  await invokeNative(page, 'connection_stop')
  assert.deepEqual(pageErrors, [])
})
