// Table rows in Chromium against the real core, on the inventory: hovering a row tints its cells,
// row buttons and status chips wear the framework's tonal shades of their text colour, and nothing
// in a row is a positioned box (each one is a paint layer of its own, and a filter change over many
// lots repaints them all).
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, startProgram } from './support.js'

const TABLE = '[data-testid="inventory-table"]'
let program
let chromium
let page

const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
const cloudRow = (id, data) => ({ id, data: JSON.stringify(data), created_at: 1, updated_at: 1, deleted_at: null })

// A computed colour as [r, g, b, alpha], whichever notation the browser gives it in.
const colourOf = (selector, property) =>
  page.$eval(
    selector,
    (el, prop) => {
      const text = getComputedStyle(el)[prop]
      const numbers = (text.match(/[\d.]+/g) ?? []).map(Number)
      const srgb = text.startsWith('color(srgb')
      const [r, g, b] = srgb ? numbers.slice(0, 3).map((n) => n * 255) : numbers.slice(0, 3)
      return [r, g, b, numbers[3] ?? 1].map((n) => Math.round(n * 1000) / 1000)
    },
    property,
  )
// Colours are read at rest: cells and buttons fade between shades.
const settled = (selector) => page.waitForFunction((sel) => document.querySelector(sel).getAnimations().length === 0, selector)
const assertTint = async (selector, alpha, what) => {
  await settled(selector)
  const [fill, text] = [await colourOf(selector, 'backgroundColor'), await colourOf(selector, 'color')]
  assert.ok(Math.abs(fill[3] - alpha) < 0.005, `${what}: fill alpha ${fill[3]}, wanted ${alpha}`)
  fill.slice(0, 3).forEach((channel, i) => assert.ok(Math.abs(channel - text[i]) <= 1, `${what}: fill ${fill} is not a shade of its text ${text}`))
}

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
  page = await (await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB', colorScheme: 'light' })).newPage()
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  await invoke('inventory_upsert_beans', { rows: [cloudRow(7, { name: 'Kochere', country: 'Ethiopia' })] })
  await invoke('inventory_upsert_dry_inventory', { rows: [cloudRow(70, { bean_id: 7, lot_number: 'ET-1', weight_balance: 5000 })] })
  await invoke('inventory_receive_local', { lotData: JSON.stringify({ bean_id: 7, lot_number: 'ET-2', weight_balance: 3000 }), outboxPayload: '{}' })
  await page.click('[data-testid="nav-schedule"]')
  await page.click('[data-testid="nav-inventory"]')
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="inventory-row"]').length === 2)
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

test('nothing inside a table row is a positioned box', async () => {
  const positioned = await page.$$eval(`${TABLE} tbody *`, (els) =>
    els.filter((el) => getComputedStyle(el).position !== 'static').map((el) => `${el.tagName} ${el.className}`),
  )
  assert.deepEqual(positioned, [])
})

test('a hovered row tints its cells; buttons and chips take tonal shades of their text colour', async () => {
  const local = `${TABLE} [data-testid="inventory-row"]:first-child`
  const cell = `${local} td:first-child`
  assert.deepEqual((await colourOf(cell, 'backgroundColor'))[3], 0)
  await page.hover(cell)
  await page.waitForFunction((sel) => getComputedStyle(document.querySelector(sel)).backgroundColor !== 'rgba(0, 0, 0, 0)', cell)
  await settled(cell)
  // The theme's border colour at its hover opacity.
  const shade = await page.$eval(cell, (el) => {
    const style = getComputedStyle(el)
    return [...style.getPropertyValue('--v-border-color').split(',').map(Number), Number(style.getPropertyValue('--v-hover-opacity'))]
  })
  assert.deepEqual(await colourOf(cell, 'backgroundColor'), shade)

  await assertTint(`${local} [data-testid="inventory-status"]`, 0.12, 'pending chip')
  await assertTint(`${TABLE} [data-testid="inventory-row"]:last-child [data-testid="inventory-status"]`, 0.12, 'synced chip')
  // Only a lot the cloud holds offers Sell.
  const sell = `${TABLE} [data-testid="inventory-row"]:last-child [data-testid="inventory-sell"]`
  assert.equal(await page.locator(`${local} [data-testid="inventory-sell"]`).count(), 0)
  assert.equal((await colourOf(sell, 'backgroundColor'))[3], 0)
  await page.hover(sell)
  await assertTint(sell, 0.04, 'hovered Sell')
  await page.focus(`${local} [data-testid="inventory-discard"]`)
  await page.keyboard.press('Shift+Tab')
  await page.keyboard.press('Tab')
  await assertTint(`${local} [data-testid="inventory-discard"]`, 0.12, 'Discard under keyboard focus')
})
