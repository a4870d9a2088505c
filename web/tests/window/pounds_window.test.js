// A desktop in English (US) reads its weights in pounds inside the program's own window: one stored
// roast, weighed in kilograms, shows the same pound figures in the history row, the detail and the
// save-as-profile preview, and never a kilogram figure.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { finishedRoast } from '../support/finishedRoast.js'
import { startWindow } from './webdriver_page.js'

const ROAST = '6a0f2c1d-3b4e-4f5a-8c6d-7e8f9a0b1c2d'
const testId = (id) => `[data-testid="${id}"]`

let programWindow
let page
before(async () => {
  programWindow = await startWindow({ locale: 'en-US' })
  page = programWindow.page
})
after(async () => {
  await programWindow?.close()
})

const invoke = (cmd, args) => page.evaluate(([c, a]) => globalThis.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
const textOf = (selector) => page.evaluate((sel) => document.querySelector(sel)?.innerText.replace(/\s+/g, ' ').trim() ?? null, selector)

test('one stored roast reads the same pounds on every screen of the window', async () => {
  await page.click(testId('use-offline'))
  await page.waitForSelector(testId('app-shell'))
  const payload = {
    ...finishedRoast({ uuid: ROAST, meta: { batch_number: 'B-77' } }),
    green_weight_kg: 12.04,
    roasted_weight_kg: 10.32,
    weight_loss_pct: 14.3,
  }
  await invoke('roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(payload) })

  await page.click(testId('nav-roasts'))
  const row = testId(`roast-row-${ROAST}`)
  await page.waitForSelector(row)
  const history = await textOf(row)
  await page.click(row)
  await page.waitForSelector(testId('roast-detail'))
  const detailIn = await textOf(`${testId('roast-figure-in')} ${testId('value')}`)
  const detailOut = await textOf(`${testId('roast-figure-out')} ${testId('value')}`)
  await page.click(testId('roast-detail-save-profile'))
  await page.waitForSelector(testId('save-profile-dialog'))
  // The preview reads the stored roast before it shows its figures.
  await page.waitForFunction((sel) => !['', '—'].includes(document.querySelector(sel)?.innerText.trim() ?? ''), testId('save-profile-greenWeight'))
  const preview = await textOf(testId('save-profile-greenWeight'))

  const shown = JSON.stringify({ history, detailIn, detailOut, preview })
  // 12.04 kg in and 10.32 kg out, in pounds to the hundredth they were weighed to.
  assert.equal(detailIn, '26.54 lb', shown)
  assert.equal(detailOut, '22.75 lb', shown)
  assert.equal(preview, '26.54 lb', shown)
  assert.ok(history.includes(' 26.54 lb 22.75 lb '), shown)
  assert.doesNotMatch(shown, / kg\b/)
  assert.deepEqual(page.pageErrors, [])
})
