// The inventory screen connected to the fake cloud: a lot pulled from the cloud is synced and cannot
// be discarded; it is listed on the marketplace from its Sell button and the listing is withdrawn
// from the section above the table. A failed load of the listings is said even when none is known.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { launchBrowser, openProgramPage, startProgram } from './support.js'

const TOKEN = 'qmr_live_inventoryMarket-3R'
const testId = (id) => `[data-testid="${id}"]`

let program
let cloud
let chromium

before(async () => {
  program = await startProgram()
  cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await cloud?.close()
  await program?.stop()
})

test('a synced lot is listed for sale and the listing withdrawn', async () => {
  seedCatalogue(cloud.store, {
    beans: [{ id: 7, data: { name: 'Kochere', country: 'Ethiopia', process: 'Washed' } }],
    lots: [{ id: 1200, bean_id: 7, lot_number: 'ET-7', available_kg: 12.345 }],
  })
  cloud.store.myListings.push({ id: 301, bean_name: 'Older listing', weight_available_grams: 5000, weight_sold_grams: 1000, price_per_kg: 8 })
  const page = await openProgramPage(chromium.browser, program)
  try {
    await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click(testId('connect-button'))
    await page.waitForSelector(testId('app-shell'))
    await page.click(testId('nav-inventory'))

    const row = page.locator(testId('inventory-row'), { hasText: 'ET-7' })
    await row.waitFor()
    const cells = async () => (await row.locator('td').allInnerTexts()).map((text) => text.trim())
    assert.deepEqual(await cells(), ['Kochere', 'Ethiopia', 'Washed', '—', 'ET-7', 'Sell', '—', '12.3 kg', 'Synced', ''])
    await page.waitForSelector(testId('own-listing-301'))

    // The Sell button names what it does on hover and opens the sell dialog on the lot, not the
    // lot's own dialog; the hint goes when the dialog takes over.
    const tooltip = page.locator('.v-tooltip .v-overlay__content', { hasText: 'List this lot on the Quillmor marketplace.' })
    await row.locator(testId('inventory-sell')).hover()
    await tooltip.waitFor()
    await row.locator(testId('inventory-sell')).click()
    await page.waitForSelector(testId('sell-dialog'))
    assert.equal(await page.locator(testId('lot-dialog')).count(), 0)
    await tooltip.waitFor({ state: 'hidden' })
    assert.equal((await page.locator(testId('sell-on-hand')).innerText()).trim(), 'Lot ET-7 · 12.3 kg on hand')
    assert.equal(await page.locator(`${testId('sell-weight')} input`).inputValue(), '12')
    await page.locator(`${testId('sell-price')} input`).fill('9.5')
    // A date picked for a forward listing can be taken back: blank means available now.
    const availableFrom = page.locator(`${testId('sell-available-from')} input`)
    await availableFrom.click()
    await page.locator('.v-date-picker-month__day:not(.v-date-picker-month__day--adjacent) button').last().click()
    await page.waitForFunction((selector) => document.querySelector(selector)?.value !== '', `${testId('sell-available-from')} input`)
    await page.locator(`${testId('sell-available-from')} .v-field__clearable`).click()
    await page.waitForFunction((selector) => document.querySelector(selector)?.value === '', `${testId('sell-available-from')} input`)
    await page.click(testId('sell-submit'))
    await page.waitForSelector(testId('sell-success'))
    assert.deepEqual(cloud.store.marketListed, [{ dry_inventory_id: 1200, weight_kg: 12, price_per_kg: 9.5, available_from: null, notes: null }])
    await page.click(testId('sell-close'))
    await page.waitForSelector(testId('sell-dialog'), { state: 'hidden' })

    await page.click(testId('in-market-refresh'))
    const listed = cloud.store.myListings.at(-1).id
    await page.waitForSelector(testId(`own-listing-${listed}`))
    await page.click(testId(`own-listing-withdraw-${listed}`))
    await page.waitForSelector(testId(`own-listing-${listed}`), { state: 'detached' })
    assert.deepEqual(cloud.store.marketWithdrawn, [listed])
    assert.equal(await page.locator(testId('own-listing-301')).count(), 1)
    // Listing changes nothing in the local inventory.
    assert.deepEqual((await cells()).slice(7), ['12.3 kg', 'Synced', ''])
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
  }
})

test('a failed load of the listings is said with no listing known, and Refresh tries again', async () => {
  cloud.store.myListings = []
  cloud.setRoute('GET', '/api/bridge/marketplace/my-listings', { status: 500, body: { message: 'Down for a moment.' } })
  const page = await openProgramPage(chromium.browser, program)
  try {
    // The core keeps the connection the first test made.
    await page.waitForSelector(testId('app-shell'))
    await page.click(testId('nav-inventory'))
    const banner = page.locator(testId('in-market-error'))
    await banner.waitFor()
    assert.equal((await banner.innerText()).trim(), "Couldn't load your listings. Try again.")

    cloud.resetRoutes()
    await page.click(testId('in-market-refresh'))
    // The cloud answers with no listings: nothing is left to say.
    await page.waitForSelector(testId('in-market'), { state: 'detached' })
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
  }
})
