// The product's logo images, served by the real core to Chromium: the mark with the word on the
// connect screen, the square mark in the header, on the waiting live screen and in About, each with
// its alternative text.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, openProgramPage, startProgram } from './support.js'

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

// The image as the page shows it, once it has loaded (or failed to).
async function shownImage(page, testid) {
  const image = page.locator(`img[data-testid="${testid}"]`)
  await image.waitFor()
  await page.waitForFunction((el) => el.complete, await image.elementHandle())
  return image.evaluate((el) => ({ src: new URL(el.src).pathname, alt: el.alt, width: el.naturalWidth, height: el.naturalHeight }))
}

test('the connect screen, the header, the waiting live screen and About show the product logo images', async () => {
  const page = await openProgramPage(chromium.browser, program)
  try {
    const inline = await shownImage(page, 'connect-logo')
    assert.match(inline.src, /^\/assets\/quillmor-logo-inline-[\w-]+\.png$/)
    assert.equal(inline.alt, 'Quillmor')
    assert.ok(inline.width > inline.height * 2, `a word mark is wide: ${inline.width}x${inline.height}`)

    await enterApp(page)
    const header = await shownImage(page, 'app-logo')
    assert.match(header.src, /^\/assets\/quillmor-logo-icon-[\w-]+\.png$/)
    assert.equal(header.alt, 'Quillmor')
    assert.ok(header.width > 0 && header.width === header.height, `a square mark: ${header.width}x${header.height}`)

    await page.click('[data-testid="nav-live"]')
    const live = await shownImage(page, 'live-logo')
    assert.equal(live.src, header.src)
    assert.equal(live.alt, 'Quillmor')
    assert.ok(live.width > 0)

    await page.click('[data-testid="open-preferences"]')
    await page.waitForSelector('[data-testid="preferences-dialog"]')
    await page.click('[data-testid="pref-section-about"]')
    const about = await shownImage(page, 'about-logo')
    assert.equal(about.src, header.src)
    assert.equal(about.alt, 'Quillmor')
    assert.ok(about.width > 0)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
  }
})
