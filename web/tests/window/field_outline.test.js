// An outlined field focused from the keyboard, in the program's own window (WebKitGTK) and in
// Chromium, in both themes: its label sits in a gap of its border, and the focus draws no second
// outline around it; and in the window, fields that start on a half pixel draw their lines as one
// even line beside the label too (field_marks.js).
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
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
      await page.waitForSelector('[data-testid="receive-dialog"]')
      await page.evaluate(() => document.activeElement?.blur())
      await page.mouse.move(0, 0)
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
