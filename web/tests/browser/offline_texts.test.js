// Offline texts that fit the user's situation, in Chromium against the real core: a user who never
// connected is asked to connect (not to reconnect), in the inventory and when receiving bags; a user
// who had an account here is asked to reconnect; and neither sees two offline banners stacked on the
// inventory or a team note that promises an invite email saving does not send.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, invokeNative, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

let chromium
let program

before(async () => {
  chromium = await launchBrowser()
  program = await startProgram()
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

const offlineBanners = (page) => page.locator('[data-testid="inventory-offline"], [data-testid="in-market-reconnect"]')

// The note of the receive dialog, which is closed again.
async function receiveNote(page) {
  await page.click('[data-testid="inventory-receive"]')
  const note = (await page.locator('[data-testid="receive-offline"]').innerText()).trim()
  await page.keyboard.press('Escape')
  await page.waitForSelector('[data-testid="receive-dialog"]', { state: 'detached' })
  return note
}

async function openInventory(page) {
  await page.click('[data-testid="nav-inventory"]')
  await page.waitForSelector('[data-testid="inventory"]')
}

test('a user who never connected: one inventory banner asking to connect, and team texts about connecting', async () => {
  const page = await openProgramPage(chromium.browser, program)
  try {
    await enterApp(page)
    await openInventory(page)
    await page.waitForSelector('[data-testid="inventory-offline"]')
    assert.equal(await offlineBanners(page).count(), 1)
    const banner = await page.locator('[data-testid="inventory-offline"]').innerText()
    assert.match(banner, /Connect to Quillmor to pull in your green coffee inventory/)
    assert.doesNotMatch(banner, /Reconnect/)
    assert.match(await receiveNote(page), /^You haven't connected to Quillmor yet\. .* once you connect\.$/)

    await page.click('[data-testid="open-preferences"]')
    await page.waitForSelector('[data-testid="preferences-dialog"]')
    await page.click('[data-testid="pref-section-team"]')
    const note = page.locator('[data-testid="team-invite-note"]')
    assert.match(await note.innerText(), /isn't connected to Quillmor yet\. Saving keeps the new team member on this computer/)
    assert.doesNotMatch(await note.innerText(), /Saving sends an invite email/)

    await page.click('[data-testid="member-add"]')
    await page.fill('[data-field="name"] input', 'Ana Roaster')
    await page.fill('[data-field="email"] input', 'ana@roastery.example')
    await page.click('[data-testid="member-save"]')
    const row = page.locator('[data-testid="member-row"]', { hasText: 'Ana Roaster' })
    await row.waitFor()
    assert.doesNotMatch(await row.innerText(), /·/)
    const mark = row.locator('[data-testid="member-pending"]')
    assert.equal(await mark.getAttribute('aria-label'), 'Pending sync — will be invited once you connect to Quillmor.')
    assert.ok(await mark.isVisible())
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
  }
})

test('a user offline after having an account here: one inventory banner asking to reconnect', async () => {
  const page = await openProgramPage(chromium.browser, program)
  try {
    await enterApp(page)
    await invokeNative(page, 'settings_set', { key: 'connection.host', value: 'roastery.example' })
    await invokeNative(page, 'settings_set', { key: 'connection.mode', value: 'offline' })
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openInventory(page)
    const banner = page.locator('[data-testid="inventory-offline"]')
    await waitFor(async () => /Reconnect to Quillmor/.test(await banner.innerText().catch(() => '')), 'the reconnect banner')
    assert.equal(await offlineBanners(page).count(), 1)
    assert.match(await banner.innerText(), /marketplace listings/)
    assert.match(await receiveNote(page), /when you reconnect\.$/)

    await page.click('[data-testid="open-preferences"]')
    await page.waitForSelector('[data-testid="preferences-dialog"]')
    await page.click('[data-testid="pref-section-team"]')
    assert.match(await page.locator('[data-testid="team-invite-note"]').innerText(), /You're working offline\./)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
  }
})
