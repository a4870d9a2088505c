// ctest-timeout: 600
// The event labels of a roast's chart can be read, in both themes, live and in the stored roast's
// detail: a roast whose events come seconds apart (first crack just before the drop, all beside the
// temperature axis) is run against the real core, and the boxes the charts laid their texts out at
// are read back: no event label covers another text, and each stands out from its chip by 4.5:1.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { openBatchPage, startNextBatch, testId } from './liveBatch.js'
import { invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

let program
let chromium

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

// English and German (their short labels in the chart).
const EVENT_LABEL = /^(CHARGE|DRY|FC|DROP|TP|BESCHICKUNG|TROCKNUNG|AUSWURF)\b/

function rgb(color) {
  const text = String(color ?? '').trim()
  if (/^#[0-9a-f]{6}$/i.test(text)) return { rgb: [1, 3, 5].map((i) => parseInt(text.slice(i, i + 2), 16)), alpha: 1 }
  const m = /^rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)$/.exec(text)
  return m ? { rgb: [+m[1], +m[2], +m[3]], alpha: m[4] === undefined ? 1 : +m[4] } : null
}

function contrast(a, b) {
  const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4)
  const luminance = ([r, g, b]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}

const covers = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
const named = (box) => `"${box.text}" at ${box.x},${box.y} ${box.width}×${box.height}`

/** What is wrong with the event labels among the texts a chart drew. */
function labelProblems(texts) {
  const problems = []
  // The live bean temperature's end label moves with every sample; it is no event label's to avoid.
  const others = texts.filter((box) => !box.text.startsWith('●'))
  for (const label of others.filter((box) => EVENT_LABEL.test(box.text))) {
    const text = rgb(label.color)
    const chip = rgb(label.background)
    if (!text || !chip || chip.alpha < 1) problems.push(`${named(label)} has no solid chip behind it (${label.color} on ${label.background})`)
    else if (contrast(text.rgb, chip.rgb) < 4.5) problems.push(`${named(label)}: ${label.color} on ${label.background} is ${contrast(text.rgb, chip.rgb).toFixed(2)}:1`)
    for (const other of others) if (other !== label && covers(label, other)) problems.push(`${named(label)} covers ${named(other)}`)
  }
  return problems
}

async function chartTexts(page, selector, wanted) {
  let texts = []
  try {
    await waitFor(
      async () => {
        texts = JSON.parse((await page.locator(selector).getAttribute('data-texts')) ?? '[]')
        return wanted.every((pattern) => texts.some((box) => pattern.test(box.text)))
      },
      `${wanted.join(', ')} drawn on ${selector}`,
      30000,
    )
  } catch (error) {
    error.message += `; drawn: ${texts.map((box) => JSON.stringify(box.text)).join(', ')}`
    throw error
  }
  return texts
}

const clockSeconds = async (page) => {
  const [m, s] = (await page.locator(testId('roast-clock')).textContent()).trim().split(':').map(Number)
  return m * 60 + s
}

async function markAt(page, type, seconds) {
  await waitFor(async () => (await clockSeconds(page)) >= seconds, `${seconds} s of roast`, 30000)
  await page.click(testId(`event-${type}`))
}

// The chart labels in each language, and the window the roast is run in: German, the longest of
// them, at the smallest window the application fits.
const RUNS = [
  { scheme: 'light', locale: 'en-GB', labels: { charge: 'CHARGE', dryEnd: 'DRY', firstCrackStart: 'FC', drop: 'DROP' } },
  { scheme: 'dark', locale: 'en-GB', labels: { charge: 'CHARGE', dryEnd: 'DRY', firstCrackStart: 'FC', drop: 'DROP' } },
  { scheme: 'light', locale: 'de-DE', viewport: { width: 1024, height: 700 }, labels: { charge: 'BESCHICKUNG', dryEnd: 'TROCKNUNG', firstCrackStart: 'FC', drop: 'AUSWURF' } },
]

/** Whether the live toolbar's controls stand on one row (one line across it meets them all) and fit it. */
const toolbarOnOneRow = (page) =>
  page.$eval('.roast-view__toolbar', (toolbar) => {
    const boxes = [...toolbar.children].filter((child) => child.offsetWidth > 0 && child.offsetHeight > 0).map((child) => child.getBoundingClientRect())
    return Math.max(...boxes.map((box) => box.top)) < Math.min(...boxes.map((box) => box.bottom)) && toolbar.scrollWidth <= toolbar.clientWidth
  })

for (const { scheme, locale, viewport, labels } of RUNS) {
  test(`event labels seconds apart are readable and cover nothing, live and in the detail (${scheme} theme, ${locale}${viewport ? ` at ${viewport.width}×${viewport.height}` : ''})`, async () => {
    const batch = `LABELS-${scheme.toUpperCase()}-${locale}`
    const beforeLoad = locale === 'en-GB' ? null : `localStorage.setItem('didadir.locale', ${JSON.stringify(locale)})`
    const { page } = await openBatchPage(chromium.browser, program, { kg: 10, batch, beforeLoad, settings: { 'theme.mode': scheme } })
    if (viewport) await page.setViewportSize(viewport)
    const profile = await invokeNative(page, 'hardware_profile_validate', {
      json: JSON.stringify({ id: `labels-${scheme}-${locale}`, name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
    })
    await invokeNative(page, 'hardware_start', { profile })
    await startNextBatch(page, batch)
    await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)

    await page.click(testId('event-charge'))
    await markAt(page, 'dryEnd', 1)
    await markAt(page, 'firstCrackStart', 3)
    await markAt(page, 'drop', 4)
    await page.waitForSelector(testId('drop-dialog'))
    // On a busy machine the clock may pass a mark's second before its click lands: the labels are
    // still seconds apart, only their times are not known to the second.
    const live = await chartTexts(page, testId('live-chart'), [
      new RegExp(`^${labels.charge}$`),
      new RegExp(`^${labels.dryEnd} · 0:0\\d$`),
      new RegExp(`^${labels.firstCrackStart} · 0:0\\d$`),
      new RegExp(`^${labels.drop} · 0:\\d\\d$`),
    ])
    assert.deepEqual(labelProblems(live), [], `live chart, ${scheme} theme, ${locale}`)
    // The toolbar above the chart keeps its controls on one row.
    assert.equal(await toolbarOnOneRow(page), true, `live toolbar on one row, ${locale}`)

    await page.click(testId('drop-skip'))
    await waitFor(async () => (await invokeNative(page, 'roasts_list')).some((row) => row.batchNumber === batch), 'the stored roast')
    await invokeNative(page, 'hardware_stop')
    const roast = (await invokeNative(page, 'roasts_list')).find((row) => row.batchNumber === batch)
    await page.click(testId('nav-roasts'))
    await page.click(testId(`roast-row-${roast.localUuid}`))
    await page.waitForSelector(testId('roast-detail'))
    const detail = await chartTexts(page, `${testId('roast-detail')} ${testId('analysis-chart')}`, [
      new RegExp(`^${labels.charge} · 0:00$`),
      new RegExp(`^${labels.dryEnd} · `),
      new RegExp(`^${labels.firstCrackStart} · `),
      new RegExp(`^${labels.drop} · `),
      new RegExp(`^${labels.charge} 0:00$`),
      new RegExp(`^${labels.firstCrackStart} \\d`),
      new RegExp(`^${labels.drop} \\d`),
    ])
    assert.deepEqual(labelProblems(detail), [], `roast detail, ${scheme} theme, ${locale}`)

    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  })
}
