// ctest-timeout: 600
// The live roast screens readable and keyboard-usable in both themes: the waiting screen, the
// roast view over the whole window and the weigh-out dialog of a dropped batch.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { contrastProblems, focusProblems, namelessControls } from './a11y.js'
import { enterApp, launchBrowser, startProgram } from './support.js'

let program
let chromium
const testId = (id) => `[data-testid="${id}"]`

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

async function assertReadable(page, what, within) {
  await page.evaluate(() => Promise.all(document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity).map((a) => a.finished.catch(() => {}))))
  assert.deepEqual(await contrastProblems(page), [], `${what}: contrast`)
  assert.deepEqual((await focusProblems(page, { within })).problems, [], `${what}: focus marks`)
  assert.deepEqual(await namelessControls(page), [], `${what}: accessible names`)
}

for (const scheme of ['dark', 'light']) {
  test(`the live screens in the ${scheme} theme`, async () => {
    const context = await chromium.browser.newContext({ locale: 'en-GB', colorScheme: scheme, viewport: { width: 1440, height: 900 } })
    const page = await context.newPage()
    const errors = []
    page.on('pageerror', (error) => errors.push(String(error)))
    try {
      // The developer toolbar switches the live state; it is removed before anything is measured.
      await page.goto(program.url, { waitUntil: 'load' })
      await page.evaluate(() => localStorage.setItem('didadir.devToolbar', '1'))
      await page.reload({ waitUntil: 'load' })
      await enterApp(page)
      await page.click(testId('nav-live'))
      await page.waitForSelector(`${testId('destination-live')} ${testId('open-schedule')}`)
      await page.click(testId('dev-active'))
      await page.waitForSelector(testId('roast-view'))
      await page.evaluate(() => document.querySelector('[data-testid="dev-toolbar"]')?.remove())
      await assertReadable(page, 'roast view', testId('roast-view'))

      // Stages by hand (the switch is stored, so the other theme's run may have set it already).
      if ((await page.locator(testId('auto-detect-toggle')).getAttribute('aria-pressed')) === 'true') await page.click(testId('auto-detect-toggle'))
      await page.click(testId('event-charge'))
      await page.click(testId('event-drop'))
      await page.waitForSelector(testId('drop-dialog'))
      await assertReadable(page, 'weigh-out dialog', '.v-dialog.v-overlay--active .v-overlay__content')
      await page.click(testId('drop-skip'))
      await page.waitForSelector(testId('app-shell'))
      await assertReadable(page, 'waiting screen', testId('destination-live'))
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
}

// A small page of planted faults, on a dark ground, for the checks' own tests.
async function onPlantedPage(html, check) {
  const context = await chromium.browser.newContext({ viewport: { width: 400, height: 200 } })
  const page = await context.newPage()
  try {
    await page.setContent(html)
    await check(page)
  } finally {
    await context.close()
  }
}

// A dialog's scripted fade can start after the wait for animations has seen none (its first frames
// are spent laying out): colours are still measured as they rest, and a text faint at rest is still
// found.
test('colours are measured as they rest while a scripted fade still runs', async () => {
  const html = `<body style="margin:0;background:#1e1e1e;font:16px sans-serif">
      <p id="fading" style="color:#ffffff;margin:20px">Fading in</p>
      <p style="color:#555555;margin:20px">Faint at rest</p></body>`
  await onPlantedPage(html, async (page) => {
    await page.evaluate(() => document.getElementById('fading').animate([{ opacity: 0.3 }, { opacity: 1 }], { duration: 600000 }))
    const problems = await contrastProblems(page)
    assert.equal(problems.length, 1, problems.join('\n'))
    assert.match(problems[0], /Faint at rest/)
  })
})

// Focus marks are read from pixels, also once Tab has scrolled the page: a ring passes, a faint
// tint and a control with no mark at all are named.
test('a focus ring passes and a faint or missing mark is found, also below the fold', async () => {
  const html = `<style>
        body { margin: 0; background: #1e1e1e; font: 16px sans-serif }
        button { display: block; margin: 12px; color: #ffffff; background: #1e1e1e; border: 1px solid #888888 }
        button:focus-visible { outline: none }
        .ring:focus-visible { outline: 2px solid #ffffff; outline-offset: 2px }
        .tint:focus-visible { background: #282828 }
      </style>
      <button class="ring">Ringed</button><button class="tint">Tinted</button><button>Unmarked</button>
      <div style="height: 400px"></div><button class="ring">Ringed below</button>`
  await onPlantedPage(html, async (page) => {
    const { problems, stops } = await focusProblems(page)
    assert.equal(stops.length, 4, stops.join('\n'))
    assert.equal(problems.length, 2, problems.join('\n'))
    assert.match(problems[0], /"Tinted": focus mark changes/)
    assert.match(problems[1], /"Unmarked": focus mark changes 0 pixels/)
    assert.ok(await page.evaluate(() => scrollY > 0), 'Tab scrolled to the last button')
  })
})

// A control that takes the focus back a frame after it is left (a field selecting its text a
// frame late once did): named whether Tab or the check's own unfocused picture left it, and never
// read as a missing ring of the control Tab went on to.
test('a control that takes the focus back by itself is named', async () => {
  const planted = [
    { below: '', expected: [/"After": reached by Tab, then the focus went back to .*"Grabby" by itself/] },
    // Below the fold Tab scrolls, and the unfocused picture is taken again with the control left.
    { below: '<div style="height: 400px"></div>', expected: [/"Grabby": took the focus back after it was left/, /"After": reached by Tab, then the focus went back to .*"Grabby" by itself/] },
  ]
  for (const { below, expected } of planted) {
    const html = `<style>
          body { margin: 0; background: #1e1e1e; font: 16px sans-serif }
          button { display: block; margin: 12px; color: #ffffff; background: #1e1e1e; border: 1px solid #888888 }
          button:focus-visible { outline: 2px solid #ffffff; outline-offset: 2px }
        </style>
        <button>Before</button>${below}<button id="grabby">Grabby</button><button>After</button>`
    await onPlantedPage(html, async (page) => {
      await page.evaluate(() => {
        const grabby = document.getElementById('grabby')
        grabby.addEventListener('blur', () => requestAnimationFrame(() => grabby.focus()))
      })
      const { problems } = await focusProblems(page)
      assert.equal(problems.length, expected.length, problems.join('\n'))
      expected.forEach((pattern, i) => assert.match(problems[i], pattern))
    })
  }
})
