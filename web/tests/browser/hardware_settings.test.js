// The Preferences hardware section in Chromium against the real core: the built-in simulator
// connected from the pane, a fake Phidget board found by auto-detect, a Modbus TCP peer's registers
// scanned and saved as a map, a profile exported and imported back, and a network token kept in
// the credential store only.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { after, before, test } from 'node:test'
import { chooseOption, enterApp, launchBrowser, startProgram, waitFor } from './support.js'

let program
let chromium
let page
let modbusPeer
const pageErrors = []

const buildDir = () => join(dirname(process.env.QUILLMOR_BINARY), '..')
const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
const storedProfiles = async () => JSON.parse((await invoke('settings_all'))['hardware.profiles'] ?? '[]')

// The libmodbus server of the C++ tests as a program: it prints its port, then keeps registers
// 4 and 6 moving.
async function startModbusPeer() {
  const child = spawn(join(buildDir(), 'tests', 'quillmor_modbus_peer'), [], { stdio: ['pipe', 'pipe', 'inherit'] })
  const port = await new Promise((resolve, reject) => {
    let seen = ''
    child.stdout.on('data', (chunk) => {
      seen += chunk
      const match = /port (\d+)/.exec(seen)
      if (match) resolve(Number(match[1]))
    })
    child.once('exit', (code) => reject(new Error(`modbus peer ended with ${code}`)))
  })
  return { port, stop: () => child.stdin.end() }
}

async function openHardware() {
  await page.click('[data-testid="open-preferences"]')
  await page.waitForSelector('[data-testid="preferences-dialog"]')
  await page.click('[data-testid="pref-section-hardware"]')
  await page.waitForSelector('[data-testid="hardware-settings"]')
  await page.waitForSelector('[data-testid="hardware-loading"]', { state: 'detached' })
}

// Picks an entry of a Vuetify select by its shown text, once its menu has gone from the last pick.
const choose = (testId, text) => chooseOption(page, `[data-testid="${testId}"]`, text)

async function fill(testId, value) {
  await page.locator(`[data-testid="${testId}"] input`).fill(String(value))
}

before(async () => {
  program = await startProgram({
    env: {
      // The fake board library stands in for the vendor's; one board reading 21.5 °C is attached.
      LD_LIBRARY_PATH: join(buildDir(), 'tests', 'fake_phidget22'),
      FAKE_PHIDGET_TEMPERATURE: '21.5',
      FAKE_PHIDGET_SERIAL: '4242',
    },
  })
  modbusPeer = await startModbusPeer()
  chromium = await launchBrowser()
  page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'en-GB', acceptDownloads: true })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  await openHardware()
})

after(async () => {
  modbusPeer?.stop()
  await chromium?.close()
  await program?.stop()
})

// A text field selects its text a frame after it is focused, and the engine focuses a field it
// selects: on a busy page Tab can move on before that frame, and the focus went back to the field.
test('a field still selects its text when focused, and one left before the next frame keeps the focus where it went', async () => {
  const after = await page.evaluate(async () => {
    const nextFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
    const name = document.querySelector('[data-testid="hardware-name"] input')
    const button = document.querySelector('[data-testid="hardware-export"]')
    name.focus()
    await nextFrames()
    const selected = name.value.length > 0 && name.selectionStart === 0 && name.selectionEnd === name.value.length
    name.blur()
    name.focus()
    button.focus()
    await nextFrames()
    const focused = document.activeElement.closest('[data-testid]')?.dataset.testid
    document.activeElement.blur()
    return { selected, focused }
  })
  assert.deepEqual(after, { selected: true, focused: 'hardware-export' })
})

test('the built-in simulator: Connect saves it as an own active profile and its ticks carry bean and exhaust', async () => {
  await page.evaluate(() => {
    window.__ticks = []
    return window.__QUILLMOR_IPC__.listen('roast:tick', ({ payload }) => window.__ticks.push(payload))
  })
  await choose('hardware-profile-picker', 'simulator')
  await page.click('[data-testid="hardware-connect-device"]')

  await page.waitForSelector('[data-testid="hardware-stop"]')
  await waitFor(
    async () => /^Live · [\d.]+ Hz$/.test(await page.textContent('[data-testid="hardware-status-line"]')),
    'the live rate',
  )
  const rows = await page.locator('[data-testid="hardware-live-preview"] tbody tr').count()
  assert.equal(rows, 4)
  assert.deepEqual(await page.locator('[data-testid="hardware-channel-role"] .v-select__selection-text').allTextContents(), [
    'BT',
    'ET',
    'Gas',
    'Airflow',
  ])

  const [saved] = await storedProfiles()
  assert.match(saved.id, /^user:\d+$/)
  assert.match(saved.name, / \(mine\)$/)
  assert.equal((await invoke('settings_all'))['hardware.activeProfileId'], saved.id)
  await waitFor(() => page.evaluate(() => window.__ticks.length >= 2), 'two ticks')
  const tick = await page.evaluate(() => window.__ticks.at(-1))
  assert.equal(typeof tick.btC, 'number')
  assert.equal(typeof tick.etC, 'number')

  // The raw preview follows the session's readings, each in its own unit. The simulator's bean
  // probe holds the preheat until its charge; its exhaust moves from the first reading.
  const valueOf = (channel) => page.textContent(`[data-testid="hardware-live-preview"] tr[data-channel="${channel}"] [data-column="value"]`)
  assert.match(await valueOf('gas'), /%$/)
  assert.match(await valueOf('fan'), /%$/)
  assert.match(await valueOf('bt'), /°C$/)
  const shown = await valueOf('et')
  const sessionEt = async () => (await page.evaluate(() => window.__ticks.at(-1).etC)).toFixed(2)
  await waitFor(async () => (await valueOf('et')) !== shown, 'the preview to move with the session')
  await waitFor(async () => (await valueOf('et')) === `${await sessionEt()}°C`, 'the preview on the newest reading')

  await page.click('[data-testid="hardware-stop"]')
  await page.waitForSelector('[data-testid="hardware-connect-device"]')
  await waitFor(async () => /idle/i.test(await page.textContent('[data-testid="hardware-diagState"]')), 'the diagnostics state after the stop')
  // Stopped, nothing reads as current: no raw readings, no rate of sampling.
  await page.waitForSelector('[data-testid="hardware-no-data"]')
  assert.equal(await page.locator('[data-testid="hardware-live-preview"]').count(), 0)
  assert.equal((await page.textContent('[data-testid="hardware-diagRate"]')).trim(), '0 Hz')
})

test('auto-detect leaves a session that is delivering readings running', async () => {
  await page.click('[data-testid="hardware-connect-device"]')
  await waitFor(
    async () => /^Live · [\d.]+ Hz$/.test(await page.textContent('[data-testid="hardware-status-line"]')),
    'the simulator live again',
  )
  const active = (await invoke('settings_all'))['hardware.activeProfileId']
  await page.click('[data-testid="hardware-auto-connect"]')
  await page.waitForSelector('[data-testid="hardware-detect-kept"]')
  assert.match(await page.textContent('[data-testid="hardware-detect-kept"]'), /Press Stop first/)
  assert.equal((await invoke('settings_all'))['hardware.activeProfileId'], active)
  const status = await invoke('hardware_status')
  assert.equal(status.profileId, active)
  assert.equal(status.active, true)
  await page.click('[data-testid="hardware-stop"]')
  await page.waitForSelector('[data-testid="hardware-connect-device"]')
})

test('auto-detect finds the Phidget board and starts a profile made for it', async () => {
  await page.click('[data-testid="hardware-auto-connect"]')
  await page.waitForSelector('[data-testid="hardware-detected"]')
  // The machine's own serial ports may be listed beside it; the board is the one connected.
  assert.match(await page.textContent('[data-testid="hardware-detected"]'), /^Found .*Phidget temperature interface \(sn 4242\)/)
  await waitFor(async () => (await storedProfiles()).some((p) => p.id.startsWith('auto:')), 'the auto profile')
  const made = (await storedProfiles()).find((p) => p.id.startsWith('auto:'))
  assert.equal(made.connector, 'phidget')
  assert.equal((await invoke('settings_all'))['hardware.activeProfileId'], made.id)
  await waitFor(
    async () => (await page.getAttribute('[data-testid="hardware-session-state"] .v-chip', 'data-state')) === 'connected',
    'the board connected',
  )
  await invoke('hardware_stop')
})

test('a Modbus peer scanned: the moving registers come first and "Save discovered map" keeps them', async () => {
  await choose('hardware-profile-picker', 'MODBUS TCP roaster')
  await fill('hardware-modbus-host', '127.0.0.1')
  await fill('hardware-modbus-port', modbusPeer.port)
  await fill('hardware-scan-count', 8)
  await fill('hardware-scan-seconds', 2)
  await page.click('[data-testid="hardware-scan"]')
  await page.waitForSelector('[data-testid="hardware-scan-rows"]', { timeout: 20000 })
  const changed = await page.locator('[data-testid="hardware-scan-rows"] tr[data-changed="true"]').evaluateAll((rows) =>
    rows.map((row) => Number(row.dataset.address)),
  )
  assert.deepEqual(changed, [4, 6])

  const roles = page.locator('[data-testid="hardware-scan-role"]')
  await roles.nth(0).click()
  await page.locator('.v-overlay--active .v-list-item', { hasText: /^BT$/ }).click()
  await roles.nth(1).click()
  await page.locator('.v-overlay--active .v-list-item', { hasText: /^ET$/ }).click()
  await page.click('[data-testid="hardware-apply-discovery"]')

  await waitFor(async () => (await storedProfiles()).some((p) => p.registerMap?.verification === 'user_imported'), 'the map')
  const saved = (await storedProfiles()).find((p) => p.registerMap?.verification === 'user_imported')
  assert.match(saved.id, /^user:\d+$/)
  assert.deepEqual(
    saved.modbus.registers.map((r) => [r.channelId, r.address, r.regType]),
    [
      ['hr4', 4, 'uint16'],
      ['hr6', 6, 'uint16'],
    ],
  )
  assert.deepEqual(
    saved.channels.map((c) => [c.channelId, c.metric]),
    [
      ['hr4', 'bt'],
      ['hr6', 'et'],
    ],
  )
})

test('a profile exported and imported back is stored unchanged', async () => {
  const before = await storedProfiles()
  const chosen = before.at(-1)
  await choose('hardware-profile-picker', chosen.name)
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('[data-testid="hardware-export"]')])
  // The browser turns the id's colon, which file names cannot always hold, into an underscore.
  assert.equal(download.suggestedFilename(), `${chosen.id.replace(':', '_')}.quillmor-hw.json`)
  const file = await download.path()
  // An unsaved edit that the import must replace, so the test can see the import land.
  await fill('hardware-name', 'not saved')
  await page.setInputFiles('[data-testid="hardware-import-file"]', file)
  await waitFor(async () => (await page.inputValue('[data-testid="hardware-name"] input')) === chosen.name, 'the import')
  await page.waitForSelector('[data-testid="hardware-profile"] .v-btn--loading', { state: 'detached' })
  assert.equal(await page.locator('[data-testid="hardware-import-error"]').count(), 0)
  const afterImport = await storedProfiles()
  assert.equal(afterImport.length, before.length)
  assert.deepEqual(
    await invoke('hardware_profile_export', { profile: afterImport.at(-1) }),
    await invoke('hardware_profile_export', { profile: chosen }),
  )
  assert.ok(readFileSync(file, 'utf8').includes(`"id": "${chosen.id}"`))

  await page.setInputFiles('[data-testid="hardware-import-file"]', {
    name: 'broken.json',
    mimeType: 'application/json',
    buffer: Buffer.from('{"connector": "teleporter"}'),
  })
  await page.waitForSelector('[data-testid="hardware-import-error"]')
  assert.match(await page.textContent('[data-testid="hardware-import-error"]'), /^invalid profile JSON: /)
  assert.deepEqual(await storedProfiles(), afterImport)
})

test('a network token lives in the credential store, never in the settings table', async () => {
  await choose('hardware-profile-picker', 'HTTP/REST JSON endpoint')
  await page.locator('[data-testid="hardware-auth-token"] input').fill('s3cret-token')
  await page.click('[data-testid="hardware-duplicate"]')
  await waitFor(async () => (await storedProfiles()).some((p) => p.connector === 'http_polling'), 'the saved copy')
  const saved = (await storedProfiles()).find((p) => p.connector === 'http_polling')
  assert.equal(saved.network.authToken, '')
  assert.ok(!(await invoke('settings_all'))['hardware.profiles'].includes('s3cret-token'))
  assert.ok(!(await page.evaluate(() => localStorage.getItem('didadir.hardware.profiles'))).includes('s3cret-token'))
  assert.equal(await invoke('plugin:secrets|get', { key: `hardware.authToken:${saved.id}` }), 's3cret-token')

  // Back from the store on the next load of the pane.
  await page.keyboard.press('Escape')
  await openHardware()
  await choose('hardware-profile-picker', saved.name)
  assert.equal(await page.locator('[data-testid="hardware-auth-token"] input').inputValue(), 's3cret-token')
  assert.deepEqual(pageErrors, [])
})
