// Which placeholders a screen draws, for engines that cannot say: WebKit answers
// getComputedStyle(input, '::placeholder') with the input's own style, so a placeholder its field
// hides (while a label rests inside) would count as shown, in the field's text colour. There, each
// empty field's placeholder is found from pixels instead: the screen as it is, against the same
// screen with every placeholder drawn transparent, read where the field lays out its text. A
// placeholder that changes no pixel there is marked data-a11y-placeholder="hidden"; one that does,
// with the colour of its strongest glyph pixel ("rgb(r, g, b)"). The text checks of a11y.js read
// those marks. In Chromium nothing is marked.

import { capturePixels } from './pixels.js'
import { withStyle } from './withStyle.js'

const NO_CARET = `* { caret-color: transparent !important; }`
const NO_PLACEHOLDERS = `*::placeholder { color: transparent !important; -webkit-text-fill-color: transparent !important; }`

export async function markDrawnPlaceholders(page) {
  const fields = await page.evaluate(() => {
    for (const el of document.querySelectorAll('[data-a11y-placeholder]')) delete el.dataset.a11yPlaceholder
    // An engine that computes the pseudo-element's style gives it a display of its own.
    const probe = document.createElement('input')
    probe.placeholder = 'x'
    probe.style.display = 'inline-flex'
    document.body.append(probe)
    const known = getComputedStyle(probe, '::placeholder').display !== 'inline-flex'
    probe.remove()
    if (known) return []
    const fields = []
    for (const input of document.querySelectorAll('input, textarea')) {
      if (input.value || !input.placeholder || !input.checkVisibility({ visibilityProperty: true })) continue
      // The placeholder's glyphs lie in the field's content box, and only the pixels wholly inside
      // it are read. Its border and padding hold the field's own edges and rounded corners, which
      // the window may paint a level apart from one picture to the next (a repaint between them
      // anti-aliases a corner anew): such a pixel is no placeholder.
      const r = input.getBoundingClientRect()
      const style = getComputedStyle(input)
      const inset = (side) => parseFloat(style[`border${side}Width`]) + parseFloat(style[`padding${side}`])
      const box = {
        left: Math.max(0, Math.ceil(r.left + inset('Left'))),
        top: Math.max(0, Math.ceil(r.top + inset('Top'))),
        right: Math.min(innerWidth, Math.floor(r.right - inset('Right'))),
        bottom: Math.min(innerHeight, Math.floor(r.bottom - inset('Bottom'))),
      }
      // Outside the viewport no pixel tells: such a placeholder is not judged here.
      if (box.right - box.left < 1 || box.bottom - box.top < 1) {
        input.dataset.a11yPlaceholder = 'hidden'
        continue
      }
      input.dataset.a11yPlaceholderId = String(fields.length)
      fields.push(box)
    }
    return fields
  })
  if (fields.length === 0) return
  // A focused field's blinking caret would differ between the two pictures and pass for a glyph.
  const [shown, blank] = await withStyle(page, NO_CARET, async () => [
    await capturePixels(page),
    await withStyle(page, NO_PLACEHOLDERS, () => capturePixels(page)),
  ])
  const apart = (i) => Math.abs(shown.data[i] - blank.data[i]) + Math.abs(shown.data[i + 1] - blank.data[i + 1]) + Math.abs(shown.data[i + 2] - blank.data[i + 2])
  const marks = fields.map((box) => {
    let strongest = null
    for (let y = box.top; y < box.bottom; y++) {
      for (let x = box.left; x < box.right; x++) {
        const i = (y * shown.width + x) * 4
        const d = apart(i)
        if (d > 0 && (!strongest || d > strongest.d)) strongest = { d, rgb: [shown.data[i], shown.data[i + 1], shown.data[i + 2]] }
      }
    }
    return strongest ? `rgb(${strongest.rgb.join(', ')})` : 'hidden'
  })
  await page.evaluate((drawn) => {
    for (const input of document.querySelectorAll('[data-a11y-placeholder-id]')) {
      input.dataset.a11yPlaceholder = drawn[Number(input.dataset.a11yPlaceholderId)]
      delete input.dataset.a11yPlaceholderId
    }
  }, marks)
}
