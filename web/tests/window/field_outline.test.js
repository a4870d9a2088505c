// ctest-timeout: 600
// An outlined field focused from the keyboard, in the program's own window (WebKitGTK) and in
// Chromium, in both themes: its label sits in a gap of its border, and the focus draws no second
// outline around it; in the window, fields that start on a half pixel draw their lines as one
// even line beside the label too (field_marks.js); and the window's placeholders, which only its
// pixels tell (placeholders.js), are found where shown and not taken from a field's edge.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { contrastProblems, overlappingTexts } from '../browser/a11y.js'
import { markDrawnPlaceholders } from '../browser/placeholders.js'
import { animationsDone } from '../browser/readableScreens.js'
import { launchBrowser, startProgram } from '../browser/support.js'
import { outlinedFieldLineProblems, outlinedFieldMarkProblems } from './field_marks.js'
import { startWindow } from './webdriver_page.js'

const CONNECTION = '[data-testid="connection-input"]'
const EXAMPLE = 'quillmor://qmr_live_abc@roastery.example'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

for (const colorScheme of ['light', 'dark']) {
  test(`the connection field's focus mark in the window, ${colorScheme} theme`, async () => {
    const window = await startWindow({ colorScheme, viewport: { width: 1024, height: 700 } })
    try {
      const problems = await outlinedFieldMarkProblems(window.page, CONNECTION, EXAMPLE)
      if (problems.length > 0) await window.page.keepScreenshot(`field mark ${colorScheme}`)
      assert.deepEqual(problems, [], `screenshots in ${window.screenshotDir}`)
    } finally {
      await window.close()
    }
  })

  // A window one pixel taller than even centres its dialogs on a half pixel.
  test(`outlined fields on a half pixel draw their lines whole in the window, ${colorScheme} theme`, async () => {
    const window = await startWindow({ colorScheme, viewport: { width: 1280, height: 801 } })
    try {
      const { page } = window
      await page.click('[data-testid="use-offline"]')
      await page.waitForSelector('[data-testid="app-shell"]')
      await page.click('[data-testid="nav-inventory"]')
      await page.click('[data-testid="inventory-receive"]')
      // Its first field takes the focus by itself once it is seen: that focus is awaited, so that
      // the blur leaves every field at rest.
      await page.waitForSelector('[data-testid="receive-dialog"]')
      await page.waitForFunction(() => document.activeElement?.closest('[data-testid="receive-bean"]') != null)
      await page.mouse.move(0, 0)
      // Blurred last, just before the wait: the lines are then read soon after the label came back
      // down, when the window's first picture can still show it floating.
      await page.evaluate(() => document.activeElement?.blur())
      await animationsDone(page)
      const problems = await outlinedFieldLineProblems(page)
      if (problems.length > 0) await page.keepScreenshot(`field lines ${colorScheme}`)
      assert.deepEqual(problems, [], `screenshots in ${window.screenshotDir}`)
    } finally {
      await window.close()
    }
  })

  test(`the connection field's focus mark in Chromium, ${colorScheme} theme`, async () => {
    const program = await startProgram()
    try {
      const context = await chromium.browser.newContext({ viewport: { width: 1024, height: 700 }, colorScheme, locale: 'en-GB' })
      const page = await context.newPage()
      await page.goto(program.url)
      await page.waitForSelector(CONNECTION)
      assert.deepEqual(await outlinedFieldMarkProblems(page, CONNECTION, EXAMPLE), [])
    } finally {
      await program.stop()
    }
  })
}

// A field at rest hides its placeholder under its label. Between the two pictures the marks are
// read from, the window may paint the field's rounded edge a level apart (a repaint anti-aliases it
// anew): planted here as a border one level lighter whenever placeholders are hidden, that edge is
// no placeholder. Placeholders that are shown are still found, a faint one named.
test('placeholders are read where the window shows them, not from the edge of a field', async () => {
  const window = await startWindow({ viewport: { width: 1024, height: 700 } })
  try {
    const { page } = window
    await page.evaluate(() => {
      document.body.innerHTML = `<style>
          body { margin: 0; padding: 20px; background: #1e1e1e; color: #e0e0e0; font: 16px sans-serif }
          .field { position: relative; width: 420px; margin-bottom: 16px }
          .field label { position: absolute; left: 17px; top: 17px; line-height: 24px; pointer-events: none }
          textarea, input { display: block; box-sizing: border-box; width: 420px; padding: 16px; border: 1px solid #595959; border-radius: 4px; background: #1e1e1e; color: #e0e0e0; font: inherit; line-height: 24px; resize: none; outline: none }
          textarea { height: 90px }
          .resting textarea::placeholder { opacity: 0 }
          .readable::placeholder { color: #d0d0d0; opacity: 1 }
          .faint::placeholder { color: #505050; opacity: 1 }
        </style>
        <div class="field resting"><label>Notes for the seller</label><textarea data-case="resting" placeholder="Anything the seller should know about delivery"></textarea></div>
        <div class="field"><input class="readable" data-case="readable" placeholder="Batch number"></div>
        <div class="field"><textarea class="faint" data-case="faint" placeholder="Faint notes"></textarea></div>`
      const resting = document.querySelector('[data-case="resting"]')
      new MutationObserver(() => {
        const hidden = [...document.head.querySelectorAll('style')].some((style) => style.textContent.includes('::placeholder'))
        resting.style.borderColor = hidden ? '#5a5a5a' : ''
      }).observe(document.head, { childList: true })
    })
    await markDrawnPlaceholders(page)
    const marks = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('[data-case]')].map((el) => [el.dataset.case, el.dataset.a11yPlaceholder])))
    assert.equal(marks.resting, 'hidden', JSON.stringify(marks))
    assert.match(marks.readable, /^rgb\(/, JSON.stringify(marks))
    assert.match(marks.faint, /^rgb\(/, JSON.stringify(marks))
    assert.deepEqual(await overlappingTexts(page), [])
    const problems = await contrastProblems(page)
    assert.equal(problems.length, 1, problems.join('\n'))
    assert.match(problems[0], /placeholder "Faint notes"/)
  } finally {
    await window.close()
  }
})
