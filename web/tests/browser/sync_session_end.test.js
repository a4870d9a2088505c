// A token the cloud no longer takes ends the session the same way whichever call meets the refusal
// first, through the real core and Chromium against the fake cloud: the schedule's fetch or the
// outbox's send. The page stays on the account and says the sign-in ended, nothing more goes out
// with the dead token, and the changes that wait go to their own account once a new string comes,
// never to another account connected meanwhile.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { createSupplier, drainedUntil, nudge, pending } from './outboxDrain.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitFor, waitForNudging } from './support.js'

const testId = (id) => `[data-testid="${id}"]`
const ENDED = 'Quillmor no longer accepts this connection string'
let chromium

before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

// From the connect screen, or from an account whose sign-in ended (its new-string button).
async function connect(page, cloud, token, shownName) {
  if ((await page.locator(testId('connection-input')).count()) === 0) {
    await page.click(testId('connection-pill'))
    await page.click(testId('cloud-new-string'))
  }
  await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${token}@${cloud.host}`)
  await page.click(testId('connect-button'))
  await page.waitForFunction((name) => document.querySelector('[data-testid="connection-pill"]')?.textContent.includes(name), shownName)
}

async function disconnect(page) {
  await page.click(testId('connection-pill'))
  await page.click(testId('cloud-disconnect'))
  await page.click(testId('cloud-disconnect-confirm'))
  await page.waitForSelector(testId('connection-input'))
}

const supplierNames = (cloud, tenant) => (cloud.storeOf(tenant).catalogue?.suppliers ?? []).map((s) => s.data.name)
const saysEnded = (page) => page.locator(testId('message-text'), { hasText: ENDED }).count()

// Still in the frame, on the account whose sign-in ended, never thrown back to the connect screen.
async function stillOnAccount(page, name) {
  assert.equal(await page.locator(testId('connection-input')).count(), 0)
  assert.match(await page.locator(testId('connection-pill')).innerText(), new RegExp(name))
  await page.click(testId('connection-pill'))
  await page.waitForSelector(testId('cloud-token-rejected'))
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('cloud-token-rejected'), { state: 'detached' })
}

async function reopenSchedule(page) {
  await page.click(testId('nav-live'))
  await page.click(testId('nav-schedule'))
  await page.waitForSelector(testId('destination-schedule'))
}

// Opens the schedule afresh until the check holds: an entry joins a fetch already on its way, whose
// answer may have been made before the cloud's answers changed.
const reopenedUntil = (page, check, what) => waitForNudging(check, () => reopenSchedule(page), what, 30_000)

// The cloud calls made with a token since a point in the record, other than reads.
const writesWith = (cloud, token, since) =>
  cloud.requests.slice(since).filter((r) => r.method !== 'GET' && r.method !== 'OPTIONS' && r.headers.authorization === `Bearer ${token}` && r.path !== '/api/bridge/hello' && !r.path.startsWith('/api/bridge/broadcasting/'))

test('a 401 on the schedule fetch or on a send ends the session alike: the page says so, the token sends nothing more, the waiting changes keep to their account', async () => {
  const ALPHA = 'Alpha Roastery'
  const BETA = 'Beta Roastery'
  const FIRST = 'qmr_live_alphaFirst-1'
  const SECOND = 'qmr_live_alphaSecond-2'
  const BETA_TOKEN = 'qmr_live_betaOnly-3'
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: { [FIRST]: { name: ALPHA, id: 41 }, [SECOND]: ALPHA, [BETA_TOKEN]: { name: BETA, id: 42 } }, origin: program.origin })
  seedCatalogue(cloud.storeOf(BETA), { beans: [{ data: { name: 'Beta bean' } }] })
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    // Both accounts were reconciled on this machine before: no first-connect question.
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await page.click(testId('connection-pill'))
    await page.click(testId('cloud-connect'))
    await connect(page, cloud, FIRST, ALPHA)

    // The schedule's fetch alone meets the refusal, while nothing waits.
    const refusedFrom = cloud.requests.length
    cloud.setRoute('GET', '/api/bridge/schedule/today', { status: 401, body: { message: 'Token expired.' } })
    await reopenedUntil(page, () => saysEnded(page), 'the page saying the sign-in ended')
    cloud.resetRoutes()
    await stillOnAccount(page, ALPHA)

    // A change made now waits for its account and uses no try, though the cloud would still
    // have taken it with that token elsewhere.
    await createSupplier(page, 'Made after the sign-in ended')
    await nudge(page)

    // Another account connected meanwhile gets its own change and never Alpha's.
    await connect(page, cloud, BETA_TOKEN, BETA)
    await waitFor(async () => (await invoke(page, 'inventory_beans_list')).some((row) => JSON.parse(row.data).name === 'Beta bean'), 'the program working for Beta')
    await createSupplier(page, 'Beta own change')
    await drainedUntil(page, () => supplierNames(cloud, BETA).includes('Beta own change'), "Beta's own change sent")
    assert.deepEqual(supplierNames(cloud, BETA), ['Beta own change'])
    assert.deepEqual(supplierNames(cloud, ALPHA), [])
    assert.deepEqual(writesWith(cloud, FIRST, refusedFrom), [])
    const waiting = await pending(page)
    assert.deepEqual(waiting.map((event) => event.attempts), [0])

    // A new string for Alpha sends what waited for it, once, and the page no longer says it ended.
    await disconnect(page)
    await connect(page, cloud, SECOND, ALPHA)
    await drainedUntil(page, async () => (await pending(page)).length === 0, "Alpha's change sent with the new string")
    assert.deepEqual(supplierNames(cloud, ALPHA), ['Made after the sign-in ended'])
    assert.equal(await saysEnded(page), 0)

    // The other way round: a send meets the refusal first, and the schedule opened afterwards
    // neither signs out nor asks the cloud with the dead token.
    cloud.setDown(true)
    await createSupplier(page, 'Made before the revocation')
    cloud.revokeToken(SECOND)
    const revokedFrom = cloud.requests.length
    cloud.setDown(false)
    await drainedUntil(page, () => saysEnded(page), 'the page saying the sign-in ended again')
    const endedFrom = cloud.requests.length
    await reopenedUntil(page, () => page.locator(testId('schedule-fetch-error')).count(), "the schedule saying it couldn't load")
    await stillOnAccount(page, ALPHA)
    assert.deepEqual((await pending(page)).map((event) => event.attempts), [0])
    assert.ok(writesWith(cloud, SECOND, revokedFrom).length <= 1)
    assert.deepEqual(cloud.requests.slice(endedFrom).filter((r) => r.headers.authorization === `Bearer ${SECOND}`), [])
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop()
  }
})
