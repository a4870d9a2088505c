// Show folder on a desktop without a file manager, in Chromium against the real core: whether the
// opener runs and fails or is not there at all, the data section says so in a sentence that names
// the backups folder, so the user can open it themselves.
import assert from 'node:assert/strict'
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { enterApp, invokeNative, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

let chromium
let home
let program

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'quillmor-reveal-'))
  // An opener that finds nothing to open a folder with, as on a desktop without a file manager.
  mkdirSync(join(home, 'failing'))
  writeFileSync(join(home, 'failing', 'xdg-open'), '#!/bin/sh\nexit 3\n')
  chmodSync(join(home, 'failing', 'xdg-open'), 0o755)
  mkdirSync(join(home, 'empty'))
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await program?.stop()
  if (home) rmSync(home, { recursive: true, force: true })
})

for (const [situation, bin] of [
  ['an opener that fails', 'failing'],
  ['no opener at all', 'empty'],
]) {
  test(`Show folder with ${situation} names the backups folder`, async () => {
    await program?.stop()
    // No session bus either, so no file-manager service answers in the opener's place.
    program = await startProgram({ home, env: { PATH: join(home, bin), DBUS_SESSION_BUS_ADDRESS: '', XDG_RUNTIME_DIR: '' } })
    const page = await openProgramPage(chromium.browser, program)
    try {
      await enterApp(page)
      const folder = await invokeNative(page, 'db_backups_dir_path')
      await page.click('[data-testid="open-preferences"]')
      await page.waitForSelector('[data-testid="preferences-dialog"]')
      await page.click('[data-testid="pref-section-data"]')
      await page.waitForSelector('[data-testid="preferences-dialog"][data-section="data"]')
      await page.click('[data-testid="backup-reveal"]')
      const text = await waitFor(async () => {
        const alert = page.locator('[data-testid="backup-error"]')
        return (await alert.count()) > 0 ? alert.innerText() : null
      }, 'the Show folder failure')
      assert.match(text, /No file manager could open the backups folder on this computer\. Open it yourself:/)
      assert.ok(text.includes(folder), `${text} names ${folder}`)
      assert.doesNotMatch(text, /could not open/)
      assert.deepEqual(page.pageErrors, [])
    } finally {
      await page.context().close()
    }
  })
}
