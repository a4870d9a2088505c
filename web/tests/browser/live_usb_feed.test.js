// The USB-serial feed into the live screens: a TC4 roaster on a pseudo-terminal streams a hot,
// steady drum and then the charge; the waiting screen's charge auto-start sees it and the roast
// view takes over with the feed's temperatures.
import assert from 'node:assert/strict'
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { startScriptedSerialRoaster } from '../support/scriptedSerialRoaster.js'
import { enterApp, launchBrowser, startProgram, waitFor } from './support.js'

let program
let chromium
let roaster
let page
const pageErrors = []
const testId = (id) => `[data-testid="${id}"]`

// One reading a second: twelve at 200 °C, then the bean probe falls into the green coffee.
const BEAN = [200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 195, 180, 160, 140, 120, 110, 104, 100]
const tc4Line = (read) => `21.5,230.0,${(BEAN[read] ?? 100 + (read - BEAN.length)).toFixed(1)}\r\n`

// The chart images the program saved under the user's home, by path.
function chartImages(folder) {
  return readdirSync(folder, { recursive: true })
    .map(String)
    .filter((name) => /quillmor-chart-\d+\.png$/.test(name))
    .map((name) => join(folder, name))
}

before(async () => {
  roaster = await startScriptedSerialRoaster(tc4Line)
  program = await startProgram()
  chromium = await launchBrowser()
  page = await chromium.browser.newPage({ viewport: { width: 1440, height: 900 }, locale: 'en-GB' })
  page.on('pageerror', (error) => pageErrors.push(String(error)))
})

after(async () => {
  await chromium?.close()
  await program?.stop()
  await roaster?.close()
})

test('the USB feed charges the roast from the waiting screen and draws on the live view', async () => {
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('destination-live'))

  await page.evaluate((port) => window.__QUILLMOR_IPC__.invoke('connection_start_usb', { port }), roaster.portPath)
  await page.waitForSelector(testId('roast-view'), { timeout: 45000 })
  assert.equal(await page.locator(testId('event-charge')).getAttribute('data-state'), 'done')
  assert.match(await page.locator(testId('charge-banner')).innerText(), /Auto-started/)
  assert.match(await page.locator(testId('charge-banner')).innerText(), /step from 200°C/)
  assert.equal((await page.locator(testId('readout-et')).textContent()).trim(), '230 °C')

  // The clock follows the feed from the charge on, and the chart has drawn the curve.
  await waitFor(async () => (await page.locator(testId('roast-clock')).textContent()).trim() >= '00:03', 'the roast clock', 15000)
  const drawn = await page.locator(`${testId('live-chart-curves')} canvas`).evaluate((canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height)
    let coloured = 0
    // The bean line's orange: a strong red, middling green, weak blue.
    for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 1] > 90 && data[i + 1] < 160 && data[i + 2] < 110) coloured++
    return coloured
  })
  assert.ok(drawn > 20, `bean-line pixels on the chart: ${drawn}`)
  assert.equal(roaster.commands[0], 'UNITS;C')

  // The menu's chart image holds both what the frame draws (the axes' grey labels) and the curve.
  await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('plugin:event|emit', { event: 'menu:capture-chart', payload: null }))
  await page.waitForSelector(testId('message-reveal'))
  const saved = chartImages(program.home)
  assert.equal(saved.length, 1, `chart images: ${saved}`)
  const image = readFileSync(saved[0]).toString('base64')
  const counts = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }))
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height)
    const context = canvas.getContext('2d')
    context.drawImage(bitmap, 0, 0)
    const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height)
    let bean = 0
    let label = 0
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]]
      if (r > 200 && g > 90 && g < 160 && b < 110) bean++
      if (Math.abs(r - g) < 6 && Math.abs(g - b) < 6 && r > 90 && r < 170) label++
    }
    return { bean, label, corner: [...data.slice(0, 4)] }
  }, image)
  assert.ok(counts.bean > 20, `bean-line pixels on the chart image: ${counts.bean}`)
  assert.ok(counts.label > 200, `axis label pixels on the chart image: ${counts.label}`)
  assert.deepEqual(counts.corner, [255, 255, 255, 255])

  await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('connection_stop'))
  assert.deepEqual(pageErrors, [])
})
