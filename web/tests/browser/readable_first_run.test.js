// The screens as a new user meets them, in Chromium against the real core: every text readable and
// every control marked under keyboard focus in both themes (the connect screen, each destination of
// the frame, each Preferences section), dialogs that hand the focus back, a connect form that stays
// put, and rail labels that fit in every language.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { LOCALE_CODES } from '../../src/i18n/locales.js'
import { contrastProblems, focusProblems, namelessControls, overflowingLabels } from './a11y.js'
import { launchBrowser, startProgram } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

const DIALOG = '.v-dialog.v-overlay--active .v-overlay__content'

async function openPage(program, options) {
  const context = await chromium.browser.newContext({ locale: 'en-GB', ...options })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  return page
}

// Everything a screen owes its user, checked on what is shown now.
async function assertReadableAndReachable(page, what, within = 'body') {
  assert.deepEqual(await contrastProblems(page), [], `${what}: contrast`)
  const focus = await focusProblems(page, { within })
  assert.deepEqual(focus.problems, [], `${what}: focus marks`)
  assert.deepEqual(await namelessControls(page), [], `${what}: accessible names`)
  return focus.stops
}

const activeTestId = (page) => page.evaluate(() => document.activeElement?.closest('[data-testid]')?.dataset.testid ?? null)
const tooltipShown = () => [...document.querySelectorAll('.v-tooltip .v-overlay__content')].some((el) => el.checkVisibility())

for (const colorScheme of ['dark', 'light']) {
  test(`connect screen, frame and Preferences are readable and keyboard-usable in the ${colorScheme} theme`, async () => {
    const program = await startProgram()
    try {
      // 1280 × 1000: the whole connect screen is in view, so every text on it is measured.
      const page = await openPage(program, { viewport: { width: 1280, height: 1000 }, colorScheme })
      await page.waitForSelector('[data-testid="connection-input"]')
      const stops = await assertReadableAndReachable(page, 'connect screen')
      // The six carousel dots are one stop; the arrow keys move between them.
      assert.equal(stops.filter((stop) => stop.includes('Slide')).length, 1, stops.join('\n'))
      assert.ok(stops.some((stop) => stop.includes('connection-input')))

      // A failed attempt marks the field and shows its reason without moving the form's controls.
      const before = await page.locator('[data-testid="connect-button"]').boundingBox()
      const offlineBefore = await page.locator('[data-testid="use-offline"]').boundingBox()
      await page.locator('[data-testid="connection-input"] input').fill('quillmor://not-a-connection')
      await page.click('[data-testid="connect-button"]')
      await page.waitForSelector('[data-testid="connect-error"]')
      assert.deepEqual(await page.locator('[data-testid="connect-button"]').boundingBox(), before)
      assert.deepEqual(await page.locator('[data-testid="use-offline"]').boundingBox(), offlineBefore)
      const input = page.locator('[data-testid="connection-input"] input')
      assert.equal(await input.getAttribute('aria-invalid'), 'true')
      assert.match((await input.getAttribute('aria-describedby')) ?? '', /connect-error/)
      assert.equal(await page.locator('[data-testid="connection-input"] .v-field--error').count(), 1)
      await assertReadableAndReachable(page, 'connect screen with an error')

      // The finder dialog, opened from the keyboard, hands the focus back to its link.
      await page.focus('[data-testid="open-finder"]')
      await page.keyboard.press('Enter')
      await page.waitForSelector('[data-testid="finder-dialog"]')
      await assertReadableAndReachable(page, 'connection finder', DIALOG)
      await page.click('[data-testid="finder-close"]')
      await page.waitForSelector('[data-testid="finder-dialog"]', { state: 'detached' })
      assert.equal(await activeTestId(page), 'open-finder')

      await page.click('[data-testid="use-offline"]')
      await page.waitForSelector('[data-testid="app-shell"]')
      // Every destination's screen in the frame, as it shows before any record exists.
      for (const destination of await page.evaluate(() => [...document.querySelectorAll('[data-testid^="nav-"]')].map((el) => el.dataset.testid))) {
        await page.click(`[data-testid="${destination}"]`)
        await page.waitForSelector(`[data-testid="${destination}"][aria-current="page"]`)
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)))
        await assertReadableAndReachable(page, `frame at ${destination}`)
      }

      // A tooltip shown on hover closes when the dialog its button opens appears.
      await page.hover('[data-testid="open-help"]')
      await page.waitForFunction(tooltipShown)
      await page.click('[data-testid="open-help"]')
      await page.waitForSelector('[data-testid="help-dialog"]')
      await page.waitForFunction(`!(${tooltipShown})()`)
      await page.keyboard.press('Escape')
      await page.waitForSelector('[data-testid="help-dialog"]', { state: 'detached' })
      assert.equal(await activeTestId(page), 'open-help')

      // Preferences from the keyboard: every section, then Escape returns to the button.
      await page.focus('[data-testid="open-preferences"]')
      await page.keyboard.press('Enter')
      await page.waitForSelector('[data-testid="preferences-dialog"]')
      const sections = await page.evaluate(() => [...document.querySelectorAll('[data-testid^="pref-section-"]')].map((el) => el.dataset.testid.slice('pref-section-'.length)))
      assert.ok(sections.includes('cloud') && sections.includes('about'), sections.join())
      for (const section of sections) {
        await page.click(`[data-testid="pref-section-${section}"]`)
        await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${section}"]`)
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)))
        await assertReadableAndReachable(page, `Preferences, ${section}`, DIALOG)
      }
      await page.keyboard.press('Escape')
      await page.waitForSelector('[data-testid="preferences-dialog"]', { state: 'detached' })
      assert.equal(await activeTestId(page), 'open-preferences')

      // The connection pill is a button that opens the cloud section.
      const pill = page.locator('[data-testid="connection-pill"]')
      assert.equal(await pill.evaluate((el) => el.tagName), 'BUTTON')
      await pill.focus()
      await page.keyboard.press('Enter')
      await page.waitForSelector('[data-testid="preferences-dialog"][data-section="cloud"]')
      assert.deepEqual(page.pageErrors, [])
    } finally {
      await program.stop()
    }
  })
}

test('rail labels fit their buttons in every language at the smallest window, and the rail stays even', async () => {
  const program = await startProgram()
  try {
    // The window's smallest size, less its menu bar.
    const page = await openPage(program, { viewport: { width: 960, height: 570 } })
    await page.waitForSelector('[data-testid="use-offline"]')
    await page.click('[data-testid="use-offline"]')
    for (const locale of LOCALE_CODES) {
      await page.evaluate((code) => localStorage.setItem('didadir.locale', code), locale)
      await page.reload({ waitUntil: 'load' })
      await page.waitForSelector('[data-testid="nav-live"]')
      await page.waitForFunction((code) => document.documentElement.lang === code, locale)
      await page.evaluate(() => document.fonts.ready)
      assert.deepEqual(await overflowingLabels(page, '[data-testid^="nav-"]'), [], locale)
      const boxes = await page.evaluate(() =>
        [...document.querySelectorAll('[data-testid^="nav-"]')].map((el) => {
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
