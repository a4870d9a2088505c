// How an outlined text field marks its keyboard focus, measured from rendered pixels in either
// engine (a Playwright page or the window's page): its floating label sits in a gap of the border
// that nothing crosses, and the focus adds no second outline around the field.

import { cropPixels, decodePng } from '../browser/pixels.js'
import { withStyle } from '../browser/withStyle.js'

const FROZEN = `*, *::before, *::after { transition: none !important; animation: none !important; caret-color: transparent !important; }`
const NO_LABEL = `[data-field-mark-target] .v-field-label { visibility: hidden !important; }`

// The pixels of `clip` in `image` (decoded, of the whole viewport) as "r,g,b" rows.
function rowsOf(image, clip) {
  const { width, height, data } = cropPixels(image, clip)
  const rows = []
  for (let y = 0; y < height; y++) {
    const row = []
    for (let x = 0, i = y * width * 4; x < width; x++, i += 4) row.push(`${data[i]},${data[i + 1]},${data[i + 2]}`)
    rows.push(row)
  }
  return rows
}

// The viewport's pixels, decoded here: the window gives a picture only of its whole viewport, and
// handing it back to its page to be cut and decoded cost two more trips with the whole picture.
const viewportPixels = async (page) => decodePng(await page.screenshot())

// The viewport's pixels once two pictures in a row agree (at most a few tries: a page that keeps
// moving is taken as it is last seen).
async function settledPixels(page) {
  let picture = await viewportPixels(page)
  for (let tries = 0; tries < 5; tries++) {
    const next = await viewportPixels(page)
    if (Buffer.compare(next.data, picture.data) === 0) return next
    picture = next
  }
  return picture
}

// The pixels of `clip` as "r,g,b" rows.
const pixelsOf = async (page, clip) => rowsOf(await viewportPixels(page), clip)

// The largest difference of one channel between two "r,g,b" pixels.
const shadeApart = (a, b) => {
  const p = a.split(',')
  const q = b.split(',')
  return Math.max(...p.map((c, i) => Math.abs(c - q[i])))
}

const inBox = (x, y, box) => x >= box.left && x < box.right && y >= box.top && y < box.bottom

/**
 * Focuses the text input of the outlined field `selector` holding `value` and returns what is
 * wrong with its mark (empty when all is well): anything drawn behind its floating label, the label
 * drawn differently than without focus, or pixels around the field that change with the focus.
 */
export async function outlinedFieldMarkProblems(page, selector, value) {
  return withStyle(page, FROZEN, async () => {
    await page.fill(`${selector} input`, value)
    await page.evaluate((sel) => document.querySelector(sel).setAttribute('data-field-mark-target', ''), selector)
    await page.mouse.move(0, 0)
    const geometry = () =>
      page.evaluate((sel) => {
        const field = document.querySelector(`${sel} .v-field`).getBoundingClientRect()
        const label = document.querySelector(`${sel} .v-field-label--floating`)
        const range = document.createRange()
        range.selectNodeContents(label)
        const text = range.getBoundingClientRect()
        const margin = 8
        const clip = { x: Math.floor(field.left) - margin, y: Math.floor(text.top) - margin, width: Math.ceil(field.width) + 2 * margin, height: Math.ceil(field.bottom - text.top) + margin }
        const local = (r) => ({ left: Math.floor(r.left) - clip.x, top: Math.floor(r.top) - clip.y, right: Math.ceil(r.right) - clip.x, bottom: Math.ceil(r.bottom) - clip.y })
        return { clip, field: local(field), label: local(text) }
      }, selector)

    await page.focus(`${selector} input`)
    const focused = await geometry()
    const withFocus = await pixelsOf(page, focused.clip)
    const behindLabel = await withStyle(page, NO_LABEL, () => pixelsOf(page, focused.clip))
    await page.evaluate(() => document.activeElement?.blur())
    const blurred = await geometry()
    const withoutFocus = await pixelsOf(page, blurred.clip)
    await page.evaluate(() => document.querySelector('[data-field-mark-target]')?.removeAttribute('data-field-mark-target'))

    const problems = []
    const where = `${selector} focused`
    if (JSON.stringify(focused) !== JSON.stringify(blurred)) problems.push(`${where}: the field or its label moves with the focus`)

    // Behind the label: one colour, the surface's (a border or ring there means no gap was cut).
    const { label } = focused
    const colours = new Map()
    for (let y = label.top; y < label.bottom; y++) for (let x = label.left; x < label.right; x++) colours.set(behindLabel[y][x], (colours.get(behindLabel[y][x]) ?? 0) + 1)
    if (colours.size > 1) {
      const shades = [...colours].sort((a, b) => b[1] - a[1]).map(([rgb, n]) => `rgb(${rgb}) × ${n}`)
      problems.push(`${where}: something is drawn behind the floating label: ${shades.slice(0, 4).join(', ')}`)
    }

    // The label itself and everything outside the field's own box look as they do without focus
    // (a glyph's edge may be smoothed a shade differently after a repaint; a line drawn over is not).
    let labelChanged = 0
    let aroundChanged = 0
    for (let y = 0; y < withFocus.length; y++) {
      for (let x = 0; x < withFocus[y].length; x++) {
        if (shadeApart(withFocus[y][x], withoutFocus[y][x]) <= 48) continue
        if (inBox(x, y, label)) labelChanged++
        else if (!inBox(x, y, focused.field)) aroundChanged++
      }
    }
    if (labelChanged > 0) problems.push(`${where}: ${labelChanged} pixels of the floating label change with the focus (drawn over)`)
    if (aroundChanged > 0) problems.push(`${where}: ${aroundChanged} pixels around the field change with the focus (a second outline)`)
    return problems
  })
}

/**
 * The lines of every outlined field in `within` (the topmost dialog unless named) as drawn: the
 * bottom line is one even line from end to end, beside the label's gap as everywhere else, and
 * so is the top line of a field whose label sits inside it. Returns what is wrong (empty when all
 * is well).
 */
export async function outlinedFieldLineProblems(page, within = '.v-dialog.v-overlay--active .v-overlay__content') {
  const fields = await page.evaluate((sel) => {
    const root = [...document.querySelectorAll(sel)].pop()
    if (!root) return []
    return [...root.querySelectorAll('.v-field--variant-outlined')]
      .filter((field) => field.checkVisibility())
      .map((field) => {
        const box = field.getBoundingClientRect()
        return {
          name: field.querySelector('.v-field-label')?.textContent.trim() || field.querySelector('input, textarea')?.getAttribute('aria-label') || '',
          active: field.classList.contains('v-field--active'),
          left: box.left,
          right: box.right,
          top: box.top,
          bottom: box.bottom,
        }
      })
  }, within)
  const problems = []
  // Nothing moves while the lines are read: one picture holds them all. The window's first picture
  // after the page went still may show it a moment before (a label not yet back down from its
  // float), so pictures are taken until two in a row are the same.
  const picture = fields.length > 0 ? await settledPixels(page) : null
  for (const field of fields) {
    // Under the label (its gap when floating) and towards the far end, where nothing else is drawn.
    const underLabel = Math.round(field.left + 24)
    const farEnd = Math.round(field.right - 24)
    const lines = [['bottom', Math.floor(field.bottom) - 3]]
    if (!field.active) lines.push(['top', Math.floor(field.top) - 1])
    for (const [line, y] of lines) {
      const clip = { x: underLabel, y, width: farEnd - underLabel + 1, height: 5 }
      const rows = rowsOf(picture, clip)
      const near = rows.map((row) => row[0])
      const far = rows.map((row) => row.at(-1))
      if (near.some((rgb, i) => shadeApart(rgb, far[i]) > 8)) {
        problems.push(`"${field.name}": its ${line} line under the label is drawn ${near.join(' / ')}, at its end ${far.join(' / ')}`)
      }
    }
  }
  return problems
}
