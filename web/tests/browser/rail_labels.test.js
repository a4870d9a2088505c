// ctest-timeout: 600
// Rail labels in every language of the catalogues, in Chromium against the real core: each fits
// its button at the window's smallest size and wraps only between words, the rail keeps even spacing, Japanese has real glyphs.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { LOCALE_CODES } from '../../src/i18n/locales.js'
import { overflowingLabels, wordBrokenLabels } from './a11y.js'
import { launchBrowser, startProgram } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

test('rail labels fit their buttons in every language at the smallest window, and the rail stays even', async () => {
  const program = await startProgram()
  try {
    // The window's smallest size, less its menu bar.
    const context = await chromium.browser.newContext({ locale: 'en-GB', viewport: { width: 960, height: 570 } })
    const page = await context.newPage()
    page.pageErrors = []
    page.on('pageerror', (error) => page.pageErrors.push(String(error)))
    await page.goto(program.url, { waitUntil: 'load' })
    await page.waitForSelector('[data-testid="use-offline"]')
    await page.click('[data-testid="use-offline"]')
    for (const locale of LOCALE_CODES) {
      await page.evaluate((code) => localStorage.setItem('didadir.locale', code), locale)
      await page.reload({ waitUntil: 'load' })
      await page.waitForSelector('[data-testid="nav-live"]')
      await page.waitForFunction((code) => document.documentElement.lang === code, locale)
      await page.evaluate(() => document.fonts.ready)
      assert.deepEqual(await overflowingLabels(page, '.app-shell__rail [data-testid^="nav-"]'), [], locale)
      assert.deepEqual(await wordBrokenLabels(page, '.app-shell__rail [data-testid^="nav-"]'), [], locale)
      const boxes = await page.evaluate(() =>
        [...document.querySelectorAll('.app-shell__rail [data-testid^="nav-"]')].map((el) => {
          const r = el.getBoundingClientRect()
          return { top: r.top, height: r.height }
        }),
      )
      const heights = new Set(boxes.map((b) => b.height))
      const gaps = new Set(boxes.slice(1).map((b, i) => Math.round(b.top - boxes[i].top - boxes[i].height)))
      assert.equal(heights.size, 1, `${locale}: rail buttons of different heights`)
      assert.equal(gaps.size, 1, `${locale}: uneven gaps between rail buttons`)
    }

    // Japanese is drawn with real glyphs: its characters differ from the empty boxes of characters
    // no installed font has.
    const drawnAlike = await page.evaluate(() => {
      const font = getComputedStyle(document.querySelector('[data-testid="nav-live"]')).font
      const draw = (text) => {
        const canvas = new OffscreenCanvas(80, 30)
        const context = canvas.getContext('2d')
        context.font = font.replace(/\d+(\.\d+)?px/, '20px')
        context.fillText(text, 2, 24)
        return context.getImageData(0, 0, 80, 30).data.join(',')
      }
      return draw('焙煎') === draw('\uE000\uE001')
    })
    assert.equal(drawnAlike, false, 'Japanese text renders as empty boxes')
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await program.stop()
  }
})
