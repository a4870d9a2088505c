// The data section and the local Preferences in Chromium against the real core and its real
// database: the launch backup once a day, Back up now, Restore bringing a later-changed setting
// back, Reset behind its typed word, and machines kept across a restart.
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, startProgram } from './support.js'

const DAY_MS = 86_400_000

let chromium
let home
let program
let page
const pageErrors = []

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'quillmor-prefs-data-'))
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await program?.stop()
  if (home) rmSync(home, { recursive: true, force: true })
})

const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
const automatic = async () => (await invoke('db_backups_list')).filter((entry) => entry.reason === 'daily')

async function waitFor(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    if (await check()) return
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 50))
  }
}

// A restart keeps the home (the database) and the port; a fresh browser profile each time, so
// what the page shows comes from the core.
async function launch() {
  await page?.context().close()
  const port = program?.port ?? 0
  await program?.stop()
  program = await startProgram({ home, port })
  const context = await chromium.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' })
  page = await context.newPage()
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
}

async function openSection(id) {
  if ((await page.locator('[data-testid="preferences-dialog"]').count()) === 0) {
    await page.click('[data-testid="open-preferences"]')
    await page.waitForSelector('[data-testid="preferences-dialog"]')
  }
  await page.click(`[data-testid="pref-section-${id}"]`)
  await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${id}"]`)
}

test('the launch backup is taken once a day: not again on a restart, again once the stamp is a day old', async () => {
  await launch()
  await waitFor(async () => (await automatic()).length === 1, 'the first automatic backup')
  const stamp = Number((await invoke('settings_all'))['backups.lastAutoMs'])
  assert.ok(Math.abs(Date.now() - stamp) < 60_000)

  await launch()
  await openSection('data')
  await page.waitForSelector('[data-testid="backup-row"]')
  assert.equal((await automatic()).length, 1)

  // As if a day went by: the stored stamp moved back.
  await invoke('settings_set', { key: 'backups.lastAutoMs', value: String(stamp - DAY_MS - 1000) })
  await launch()
  await waitFor(async () => (await automatic()).length === 2, 'the next day’s automatic backup')
})

test('Back up now says so; Restore brings back a setting changed after the backup, on every screen at once', async () => {
  await openSection('data')
  // Counted from the core: the list on screen may still be loading, or show the list from before the
  // last launch's automatic backup was written.
  const rowsBefore = (await invoke('db_backups_list')).length
  await page.click('[data-testid="backup-now"]')
  await waitFor(async () => (await page.locator('[data-testid="backup-row"][data-reason="manual"]').count()) === 1, 'the manual backup row')
  assert.equal(await page.locator('[data-testid="backup-row"]').count(), rowsBefore + 1)
  assert.equal(await page.locator('[data-testid="message-text"]').textContent(), 'Backup made.')
  assert.match(await page.locator('[data-testid="backup-row"][data-reason="manual"]').textContent(), /Manual.*\d+(\.\d)? (B|KB|MB)/)

  await openSection('units')
  await page.click('[data-unit="imperial"]')
  await waitFor(async () => (await invoke('settings_all'))['units.weight'] === 'imperial', 'the weight unit stored')

  await openSection('data')
  await page.locator('[data-testid="backup-row"][data-reason="manual"] [data-testid="backup-restore"]').click()
  await page.waitForSelector('[data-testid="restore-dialog"]')
  await page.click('[data-testid="restore-confirm"]')
  // The page starts again from the restored database and says what happened.
  await page.waitForFunction(() => /^Database restored from the backup of /.test(document.querySelector('[data-testid="message-text"]')?.textContent ?? ''))
  assert.equal((await invoke('settings_all'))['units.weight'], undefined)
  await openSection('units')
  await page.waitForSelector('[data-unit="metric"].v-btn--active')
  assert.equal(await page.locator('[data-unit="imperial"].v-btn--active').count(), 0)
  await openSection('data')
  await page.waitForSelector('[data-testid="backup-row"][data-reason="pre_restore"]')
})

test('Reset needs the typed word, then clears the database and is logged', async () => {
  await page.click('[data-testid="reset-open"]')
  await page.waitForSelector('[data-testid="reset-dialog"]')
  const confirm = page.locator('[data-testid="reset-confirm"]')
  await page.locator('[data-testid="reset-word"] input').fill('RESETS')
  assert.equal(await confirm.isDisabled(), true)
  await page.locator('[data-testid="reset-word"] input').fill('reset ')
  assert.equal(await confirm.isDisabled(), false)
  await confirm.click()
  await page.waitForSelector('[data-testid="reset-success"]')
  assert.match(await page.locator('[data-testid="reset-success"]').textContent(), /Done\. [1-9]\d* table\(s\) cleared and rebuilt empty\./)
  await page.click('[data-testid="reset-done"]')
  await page.waitForSelector('[data-testid="reset-log"]')
  assert.equal((await invoke('db_reset_log')).length, 1)
  await page.waitForSelector('[data-testid="backup-row"][data-reason="pre_reset"]')
})

test('a machine typed in pounds is stored in kilograms and kept across a restart', async () => {
  await openSection('units')
  await page.click('[data-unit="imperial"]')
  await openSection('machines')
  await page.waitForSelector('[data-testid="machines-empty"]')
  await page.click('[data-testid="machine-add"]')
  assert.equal(await page.locator('[data-testid="machine-save"]').isDisabled(), true)
  await page.locator('[data-field="name"] input').fill('  Kiln 15 ')
  await page.locator('[data-field="capacity_kg"] input').fill('33.07')
  await page.click('[data-testid="machine-save"]')
  await page.waitForSelector('[data-testid="machine-row"]')
  assert.match(await page.locator('[data-testid="machine-row"]').textContent(), /Kiln 15.*33\.07 lb/)

  const stored = JSON.parse((await invoke('settings_all')).machines)
  assert.equal(stored.length, 1)
  assert.equal(stored[0].name, 'Kiln 15')
  assert.ok(Math.abs(stored[0].capacity_kg - 15) < 0.01, `capacity ${stored[0].capacity_kg} kg`)
  assert.equal(stored[0].make, null)

  await launch()
  await openSection('machines')
  await page.waitForSelector('[data-testid="machine-row"]')
  assert.match(await page.locator('[data-testid="machine-row"]').textContent(), /Kiln 15/)
  assert.deepEqual(pageErrors, [])
})
