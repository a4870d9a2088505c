// The backups list when the core fails to read the backups folder, in Chromium against the real
// core: the folder is set aside and a plain file stands in its place for a while, so the listing
// errors. The backups read before stay listed beside a notice; a page opened meanwhile says the
// read failed instead of "no backups yet"; once the folder is back, Retry lists them again.
import assert from 'node:assert/strict'
import { renameSync, writeFileSync, rmSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, openProgramPage, startProgram } from './support.js'

let chromium
before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

const testId = (id) => `[data-testid="${id}"]`

async function openDataSection(page) {
  if ((await page.locator(testId('preferences-dialog')).count()) === 0) {
    await page.click(testId('open-preferences'))
    await page.waitForSelector(testId('preferences-dialog'))
  }
  // Selecting the section reads the list again.
  await page.click(testId('pref-section-about'))
  await page.waitForSelector(`${testId('preferences-dialog')}[data-section="about"]`)
  await page.click(testId('pref-section-data'))
  await page.waitForSelector(`${testId('preferences-dialog')}[data-section="data"]`)
}

test('a failed read of the backups keeps the list last read and says so; a first read that fails claims no empty list', async () => {
  const program = await startProgram()
  const page = await openProgramPage(chromium.browser, program)
  const folder = join(program.home, 'data', 'io.Quillmor.Ruzazoz', 'backups')
  const failed = testId('backups-read-error')
  try {
    await enterApp(page)
    await openDataSection(page)
    await page.click(testId('backup-now'))
    await page.waitForSelector(`${testId('backup-row')}[data-reason="manual"]`)
    assert.equal(await page.locator(failed).count(), 0)
    const listed = await page.locator(testId('backup-row')).count()

    renameSync(folder, `${folder}-set-aside`)
    writeFileSync(folder, 'not a folder')
    await openDataSection(page)
    await page.waitForSelector(failed)
    assert.match(await page.locator(failed).innerText(), /Couldn't read the backups/)
    assert.equal(await page.locator(testId('backup-row')).count(), listed)

    // A page opened while the read fails has nothing to list, and says why instead of "no backups".
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openDataSection(page)
    await page.waitForSelector(failed)
    assert.equal(await page.locator(testId('backup-row')).count(), 0)
    assert.equal(await page.locator(testId('backups-empty')).count(), 0)

    rmSync(folder)
    renameSync(`${folder}-set-aside`, folder)
    await page.click(testId('backups-read-retry'))
    await page.waitForSelector(failed, { state: 'detached' })
    await page.waitForSelector(`${testId('backup-row')}[data-reason="manual"]`)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await program.stop()
  }
})
