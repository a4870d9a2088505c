// Every destination in Chromium against the real core and a cloud whose rows hold what no form would
// let through: null rows, numbers no roastery can mean, negative ones, 10,000-character texts,
// right-to-left text and markup. Every valid row is shown, its cloud text as text, no page error is
// raised, and no screen grows wider than the window; the header keeps Help and Preferences in view.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { LONG, LONG_TENANT, MARKUP, RTL, seedHostileCloud } from '../support/hostileCloud.js'
import { launchBrowser, startProgram } from './support.js'

const TOKEN = 'qmr_live_hostileCloud-7Q'
const VIEWPORT = { width: 1280, height: 800 }
const testId = (id) => `[data-testid="${id}"]`

let program
let cloud
let chromium
let page
const pageErrors = []

before(async () => {
  program = await startProgram()
  cloud = await startFakeCloud({ tokens: { [TOKEN]: LONG_TENANT }, origin: program.origin })
  seedHostileCloud(cloud.store)
  chromium = await launchBrowser()
  page = await (await chromium.browser.newContext({ viewport: VIEWPORT, locale: 'en-GB' })).newPage()
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click(testId('connect-button'))
  await page.waitForSelector(testId('app-shell'))
})

after(async () => {
  await chromium?.close()
  await cloud?.close()
  await program?.stop()
})

// The page, the screen's scroll area and the header are no wider than the window.
async function widths() {
  return page.evaluate(() => {
    const content = document.querySelector('.app-shell__content')
    const right = (id) => document.querySelector(`[data-testid="${id}"]`)?.getBoundingClientRect().right ?? 0
    // A table scrolls inside its own box; that box must not need to either.
    const tables = [...document.querySelectorAll('.v-table__wrapper')].map((box) => box.scrollWidth - box.clientWidth)
    return {
      window: window.innerWidth,
      page: document.documentElement.scrollWidth,
      content: Math.max(content ? content.scrollWidth - content.clientWidth : 0, ...tables),
      help: right('open-help'),
      preferences: right('open-preferences'),
    }
  })
}

async function assertWhole(where) {
  const w = await widths()
  assert.ok(w.page <= w.window, `${where}: the page is ${w.page} px wide in a ${w.window} px window`)
  assert.ok(w.content <= 1, `${where}: the screen scrolls ${w.content} px sideways`)
  assert.ok(w.help > 0 && w.help <= w.window, `${where}: Help ends at ${w.help} px`)
  assert.ok(w.preferences > 0 && w.preferences <= w.window, `${where}: Preferences ends at ${w.preferences} px`)
  // Markup from the cloud is text, never elements or running script.
  assert.equal(await page.evaluate(() => window.__hostile), undefined, `${where}: cloud markup ran`)
  assert.equal(await page.locator('img[src="x"]').count(), 0, `${where}: cloud markup became an image`)
  assert.deepEqual(pageErrors, [], `${where}: page errors`)
}

async function open(destination, shown) {
  await page.click(testId(`nav-${destination}`))
  const texts = Array.isArray(shown) ? shown : [shown]
  // The first pulls after connecting can take a starved machine a while.
  await page.waitForFunction((all) => all.every((text) => document.body.textContent.includes(text)), texts, { timeout: 90_000 })
}

test('every destination shows every valid row of a hostile cloud, as text, within the window', async () => {
  await open('schedule', ['Valid scheduled Kenya', RTL, MARKUP])
  await assertWhole('schedule')
  await page.click(testId('schedule-row-802'))
  await page.waitForSelector(testId('schedule-row-dialog'))
  await assertWhole('schedule row dialog')
  const dialog = await page.locator(testId('schedule-row-dialog')).boundingBox()
  assert.ok(dialog.x >= 0 && dialog.x + dialog.width <= VIEWPORT.width, `the schedule row dialog spans ${dialog.x}–${dialog.x + dialog.width} px`)
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('schedule-row-dialog'), { state: 'detached' })

  await open('inventory', ['Valid lot ET-1', 'Valid bean Kochere', 'Valid own listing', RTL, MARKUP, LONG.slice(0, 200)])
  assert.equal(await page.locator(testId('inventory-row')).count(), 4)
  assert.doesNotMatch(await page.locator(testId('inventory-table')).innerText(), /e\+|Infinity|NaN/)
  await assertWhole('inventory')

  await open('green-beans', ['Valid bean Kochere', RTL, MARKUP])
  assert.equal(await page.locator(testId('green-beans-row')).count(), 5)
  await page.locator(testId('green-beans-row'), { hasText: 'Valid bean Kochere' }).click()
  await page.waitForSelector(testId('bean-detail'))
  const detail = await page.locator(testId('bean-detail')).innerText()
  assert.doesNotMatch(detail, /e\+|Infinity|NaN/)
  await assertWhole('bean detail')
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('bean-detail'), { state: 'hidden' })
  await page.locator(testId('green-beans-row'), { hasText: LONG.slice(0, 50) }).click()
  await page.waitForSelector(testId('bean-detail'))
  await assertWhole('long bean detail')
  await page.keyboard.press('Escape')
  await page.waitForSelector(testId('bean-detail'), { state: 'hidden' })

  await open('profiles', ['Valid profile Espresso', RTL, MARKUP])
  assert.equal(await page.locator('[data-testid^="profile-row-"]').count(), 4)
  assert.doesNotMatch(await page.locator('[data-testid^="profile-row-"]').first().evaluate((row) => row.closest('table').innerText), /e\+|Infinity|NaN/)
  await assertWhole('profiles')

  await open('cuppings', ['Valid cupping Huila', 'Valid cupping 80', RTL, MARKUP])
  assert.equal(await page.locator('[data-testid^="cupping-row-"]').count(), 10)
  assert.doesNotMatch(await page.locator('[data-testid^="cupping-row-"]').first().evaluate((row) => row.closest('table').innerText), /e\+|Infinity|NaN/)
  await assertWhole('cuppings')

  await open('buy-green', ['Valid listing Sidamo', RTL, MARKUP])
  assert.deepEqual(
    await page.locator('[data-testid^="listing-row-"]').evaluateAll((rows) => rows.map((row) => row.dataset.testid)),
    ['listing-row-201', 'listing-row-202', 'listing-row-203', 'listing-row-204'],
  )
  assert.doesNotMatch(await page.locator(testId('buy-table')).innerText(), /e\+|Infinity|NaN/)
  await assertWhole('buy green')

  await open('roasts', [])
  await assertWhole('roasts')

  await open('live', [])
  await assertWhole('live')
})
