// An account is who it is, not what it is called, through the real core and Chromium against the
// fake cloud: a roastery renamed in the cloud keeps its waiting changes, a sign-out and sign-in
// asks no first-connect question again, a revoked token uses no try and a new string sends what
// waited; a second page that connects another account takes the first page along and says so; a
// refusal says the cloud's own words as text; and a page whose core went away never reads "All
// synced" nor shows its figures as current.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { createSupplier, drainedUntil, nudge, pending } from './outboxDrain.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

const testId = (id) => `[data-testid="${id}"]`
let chromium

before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

// host: the cloud's host as the connection string names it; chosen: the start of the setting that
// keeps the first-connect choice for the account (the host and the tenant id the cloud gives).
async function connect(page, cloud, token, shownName, { host = cloud.host, chosen = `reconcile.completed_for.${cloud.host}#` } = {}) {
  if ((await page.locator(testId('connection-input')).count()) === 0) {
    await page.click(testId('connection-pill'))
    await page.click(testId('cloud-connect'))
  }
  await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${token}@${host}`)
  await page.click(testId('connect-button'))
  await page.waitForFunction((name) => document.querySelector('[data-testid="connection-pill"]')?.textContent.includes(name), shownName)
  // The connect flow has looked for local data and kept the choice for the account: a change made
  // before then would be local data that asks the first-connect question.
  await waitFor(async () => Object.keys(await invoke(page, 'settings_all')).some((key) => key.startsWith(chosen)), 'the connect flow done')
}

async function disconnect(page) {
  await page.click(testId('connection-pill'))
  await page.click(testId('cloud-disconnect'))
  await page.click(testId('cloud-disconnect-confirm'))
  await page.waitForSelector(testId('connection-input'))
}

const supplierNames = (store) => (store.catalogue?.suppliers ?? []).map((s) => s.data.name)

test('a renamed roastery, a sign-out and sign-in and a revoked token strand no change and use no try', async () => {
  const ALPHA = 'Alpha Roastery'
  const FIRST = 'qmr_live_alphaFirst-1'
  const SECOND = 'qmr_live_alphaSecond-2'
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: { [FIRST]: { name: ALPHA, id: 41 }, [SECOND]: ALPHA }, origin: program.origin })
  seedCatalogue(cloud.storeOf(ALPHA), { suppliers: [{ data: { name: 'Alpha supplier' } }] })
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    // Nothing local on the first connect: no question, and the choice is kept for the account.
    await connect(page, cloud, FIRST, ALPHA)
    await waitFor(async () => (await invoke(page, 'settings_all'))[`reconcile.completed_for.${cloud.host}#41`] === '1', 'the choice kept')

    // A change waits while the cloud is out of reach; meanwhile the roastery is renamed there.
    cloud.setDown(true)
    await createSupplier(page, 'Made before the rename')
    await disconnect(page)
    cloud.setDown(false)
    cloud.renameTenant(ALPHA, 'Alpha Roastery GmbH')

    // Signing in again: no first-connect question (it would offer to wipe the waiting change), and
    // the change reaches its roastery by itself, once.
    await connect(page, cloud, FIRST, 'Alpha Roastery GmbH')
    await drainedUntil(page, async () => (await pending(page)).length === 0, 'the change sent to the renamed roastery')
    assert.equal(await page.locator(testId('reconcile-wizard')).count(), 0)
    assert.deepEqual(supplierNames(cloud.storeOf(ALPHA)), ['Alpha supplier', 'Made before the rename'])

    // The token is revoked while changes wait: they use no try, and the connection says it needs
    // a new string. Whichever call meets the refusal first ends the session (a send, or a request
    // of the screens' that was on its way), so the wait is for the page saying so, not for a send.
    cloud.setDown(true)
    await createSupplier(page, 'Made before the revocation')
    await createSupplier(page, 'Made before the revocation too')
    cloud.revokeToken(FIRST)
    const sinceBack = cloud.requests.length
    cloud.setDown(false)
    await page.click(testId('connection-pill'))
    await drainedUntil(page, () => page.locator(testId('cloud-token-rejected')).count(), 'the connection saying it needs a new string')
    const waiting = await pending(page)
    assert.deepEqual(waiting.map((event) => event.attempts), [0, 0])
    // Once the cloud is back, at most one send met the refusal: none more with the dead token.
    const deadSends = cloud.requests.slice(sinceBack).filter((r) => r.method === 'POST' && r.path === '/api/bridge/suppliers')
    assert.ok(deadSends.length <= 1, `${deadSends.length} sends with the revoked token`)

    // A new string sends them by themselves, each once, to the same roastery.
    await page.click(testId('cloud-new-string'))
    await connect(page, cloud, SECOND, 'Alpha Roastery GmbH')
    await waitFor(async () => (await pending(page)).length === 0, 'the waiting changes sent with the new string', 30_000)
    assert.deepEqual(supplierNames(cloud.storeOf(ALPHA)), ['Alpha supplier', 'Made before the rename', 'Made before the revocation', 'Made before the revocation too'])
    assert.equal(await page.locator(testId('reconcile-wizard')).count(), 0)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop()
  }
})

test('a host typed in another letter case is the same account: what waits under one goes out under the other', async () => {
  const NAME = 'Case Roastery'
  const TOKEN = 'qmr_live_letterCase-1'
  const program = await startProgram()
  // No tenant id in the handshake: the host alone tells the account.
  const cloud = await startFakeCloud({ tokens: { [TOKEN]: { name: NAME, id: null } }, origin: program.origin })
  const spellings = [`localhost:${cloud.port}`, `LocalHost:${cloud.port}`, `LOCALHOST:${cloud.port}`]
  const as = (host) => ({ host, chosen: `reconcile.completed_for.localhost:${cloud.port}` })
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    await connect(page, cloud, TOKEN, NAME, as(spellings[0]))
    const made = []
    for (const [i, spelling] of spellings.entries()) {
      // A change waits under one spelling while the cloud is out of reach...
      cloud.setDown(true)
      made.push(`Made under ${spelling}`)
      await createSupplier(page, made.at(-1))
      await disconnect(page)
      cloud.setDown(false)
      // ...and the next spelling is the same account: no first-connect question, and the change goes out once.
      await connect(page, cloud, TOKEN, NAME, as(spellings[(i + 1) % spellings.length]))
      await drainedUntil(page, async () => (await pending(page)).length === 0, `the change made under ${spelling} sent`)
      assert.equal(await page.locator(testId('reconcile-wizard')).count(), 0)
      assert.deepEqual(supplierNames(cloud.storeOf(NAME)), made)
    }
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop()
  }
})

test('a page follows the account another page connects the program to, and says so', async () => {
  const ALPHA = { token: 'qmr_live_alphaPage-1', name: 'Alpha Roasters' }
  const BETA = { token: 'qmr_live_betaPage-2', name: 'Beta Roasters' }
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: { [ALPHA.token]: ALPHA.name, [BETA.token]: BETA.name }, origin: program.origin })
  seedCatalogue(cloud.storeOf(ALPHA.name), { beans: [{ data: { name: 'Alpha bean' } }] })
  seedCatalogue(cloud.storeOf(BETA.name), { beans: [{ data: { name: 'Beta bean' } }] })
  const first = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  const pages = [first]
  try {
    await enterApp(first)
    await invoke(first, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await connect(first, cloud, ALPHA.token, ALPHA.name)
    await waitFor(async () => (await invoke(first, 'inventory_beans_list')).some((row) => JSON.parse(row.data).name === 'Alpha bean'), "Alpha's bean pulled")

    // The second page starts on the program's connection, signs out there and connects Beta.
    const second = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
    pages.push(second)
    await second.waitForSelector(testId('app-shell'))
    await disconnect(second)
    await connect(second, cloud, BETA.token, BETA.name)

    // The first page now works for Beta too, and says so: what it makes goes where it shows.
    await first.waitForFunction((name) => document.querySelector('[data-testid="connection-pill"]')?.textContent.includes(name), BETA.name)
    await first.waitForSelector(`text=Another Ruzazoz window connected to Beta Roasters (${cloud.host})`)
    await waitFor(async () => (await invoke(first, 'inventory_beans_list')).map((row) => JSON.parse(row.data).name).join() === 'Beta bean', "Beta's bean shown")
    await first.click(testId('nav-green-beans'))
    await first.waitForSelector('text=Beta bean')
    assert.equal(await first.locator('text=Alpha bean').count(), 0)
    await createSupplier(first, 'Made on the first page')
    await drainedUntil(first, () => supplierNames(cloud.storeOf(BETA.name)).includes('Made on the first page'), 'the change sent to the account the page shows')
    // Neither page switches the program back: Alpha got no write at all.
    await drainedUntil(second, async () => (await pending(first)).length === 0, 'nothing left waiting')
    assert.deepEqual(
      cloud.callsOf(ALPHA.name).filter((r) => r.method !== 'GET' && r.path !== '/api/bridge/hello' && !r.path.startsWith('/api/bridge/broadcasting/')),
      [],
    )
    for (const page of pages) assert.deepEqual(page.pageErrors, [])
  } finally {
    for (const page of pages) await page.context().close()
    await cloud.close()
    await program.stop()
  }
})

test("a refusal shows the cloud's own words as text, and a page whose core went away says so and never reads all synced", async () => {
  const TOKEN = 'qmr_live_refusals-1'
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  const words = '<img src=x onerror="window.__marked=1">Name has already been taken.'
  cloud.setRoute('POST', '/api/bridge/suppliers', { status: 422, body: { message: words, errors: { name: ['Name has already been taken.'] } } })
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await connect(page, cloud, TOKEN, 'Fake Roastery')
    await createSupplier(page, 'Taken name')
    await drainedUntil(page, async () => (await pending(page))[0]?.attempts > 0, 'the refusal recorded')
    await page.waitForSelector(`${testId('sync-pill')}[data-state="pending"]`)
    await page.click(testId('sync-pill'))
    await page.waitForSelector(testId('sync-details-row'))
    const row = await page.locator(testId('sync-details-row')).first().innerText()
    assert.match(row, /^Supplier\t/)
    assert.ok(row.includes(`Quillmor refused this change: ${words}`), row)
    assert.equal(await page.evaluate(() => window.__marked), undefined)
    await page.keyboard.press('Escape')
    await page.waitForSelector(testId('sync-details'), { state: 'detached' })
    assert.match(await page.locator(testId('sync-pill')).innerText(), /1 pending/)

    // The core goes away: the pill never turns to "All synced", and the page says what happened.
    await program.stop()
    await drainedUntil(page, () => page.locator(`${testId('sync-pill')}[data-state="unknown"]`).count(), 'the pill saying it does not know')
    assert.doesNotMatch(await page.locator(testId('sync-pill')).innerText(), /All synced/)
    await page.waitForSelector(testId('core-lost'))
    assert.match(await page.locator(testId('core-lost')).innerText(), /Open the program again/)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop().catch(() => {})
  }
})
