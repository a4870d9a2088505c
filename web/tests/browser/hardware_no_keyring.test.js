// The hardware pane on a desktop without a keyring, against the real core: a machine that needs no
// token connects as anywhere else, and one whose token cannot be kept still connects for this run
// with its token and says that the token is not kept.
import assert from 'node:assert/strict'
import http from 'node:http'
import { after, afterEach, before, beforeEach, test } from 'node:test'
import { enterApp, invokeNative, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

let program
let chromium
let device

// An HTTP roaster: answers every poll with its temperatures and notes the token it was sent.
async function startHttpRoaster() {
  const tokens = []
  const server = http.createServer((request, response) => {
    tokens.push(request.headers.authorization ?? null)
    response.setHeader('content-type', 'application/json')
    response.end(JSON.stringify({ data: { bt: 181.5, et: 212 } }))
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  return {
    url: `http://127.0.0.1:${server.address().port}/api/live`,
    tokens,
    close: () => new Promise((resolve) => server.close(resolve)),
  }
}

before(async () => {
  chromium = await launchBrowser()
  device = await startHttpRoaster()
})

// Each test has a program of its own. The page starts the active profile at launch, so the profile
// one test connected would be started again by the next test's page whenever its start-up got
// there, even after that test had stopped every session, and the pane would open on a running one.
beforeEach(async () => {
  // No session bus, so no Secret Service: every credential store operation fails.
  program = await startProgram({ env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quillmor-test-bus' } })
})

afterEach(async () => {
  await program?.stop()
  program = null
})

after(async () => {
  await chromium?.close()
  await device?.close()
})

async function openHardware(page) {
  await page.click('[data-testid="open-preferences"]')
  await page.click('[data-testid="pref-section-hardware"]')
  await page.waitForSelector('[data-testid="hardware-settings"]')
  await page.waitForSelector('[data-testid="hardware-loading"]', { state: 'detached' })
}

const statusLine = (page) => page.textContent('[data-testid="hardware-status-line"]')

test('without a keyring the simulator connects from the pane and streams', async () => {
  const page = await openProgramPage(chromium.browser, program)
  await enterApp(page)
  await openHardware(page)
  await page.click('[data-testid="hardware-profile-picker"]')
  await page.locator('.v-overlay--active .v-list-item', { hasText: 'simulator' }).first().click()
  await page.click('[data-testid="hardware-connect-device"]')
  await waitFor(async () => /^Live · [\d.]+ Hz$/.test(await statusLine(page)), 'the live rate', 30000)
  assert.equal(await page.locator('[data-testid="hardware-error-banner"]').count(), 0)
  assert.equal(await page.locator('[data-testid="hardware-token-not-kept"]').count(), 0)
  await page.click('[data-testid="hardware-stop"]')
  await page.waitForSelector('[data-testid="hardware-connect-device"]')
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

test('without a keyring a profile with a token connects with it for this run and says it is not kept', async () => {
  const page = await openProgramPage(chromium.browser, program)
  const profile = {
    id: 'user:http',
    name: 'Roaster on the network',
    connector: 'http_polling',
    readIntervalMs: 200,
    network: { url: device.url, method: 'GET', authToken: 'tok-7', jsonMap: [{ channelId: 'bt', channelName: 'Bean', path: 'data.bt' }] },
    channels: [{ channelId: 'bt', channelName: 'Bean', metric: 'bt', calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' }],
  }
  // The page reads the stored profiles as it loads; none is active, so the profile is connected from the pane.
  await invokeNative(page, 'settings_set', { key: 'hardware.profiles', value: JSON.stringify([profile]) })
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  await openHardware(page)
  await page.click('[data-testid="hardware-profile-picker"]')
  await page.locator('.v-overlay--active .v-list-item', { hasText: profile.name }).first().click()
  await page.click('[data-testid="hardware-connect-device"]')

  await page.waitForSelector('[data-testid="hardware-token-not-kept"]')
  await waitFor(async () => /^Live · [\d.]+ Hz$/.test(await statusLine(page)), 'the live rate', 30000)
  assert.equal(await page.locator('[data-testid="hardware-error-banner"]').count(), 0)
  // The session polls with the token; the stored list holds none.
  const polls = device.tokens.length
  await waitFor(() => device.tokens.length > polls, 'a poll of the running session')
  assert.equal(device.tokens.at(-1), 'Bearer tok-7')
  assert.ok(!(await invokeNative(page, 'settings_all'))['hardware.profiles'].includes('tok-7'))
  await invokeNative(page, 'hardware_stop')
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})
