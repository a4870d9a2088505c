// The marketplace's buy screen in Chromium against the real core and the fake cloud: nothing is
// fetched before pairing, listings load and filter once connected, cloud text stays text, and an
// order posts what the user typed.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { chooseOption, enterApp, launchBrowser, startProgram } from './support.js'

const TOKEN = 'qmr_live_marketplace-7Q'
const HOSTILE_NAME = '<img src=x onerror="window.__injected=1">Sidamo'
const testId = (id) => `[data-testid="${id}"]`

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

const LISTINGS = [
  { id: 201, bean_snapshot: { name: 'Kochere', country: 'Ethiopia', process: 'Washed', producer: 'Tesfaye', sca_score: 87.25 }, weight_available_grams: 10000, weight_sold_grams: 0, price_per_kg: 9.5, shipping_from_country: 'Germany' },
  { id: 202, bean_snapshot: { name: 'Finca Rosa', country: 'Colombia', process: 'Natural' }, weight_available_grams: 60000, weight_sold_grams: 75000, price_per_kg: 12, shipping_from_country: 'Colombia' },
  { id: 203, bean_snapshot: { name: HOSTILE_NAME, country: 'Ethiopia', process: 'Natural' }, weight_available_grams: 30000, weight_sold_grams: 5000, price_per_kg: 8 },
]

const choose = (page, selectId, optionText) => chooseOption(page, testId(selectId), optionText)

// The listings the table shows, in order; waitForRows waits until they are exactly `ids` (a filter
// applies on the next render) and on a time-out names what was shown instead.
const shownRows = (page) => page.locator('[data-testid^="listing-row-"]').evaluateAll((rows) => rows.map((row) => row.dataset.testid.slice('listing-row-'.length)))

async function waitForRows(page, ids) {
  const shows = (want) => JSON.stringify([...document.querySelectorAll('[data-testid^="listing-row-"]')].map((row) => row.dataset.testid.slice('listing-row-'.length))) === want
  try {
    await page.waitForFunction(shows, JSON.stringify(ids))
  } catch (error) {
    assert.deepEqual(await shownRows(page), ids)
    throw error
  }
}

test('browsing before pairing, then filtering and ordering once connected', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.store.marketListings.push(...LISTINGS)
  const context = await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB' })
  const page = await context.newPage()
  const pageErrors = []
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  try {
    await page.goto(program.url, { waitUntil: 'load' })
    await enterApp(page)
    await page.click(testId('nav-buy-green'))
    await page.waitForSelector(testId('buy-pair-strip'))
    assert.equal(
      (await page.locator(testId('buy-empty')).textContent()).trim(),
      'Connect Ruzazoz to a Quillmor account to see live listings on the marketplace.',
    )
    assert.equal(cloud.requests.filter((r) => r.path.includes('/marketplace/')).length, 0)

    // Pair through Preferences' cloud section, which the screens open with a window event.
    await page.evaluate(() => window.dispatchEvent(new Event('didadir:open-cloud-prefs')))
    await page.click(testId('cloud-connect'))
    await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click(testId('connect-button'))
    await page.waitForSelector(testId('app-shell'))
    await page.click(testId('nav-buy-green'))
    await page.waitForSelector(testId('buy-table'))
    assert.equal(await page.locator(testId('buy-pair-strip')).count(), 0)
    await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 3, '[data-testid^="listing-row-"]')

    // Cloud text stays text; sold above available shows 0 kg.
    assert.equal(await page.evaluate(() => window.__injected), undefined)
    assert.ok((await page.locator(testId('listing-row-203')).textContent()).includes(HOSTILE_NAME))
    assert.equal((await page.locator(`${testId('listing-row-202')} ${testId('listing-available')}`).textContent()).trim(), '0 kg')
    assert.equal((await page.locator(`${testId('listing-row-201')}`).textContent()).includes('87.3'), true)

    await choose(page, 'buy-origin', 'Ethiopia')
    await waitForRows(page, ['201', '203'])
    await choose(page, 'buy-process', 'Natural')
    await waitForRows(page, ['203'])
    await page.click(testId('buy-clear'))
    await page.locator(`${testId('buy-search')} input`).fill('  TESFAYE ')
    await waitForRows(page, ['201'])
    await page.click(testId('buy-clear'))
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="listing-row-"]').length === 3)

    // Nothing left to buy: the order stays disabled.
    await page.click(testId('listing-procure-202'))
    await page.locator(`${testId('procure-weight')} input`).fill('1')
    await page.waitForSelector(testId('procure-excess'))
    assert.equal(await page.locator(testId('procure-submit')).isDisabled(), true)
    await page.click(testId('procure-cancel'))
    await page.waitForSelector(testId('procure-dialog'), { state: 'hidden' })

    // Within the tolerance the order goes, with the typed weight and notes.
    await page.click(testId('listing-row-201'))
    await page.locator(`${testId('procure-weight')} input`).fill('10.002')
    await page.waitForSelector(testId('procure-excess'))
    assert.equal(await page.locator(testId('procure-submit')).isDisabled(), true)
    await page.locator(`${testId('procure-weight')} input`).fill('10.0005')
    await page.waitForSelector(testId('procure-excess'), { state: 'hidden' })
    await page.locator(`${testId('procure-notes')} textarea`).first().fill('Two 5 kg bags please')
    await page.click(testId('procure-submit'))
    await page.waitForSelector(testId('procure-success'))
    assert.deepEqual(cloud.store.marketOrders, [{ listing_id: 201, weight_kg: 10.0005, notes: 'Two 5 kg bags please' }])

    // A refused order shows its code and keeps what was typed.
    cloud.setRoute('POST', '/api/bridge/marketplace/order', { status: 500, body: { message: 'down' } })
    await page.click(testId('procure-close'))
    await page.click(testId('listing-procure-203'))
    await page.locator(`${testId('procure-weight')} input`).fill('3')
    await page.click(testId('procure-submit'))
    await page.waitForSelector(testId('procure-error'))
    assert.equal((await page.locator(testId('procure-error')).textContent()).trim(), 'server_error')
    assert.equal(await page.locator(`${testId('procure-weight')} input`).inputValue(), '3')
    assert.deepEqual(pageErrors, [])
  } finally {
    await context.close()
    await cloud.close()
    await program.stop()
  }
})
