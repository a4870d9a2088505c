// A page reloaded while a hardware session runs shows the session's real state at once: the
// session tells of its state only when it changes, so the page asks for it when it opens.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, invokeNative as invoke, launchBrowser, startProgram, waitFor } from './support.js'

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

async function openHardware(page) {
  await page.click('[data-testid="open-preferences"]')
  await page.click('[data-testid="pref-section-hardware"]')
  await page.waitForSelector('[data-testid="hardware-settings"]')
  await page.waitForSelector('[data-testid="hardware-loading"]', { state: 'detached' })
}

const sessionState = (page) => page.getAttribute('[data-testid="hardware-session-state"] .v-chip', 'data-state')
const statusLine = (page) => page.textContent('[data-testid="hardware-status-line"]')

test('after a reload the hardware pane shows the running session as live, and after it stops as idle', async () => {
  const page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' })
  const errors = []
  page.on('pageerror', (error) => errors.push(String(error)))
  try {
    await page.goto(program.url, { waitUntil: 'load' })
    await enterApp(page)
    const simulator = (await invoke(page, 'hardware_presets')).find((profile) => profile.connector === 'simulated')
    await openHardware(page)
    await invoke(page, 'hardware_start', { profile: simulator })
    await waitFor(async () => (await invoke(page, 'hardware_status')).diagnostics.state === 'connected', 'the simulator connected')
    await waitFor(async () => (await sessionState(page)) === 'connected', 'the session connected, told by its events')
    const toldByEvents = await page.locator('[data-testid="hardware-session-state"]').innerText()

    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openHardware(page)
    await waitFor(async () => (await sessionState(page)) === 'connected', 'the running session shown as connected')
    // Asked for after the reload, the session reads as its events told it before.
    assert.equal(await page.locator('[data-testid="hardware-session-state"]').innerText(), toldByEvents)
    // The connector is named in the user's language, the same before and after.
    assert.match(toldByEvents, /^Connected\s+Simulator$/)
    await waitFor(async () => /^Live · [\d.]+ Hz$/.test(await statusLine(page)), 'the live rate')

    // Stopped, then reloaded: nothing runs, and the pane says so.
    await invoke(page, 'hardware_stop')
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openHardware(page)
    assert.equal(await sessionState(page), 'idle')
    assert.equal(await statusLine(page), 'Ready to connect')
    assert.deepEqual(errors, [])
  } finally {
    await page.close()
  }
})
