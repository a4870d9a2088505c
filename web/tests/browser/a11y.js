// What a roaster sees on a screen, measured in Chromium from rendered pixels: the contrast of every
// visible text and placeholder against what is drawn behind it, and the focus mark of every control
// the Tab key reaches. Screens call these on their own states; each returns a list of problems
// (empty when all is well), worded so that a failing assertion says what to fix.
//
//   assert.deepEqual(await contrastProblems(page), [])
//   assert.deepEqual(await focusProblems(page), [])

import { captureHeldPixels, capturePixels, holdMotion, picturesHeld, releaseMotion } from './pixels.js'

const FROZEN_STYLE = `*, *::before, *::after { transition: none !important; animation: none !important; caret-color: transparent !important; }`
// Hides glyphs but keeps every box, border and background (currentColor included) where it was.
const NO_GLYPHS_STYLE = `*, *::before, *::after, *::placeholder { -webkit-text-fill-color: transparent !important; text-shadow: none !important; text-decoration-color: transparent !important; }`

// A page function and its arguments as one expression, so that several run in one call to the page:
// each call is a round trip to the engine, and the sweeps make thousands.
const inPage = (fn, ...args) => `(${fn})(${args.map((arg) => JSON.stringify(arg ?? null)).join(', ')})`

// In the page: `css` in a sheet of its own, and the scripted animations brought to their end (see
// withMotionAtRest). Gives the sheet's id.
function placeStyleAtRest(css) {
  const style = document.createElement('style')
  style.textContent = css
  style.id = `__a11y-style-${Math.random().toString(36).slice(2)}`
  document.head.append(style)
  for (const animation of document.getAnimations()) {
    if (animation.playState !== 'running' || animation.effect?.getComputedTiming().iterations === Infinity) continue
    animation.finish()
  }
  return style.id
}

// The style stops CSS transitions and animations; scripted ones (a dialog's fade and zoom) it cannot
// stop, and one may begin after the wait for animations saw none, so each is brought to its end, as
// the screenshots do with theirs. Endless ones (spinners) are left running. The page functions of
// `first` and `last` run in the same calls to the page, after the style is placed and before it is
// taken away.
async function withMotionAtRest(page, css, work, { first = [], last = [] } = {}) {
  const id = await page.evaluate(`(() => {
    const id = ${inPage(placeStyleAtRest, css)};
    ${first.map((fn) => `${inPage(fn)};`).join('\n')}
    return id
  })()`)
  try {
    return await work()
  } finally {
    await page.evaluate(`(() => {
      ${last.map((fn) => `${inPage(fn)};`).join('\n')}
      document.getElementById(${JSON.stringify(id)})?.remove()
    })()`)
  }
}

// In the page: nothing focused or selected, as a reader who only looks has it.
function blurAndDeselect() {
  document.activeElement?.blur?.()
  getSelection()?.removeAllRanges()
}

// Colour arithmetic of both checks, done in Node on the pixels of pixels.js.
const linear = (c) => {
  const s = c / 255
  return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
}
const luminance = ([r, g, b]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)
const ratio = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}
const hex = (rgb) => `#${rgb.map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`
const pixel = (image, x, y) => {
  const i = (y * image.width + x) * 4
  return [image.data[i], image.data[i + 1], image.data[i + 2]]
}

// What the page's side of the checks reads colours and names with; installed into the page once per call.
function installPageHelpers() {
  const parse = (text) => {
    let m = /rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/.exec(text)
    if (m) return { rgb: [+m[1], +m[2], +m[3]], alpha: m[4] === undefined ? 1 : +m[4] }
    m = /color\(srgb ([\d.]+) ([\d.]+) ([\d.]+)(?: \/ ([\d.]+))?\)/.exec(text)
    if (m) return { rgb: [m[1] * 255, m[2] * 255, m[3] * 255], alpha: m[4] === undefined ? 1 : +m[4] }
    return null
  }
  // Where an element sits, for a message: its nearest test id and a few words of its text.
  const describe = (element) => {
    const marked = element.closest('[data-testid]')
    const label = element.getAttribute?.('aria-label') || element.textContent?.trim().slice(0, 40) || element.tagName
    return `${marked ? `[${marked.dataset.testid}] ` : ''}${element.tagName.toLowerCase()} "${label}"`
  }
  window.__a11y = { parse, describe }
}

/**
 * Every visible text node and placeholder must reach `normal` (4.5) against the pixels behind it,
 * large text (24 px, or 18.66 px bold) `large` (3). Text of disabled controls, hidden text and text
 * covered by an overlay (a dialog above it) is not read. Checks only what is inside the viewport.
 */
export async function contrastProblems(page, { normal = 4.5, large = 3 } = {}) {
  // The glyphs are hidden from the start: the texts' colours, boxes and visibility that are read
  // first do not change with it, and the page restyles once instead of twice.
  const held = picturesHeld(page)
  return withMotionAtRest(
    page,
    FROZEN_STYLE + NO_GLYPHS_STYLE,
    async () => {
      await page.mouse.move(0, 0)
      // The texts are read, and the page's motion held for the picture behind them, in one call.
      const { samples, view } = await page.evaluate(`(async () => {
        ${inPage(installPageHelpers)};
        const samples = ${inPage(collectTextSamples)};
        const view = ${held} && samples.length > 0 ? await ${inPage(holdMotion)} : null;
        return { samples, view }
      })()`)
      if (samples.length === 0) return []
      // Only what lies behind the texts is read: the picture is of the region that holds them all.
      const region = {
        x: Math.min(...samples.map((s) => s.box.left)),
        y: Math.min(...samples.map((s) => s.box.top)),
      }
      region.width = Math.max(...samples.map((s) => s.box.right)) - region.x
      region.height = Math.max(...samples.map((s) => s.box.bottom)) - region.y
      const behind = view ? await captureHeldPixels(page, view, region) : await capturePixels(page, region)
      return measureSamples(behind, region, { samples, normal, large })
    },
    // A motion still held for a picture that failed is released.
    { first: [blurAndDeselect], last: [releaseMotion] },
  )
}

// In the page: the texts to measure, with their colour, size and the box their glyphs occupy.
function collectTextSamples() {
  const { parse, describe } = window.__a11y
  const width = innerWidth
  const height = innerHeight
  const inactive = '[disabled], [aria-disabled="true"], .v-btn--disabled, .v-field--disabled, .v-list-item--disabled, [inert]'
  const overlayOf = (el) => el?.closest?.('.v-overlay') ?? null

  const opacityChain = (el) => {
    let opacity = 1
    for (let node = el; node; node = node.parentElement) opacity *= Number(getComputedStyle(node).opacity)
    return opacity
  }
  const visibleBox = (el, rect) => {
    const box = {
      left: Math.max(0, Math.floor(rect.left)),
      top: Math.max(0, Math.floor(rect.top)),
      right: Math.min(width, Math.ceil(rect.right)),
      bottom: Math.min(height, Math.ceil(rect.bottom)),
    }
    // Clipped by a scrolling or hiding ancestor.
    for (let node = el.parentElement; node && node !== document.body; node = node.parentElement) {
      const style = getComputedStyle(node)
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue
      const clip = node.getBoundingClientRect()
      box.left = Math.max(box.left, Math.floor(clip.left))
      box.top = Math.max(box.top, Math.floor(clip.top))
      box.right = Math.min(box.right, Math.ceil(clip.right))
      box.bottom = Math.min(box.bottom, Math.ceil(clip.bottom))
    }
    if (box.right - box.left < 2 || box.bottom - box.top < 2) return null
    // Under a dialog or another overlay drawn above it: not what the user reads now.
    const x = (box.left + box.right) / 2
    const y = (box.top + box.bottom) / 2
    const hit = document.elementFromPoint(x, y)
    const hitOverlay = overlayOf(hit)
    if (hitOverlay && hitOverlay !== overlayOf(el) && !hitOverlay.contains(el)) return null
    return box
  }
  // extraAlpha: a pseudo-element's own opacity (placeholders are often drawn faded).
  const sample = (el, text, rect, colourText, isPlaceholder = false, extraAlpha = 1) => {
    if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return null
    if (el.closest(inactive)) return null
    const box = visibleBox(el, rect)
    if (!box) return null
    const style = getComputedStyle(el)
    const colour = parse(colourText)
    if (!colour) return null
    const size = parseFloat(style.fontSize)
    const bold = Number(style.fontWeight) >= 700
    return {
      where: describe(el),
      text: text.trim().slice(0, 60),
      placeholder: isPlaceholder,
      rgb: colour.rgb,
      alpha: colour.alpha * extraAlpha * opacityChain(el),
      large: size >= 24 || (size >= 18.66 && bold),
      box,
    }
  }

  const samples = []
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.data.trim() ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT),
  })
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement
    if (!el || el.closest('script, style, noscript, svg')) continue
    const range = document.createRange()
    range.selectNodeContents(node)
    for (const rect of range.getClientRects()) {
      const found = sample(el, node.data, rect, getComputedStyle(el).color)
      if (found) samples.push(found)
    }
  }
  for (const input of document.querySelectorAll('input, textarea')) {
    if (['checkbox', 'radio', 'range', 'color', 'hidden', 'file'].includes(input.type)) continue
    const rect = input.getBoundingClientRect()
    if (input.value) {
      const found = sample(input, input.value, rect, getComputedStyle(input).color)
      if (found) samples.push(found)
    } else if (input.placeholder) {
      // The placeholder shows only where the field draws it (a floating label may hide it).
      const placeholder = getComputedStyle(input, '::placeholder')
      // Where the engine cannot say, placeholders.js has marked what it draws (its opacities in).
      const drawn = input.dataset.a11yPlaceholder
      if (drawn === 'hidden') continue
      const opacity = drawn ? 1 / opacityChain(input) : Number(placeholder.opacity)
      const found = sample(input, input.placeholder, rect, drawn ?? placeholder.color, true, opacity)
      if (found && opacity > 0) samples.push(found)
    }
  }
  return samples
}

// Each text's colour laid over the most common pixel behind its glyphs. A pixel is counted under one
// number made of its three channels: a sweep measures every text of every screen, and a string and
// an array for each pixel made this the costliest step of the checks. `behind` is the picture of `region` ({ x, y } of its corner in the viewport).
function measureSamples(behind, region, { samples, normal, large }) {
  const { width, data } = behind
  const problems = []
  for (const s of samples) {
    const counts = new Map()
    let best = -1
    let bestCount = 0
    const left = s.box.left - region.x
    const right = s.box.right - region.x
    for (let y = s.box.top - region.y; y < s.box.bottom - region.y; y++) {
      for (let i = (y * width + left) * 4, end = (y * width + right) * 4; i < end; i += 4) {
        const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2]
        const n = (counts.get(key) ?? 0) + 1
        counts.set(key, n)
        if (n > bestCount) {
          bestCount = n
          best = key
        }
      }
    }
    const bg = [best >> 16, (best >> 8) & 0xff, best & 0xff]
    const fg = s.rgb.map((c, i) => c * s.alpha + bg[i] * (1 - s.alpha))
    const required = s.large ? large : normal
    const measured = ratio(fg, bg)
    if (measured + 1e-6 < required) {
      problems.push(
        `${s.where}: ${s.placeholder ? 'placeholder ' : ''}"${s.text}" is ${measured.toFixed(2)}:1 (${hex(fg)} on ${hex(bg)}), needs ${required}:1`,
      )
    }
  }
  return [...new Set(problems)]
}

// Tooltips that open on focus would count as part of the mark; they are not it.
const NO_TOOLTIPS_STYLE = `.v-tooltip > .v-overlay__content { visibility: hidden !important; }`

/**
 * Walks with Tab from the start of `within` (the page, a dialog, or one part of a screen) until
 * focus comes round again or leaves it (at most `limit` stops). At every stop the focus mark must change
 * at least as many pixels as the control's perimeter, each by 3:1 or more against the same pixel
 * unfocused (a ring, not a faint tint), and the focus must stay where Tab or the check put it (a
 * control taking it back by itself is named). Returns { problems, stops }: stops lists what the Tab
 * key reached, in order.
 */
export async function focusProblems(page, { within = 'body', limit = 80, minimumContrast = 3 } = {}) {
  const held = picturesHeld(page)
  // A picture of `clip` (the viewport without one), its motion held by the call that gave `view`
  // where the engine holds it: released again before the walk goes on.
  const picture = async (view, clip = null) => {
    if (!view) return capturePixels(page, clip)
    try {
      return await captureHeldPixels(page, view, clip)
    } finally {
      await page.evaluate(releaseMotion)
    }
  }
  return withMotionAtRest(
    page,
    FROZEN_STYLE + NO_TOOLTIPS_STYLE,
    async () => {
      await page.mouse.move(0, 0)
      // The walk starts at the top of `within`: a focusable mark placed first, focused, then left.
      // Before it, the screen with nothing focused is the reference every mark is compared with.
      const view = await page.evaluate(`(async () => {
        ${inPage(installPageHelpers)};
        ${inPage(startFocusWalk, within)};
        return ${held} ? await ${inPage(holdMotion)} : null
      })()`)
      let unfocused = await picture(view)
      const problems = []
      // The motion held for the picture is released, and the walk's mark focused, in the same call.
      const takenBack = await page.evaluate(`(() => {
        ${held ? `${inPage(releaseMotion)};` : ''}
        const takenBack = ${inPage(focusTakenBack)};
        document.getElementById('__a11y-start').focus({ preventScroll: true })
        window.__a11yFocused.length = 0
        return takenBack
      })()`)
      if (takenBack) problems.push(takenBack)
      const stops = []
      const seen = new Set()
      // Each stop is read, its clip worked out and, where it is to be pictured, its motion held, in one call.
      const readStop = `(async () => {
        const clipAround = ${clipAround};
        const holdMotion = ${holdMotion};
        return ${inPage(readFocusStop, within, held)}
      })()`
      for (let i = 0; i < limit; i++) {
        await page.keyboard.press('Tab')
        const stop = await page.evaluate(readStop)
        if (stop?.movedTo) {
          problems.push(`${stop.where}: reached by Tab, then the focus went back to ${stop.movedTo} by itself`)
          break
        }
        if (!stop || seen.has(stop.id)) break
        seen.add(stop.id)
        stops.push(stop.where)
        if (!stop.visible) {
          problems.push(`${stop.where}: reached by Tab but not marked as keyboard focus`)
          continue
        }
        const { clip } = stop
        if (!clip) {
          problems.push(`${stop.where}: reached by Tab but outside the window`)
          continue
        }
        if (stop.scrolled) {
          // Tab scrolled something into view: the reference is taken again, unfocused, at this scroll.
          await page.evaluate(() => {
            window.__a11yScrolled = false
            document.activeElement.blur()
          })
          unfocused = await capturePixels(page)
          const takenBack = await page.evaluate(focusTakenBack)
          const refocused = await page.evaluate((id) => {
            const el = document.querySelector(`[data-a11y-stop="${id}"]`)
            el.focus({ preventScroll: true, focusVisible: true })
            window.__a11yScrolled = false
            window.__a11yFocused.length = 0
            return document.activeElement === el && el.matches(':focus-visible')
          }, stop.id)
          if (!refocused) throw new Error(`${stop.where}: could not be focused again to go on`)
          // A picture with the mark in it is no unfocused reference: nothing is measured against it.
          if (takenBack) {
            problems.push(takenBack)
            continue
          }
        }
        const focused = await picture(stop.view, clip)
        const problem = measureFocusMark(focused, unfocused, { stop, clip, minimumContrast })
        if (problem) problems.push(problem)
      }
      return { problems, stops }
    },
    { last: [releaseMotion, endFocusWalk] },
  )
}

// In the page: listeners that note scrolls and every focus, and the walk's mark placed first in `container`.
function startFocusWalk(container) {
  getSelection()?.removeAllRanges()
  document.activeElement?.blur?.()
  window.__a11yScrolled = false
  window.__a11yOnScroll ??= () => (window.__a11yScrolled = true)
  document.addEventListener('scroll', window.__a11yOnScroll, true)
  // Everything focused since the last stop was read, in order.
  window.__a11yFocused = []
  window.__a11yOnFocus ??= (event) => window.__a11yFocused.push(event.target)
  document.addEventListener('focusin', window.__a11yOnFocus, true)
  const start = document.createElement('span')
  start.tabIndex = 0
  start.id = '__a11y-start'
  document.querySelector(container).prepend(start)
}

// In the page: the walk's listeners and marks taken away, whatever happened.
function endFocusWalk() {
  document.removeEventListener('scroll', window.__a11yOnScroll, true)
  document.removeEventListener('focusin', window.__a11yOnFocus, true)
  delete window.__a11yFocused
  document.getElementById('__a11y-start')?.remove()
  document.querySelectorAll('[data-a11y-stop]').forEach((el) => delete el.dataset.a11yStop)
}

// In the page, after Tab: where the focus stopped, or null when it left `container` or came round.
// A stop met for the first time, marked, in the window and scrolled nowhere is pictured next: with
// `hold`, its motion is held for that picture here (clipAround and holdMotion are in scope).
async function readFocusStop(container, hold) {
  document.getElementById('__a11y-start')?.remove()
  // What the page does in the frame after the focus moved (a field selecting its text, the
  // event of a scroll Tab made) is done before the stop is read.
  await new Promise((resolve) => requestAnimationFrame(() => resolve()))
  const focused = window.__a11yFocused.splice(0)
  const el = document.activeElement
  // A stop holding the focus again after Tab had put it elsewhere took it back by itself,
  // which a keyboard user sees (and which would end the walk as if Tab had come round).
  if (focused[0] && focused[0] !== el && el?.dataset.a11yStop) {
    return { where: window.__a11y.describe(focused[0]), movedTo: window.__a11y.describe(el) }
  }
  if (!el || el === document.body || el.id === '__a11y-start') return null
  if (!document.querySelector(container)?.contains(el)) return null
  const seen = el.dataset.a11yStop !== undefined
  el.dataset.a11yStop ??= String(Math.random()).slice(2)
  // A text input is drawn by its field, a check box by its control, a hidden native input by
  // its focus host (readable.css): the mark goes around those.
  const r = (el.closest('.v-field, .v-selection-control__input, .focus-host') ?? el).getBoundingClientRect()
  const rect = { left: r.left, top: r.top, width: r.width, height: r.height }
  const stop = {
    id: el.dataset.a11yStop,
    where: window.__a11y.describe(el),
    rect,
    clip: clipAround(rect),
    visible: el.matches(':focus-visible'),
    scrolled: window.__a11yScrolled,
    view: null,
  }
  if (hold && !seen && stop.visible && stop.clip && !stop.scrolled) stop.view = await holdMotion()
  return stop
}

// In the page, once the focus was left and the screen pictured as unfocused: a control holding the
// focus again took it back by itself, and the picture shows its mark.
function focusTakenBack() {
  const el = document.activeElement
  return el && el !== document.body ? `${window.__a11y.describe(el)}: took the focus back after it was left` : null
}

// In the page: the part of the window around a control where its focus mark may be drawn.
function clipAround(rect) {
  const margin = 6
  const x = Math.max(0, Math.floor(rect.left - margin))
  const y = Math.max(0, Math.floor(rect.top - margin))
  const right = Math.min(innerWidth, Math.ceil(rect.left + rect.width + margin))
  const bottom = Math.min(innerHeight, Math.ceil(rect.top + rect.height + margin))
  return right - x < 1 || bottom - y < 1 ? null : { x, y, width: right - x, height: bottom - y }
}

// The pixels around a control that its focus mark changed, and by how much. The focused picture is
// the clip; the unfocused one is the whole window.
function measureFocusMark(focused, unfocused, { stop, clip, minimumContrast }) {
  let strong = 0
  let changed = 0
  for (let y = 0; y < clip.height; y++) {
    for (let x = 0; x < clip.width; x++) {
      const a = pixel(focused, x, y)
      const b = pixel(unfocused, clip.x + x, clip.y + y)
      if (a[0] === b[0] && a[1] === b[1] && a[2] === b[2]) continue
      changed++
      if (ratio(a, b) >= minimumContrast) strong++
    }
  }
  const needed = Math.round(2 * (stop.rect.width + stop.rect.height))
  if (strong >= needed) return null
  return `${stop.where}: focus mark changes ${strong} pixels by ${minimumContrast}:1 (${changed} changed at all), needs ${needed}`
}

/** Controls whose visible text does not fit inside them: [{ where, text, overflow }]. */
export async function overflowingLabels(page, selector) {
  return page.evaluate((sel) => {
    const problems = []
    for (const control of document.querySelectorAll(sel)) {
      const outer = control.getBoundingClientRect()
      const walker = document.createTreeWalker(control, NodeFilter.SHOW_TEXT)
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.data.trim()) continue
        const range = document.createRange()
        range.selectNodeContents(node)
        for (const r of range.getClientRects()) {
          const overflow = Math.max(outer.left - r.left, r.right - outer.right, outer.top - r.top, r.bottom - outer.bottom)
          if (overflow > 0.5) problems.push(`"${node.data.trim()}" sticks out of its control by ${overflow.toFixed(1)} px`)
        }
      }
      // Text cut by the control's own overflow (ellipsis or clipping) never shows its full width.
      for (const el of [control, ...control.querySelectorAll('*')]) {
        if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== 'visible') {
          problems.push(`"${control.textContent.trim()}" is cut: ${el.scrollWidth} px of text in ${el.clientWidth} px`)
          break
        }
      }
    }
    return problems
  }, selector)
}

/**
 * Fields of the topmost dialog (matching `within`) that do not name themselves as the others do:
 * a field that shows neither a label nor a placeholder, a field whose name is a text set above it
 * rather than its own label inside it, and a unit (a field's prefix or suffix) hidden until the
 * field is focused.
 */
export async function fieldNameProblems(page, within) {
  return page.evaluate((sel) => {
    const root = [...document.querySelectorAll(sel)].pop()
    if (!root) return []
    const problems = []
    for (const input of root.querySelectorAll('.v-input')) {
      const field = input.querySelector('.v-field')
      if (!field || !input.checkVisibility() || input.closest('.v-slider, .v-selection-control, .v-checkbox, .v-switch')) continue
      const control = field.querySelector('input, textarea')
      const name = control?.getAttribute('aria-label') || field.querySelector('.v-field-label')?.textContent.trim() || control?.placeholder || ''
      const hasLabel = Boolean(field.querySelector('.v-field-label'))
      // A field in a table's cell is named by its column's heading.
      if (input.closest('td')) continue
      if (!hasLabel && !control?.placeholder) problems.push(`a field shows no name${name ? ` ("${name}" is only for screen readers)` : ''}`)
      const above = input.previousElementSibling
      const shown = (el) => el.checkVisibility({ visibilityProperty: true }) && el.getBoundingClientRect().height > 0
      if (!hasLabel && above && !above.matches('.v-input') && shown(above) && above.textContent.trim() && above.getBoundingClientRect().bottom <= input.getBoundingClientRect().top + 1) {
        problems.push(`the field "${name || above.textContent.trim()}" has its name "${above.textContent.trim()}" set above it, not as its own label`)
      }
      for (const unit of field.querySelectorAll('.v-text-field__prefix, .v-text-field__suffix')) {
        if (unit.textContent.trim() && Number(getComputedStyle(unit).opacity) === 0) problems.push(`the field "${name}" hides its unit "${unit.textContent.trim()}" until focused`)
      }
    }
    return problems
  }, within)
}

/**
 * Number fields whose unit touches the box's step arrows: the arrows sit at the end of the input's
 * content box (the window draws them at all times), so the unit's text must start a gap after it.
 */
export async function unitGapProblems(page, minGap = 6) {
  return page.evaluate(unitGapsInPage, minGap)
}

// In the page: the problems of unitGapProblems.
function unitGapsInPage(gap) {
  const problems = []
  for (const input of document.querySelectorAll('.v-field input[type="number"]')) {
    const suffix = input.closest('.v-field__field')?.querySelector('.v-text-field__suffix')
    if (!suffix || !suffix.textContent.trim() || !input.checkVisibility() || Number(getComputedStyle(suffix).opacity) === 0) continue
    const style = getComputedStyle(input)
    const contentEnd = input.getBoundingClientRect().right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth)
    const range = document.createRange()
    range.selectNodeContents(suffix)
    const textStart = range.getBoundingClientRect().left
    if (textStart - contentEnd < gap) {
      const name = input.closest('.v-field').querySelector('.v-field-label')?.textContent.trim() || input.getAttribute('aria-label') || ''
      problems.push(`the field "${name}" sets its unit "${suffix.textContent.trim()}" ${Math.max(0, textStart - contentEnd).toFixed(1)} px after its step arrows`)
    }
  }
  return problems
}

/**
 * Number fields of `within` whose resting label runs under the step arrows: a number field that
 * keeps its arrows shows them at the end of the input's content box (the window at all times, a
 * browser under the pointer), about 16 px wide, drawn over whatever label reaches into them.
 */
export async function spinButtonLabelProblems(page, within, arrowsWidth = 16) {
  return page.evaluate(
    ({ sel, width }) => {
      const root = [...document.querySelectorAll(sel)].pop()
      if (!root) return []
      const problems = []
      for (const input of root.querySelectorAll('.v-input:not(.v-input--hide-spin-buttons) .v-field input[type="number"]')) {
        const label = input.closest('.v-field').querySelector('.v-field-label:not(.v-field-label--floating)')
        if (!label || !input.checkVisibility() || !label.checkVisibility({ visibilityProperty: true, opacityProperty: true })) continue
        const style = getComputedStyle(input)
        const box = input.getBoundingClientRect()
        const arrowsEnd = box.right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth)
        // What of the label is drawn: its text, cut to its own box.
        const range = document.createRange()
        range.selectNodeContents(label)
        const text = range.getBoundingClientRect()
        const own = label.getBoundingClientRect()
        const right = Math.min(text.right, own.right)
        const left = Math.max(text.left, own.left)
        const across = Math.max(text.top, own.top) < box.bottom && Math.min(text.bottom, own.bottom) > box.top
        if (across && left < arrowsEnd && right > arrowsEnd - width) {
          problems.push(`the label "${label.textContent.trim()}" runs ${(right - (arrowsEnd - width)).toFixed(1)} px under its field's step arrows`)
        }
      }
      return problems
    },
    { sel: within, width: arrowsWidth },
  )
}

/**
 * Labels of `selector` that wrap inside a word: each line after the first must start where the
 * page language's words start (Intl.Segmenter), after a space, or after a hyphen or soft hyphen, as
 * in "コーヒー|プロファイル" and never "コーヒープロフ|ァイル".
 */
export async function wordBrokenLabels(page, selector) {
  return page.evaluate((sel) => {
    const problems = []
    const segmenter = new Intl.Segmenter(document.documentElement.lang || 'en', { granularity: 'word' })
    for (const control of document.querySelectorAll(sel)) {
      const walker = document.createTreeWalker(control, NodeFilter.SHOW_TEXT)
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node.data
        if (!text.trim()) continue
        const starts = new Set([...segmenter.segment(text)].map((s) => s.index))
        const range = document.createRange()
        let lineTop = null
        for (let i = 0; i < text.length; i++) {
          if (/\s/.test(text[i])) continue
          range.setStart(node, i)
          range.setEnd(node, i + 1)
          // A character after a soft hyphen that broke the line also reports the drawn hyphen at
          // the end of the line before: its own glyph is its last box.
          const boxes = range.getClientRects()
          const box = boxes[boxes.length - 1]
          if (!box) continue
          if (lineTop !== null && box.top > lineTop + box.height / 2) {
            const before = text[i - 1] ?? ''
            if (!starts.has(i) && !/[\s\-\u00ad]/.test(before)) problems.push(`"${text.trim()}" wraps inside a word: "${text.slice(0, i)}|${text.slice(i)}"`)
          }
          if (lineTop === null || box.top > lineTop + box.height / 2) lineTop = box.top
        }
      }
    }
    return problems
  }, selector)
}

/**
 * Time fields of `within` that do not write their time as the page's language does: the browser's
 * own time box (it follows the browser's language, so German under an English browser reads
 * "08:00 AM"), and a time field whose shown time (HH:MM in its data-time) is written otherwise.
 * The page's language writes it as the browser's own Intl gives it for that locale ("08.00" in
 * Finnish, "8:00 π.μ." in Greek, "8:00 AM" in American English), asked in the page so both use the
 * same locale data; a 24-hour clock keeps two digits for its hours, so a list of times lines up.
 */
export async function timeFieldProblems(page, within, locale) {
  const fields = await page.evaluate(([sel, locale]) => {
    const root = [...document.querySelectorAll(sel)].pop()
    if (!root) return []
    const { hourCycle } = new Intl.DateTimeFormat(locale, { hour: 'numeric' }).resolvedOptions()
    const clock = new Intl.DateTimeFormat(locale, { hour: hourCycle === 'h23' || hourCycle === 'h24' ? '2-digit' : 'numeric', minute: '2-digit' })
    const inLocale = (time) => {
      if (!/^\d\d:\d\d$/.test(time)) return time
      const [hours, minutes] = time.split(':').map(Number)
      return clock.format(new Date(2000, 0, 1, hours, minutes))
    }
    const nameOf = (el) => el.closest('.v-input')?.querySelector('.v-field-label')?.textContent.trim() || el.closest('.v-input')?.querySelector('input')?.getAttribute('aria-label') || el.getAttribute('aria-label') || ''
    return [
      ...[...root.querySelectorAll('input[type="time"]')].filter((el) => el.checkVisibility()).map((el) => ({ name: nameOf(el), browserBox: true })),
      ...[...root.querySelectorAll('.v-input[data-time]')]
        .filter((el) => el.checkVisibility())
        .map((el) => ({ name: nameOf(el), time: el.dataset.time, shown: el.querySelector('.v-select__selection-text')?.textContent.trim() ?? '', want: inLocale(el.dataset.time) })),
    ]
  }, [within, locale])
  return fields.flatMap(({ name, browserBox, time, shown, want }) => {
    if (browserBox) return [`the time field "${name}" is the browser's own time box, written in the browser's language, not the page's`]
    return shown === want ? [] : [`the time field "${name}" shows ${time} as "${shown}", not "${want}"`]
  })
}

/** Visible buttons, links, fields and dialogs that a screen reader would announce without a name. */
export async function namelessControls(page) {
  return page.evaluate(() => {
    const nameOf = (el) => {
      const labelledBy = el.getAttribute('aria-labelledby')
      if (labelledBy) {
        const text = labelledBy
          .split(/\s+/)
          .map((id) => document.getElementById(id)?.textContent.trim() ?? '')
          .join(' ')
          .trim()
        if (text) return text
      }
      const label = el.getAttribute('aria-label')?.trim() || el.getAttribute('title')?.trim()
      if (label) return label
      if (el.labels?.length) return [...el.labels].map((l) => l.textContent.trim()).join(' ').trim()
      if (el.matches('input, textarea, select')) return el.getAttribute('placeholder')?.trim() ?? ''
      if (el.matches('[role="dialog"]')) return ''
      return el.textContent.trim()
    }
    const controls = document.querySelectorAll('button, a[href], input:not([type="hidden"]), textarea, select, [role="button"], [role="tab"], [role="dialog"]')
    return [...controls]
      .filter((el) => el.checkVisibility() && !el.closest('[aria-hidden="true"]'))
      .filter((el) => !nameOf(el))
      .map((el) => `${window.__a11y?.describe?.(el) ?? el.outerHTML.slice(0, 80)} has no accessible name`)
  })
}

/** Icons shown without a glyph (the build keeps only the glyphs the sources name). */
export async function glyphlessIcons(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('.v-icon.mdi')]
      .filter((el) => el.checkVisibility())
      .filter((el) => ['none', 'normal', '""'].includes(getComputedStyle(el, '::before').content))
      .map((el) => [...el.classList].find((name) => name.startsWith('mdi-')) ?? el.outerHTML.slice(0, 80)),
  )
}

// The visible text boxes of the page, for the layout checks below: each text node's line boxes and
// each shown placeholder's box, with what to call it in a message. Text under an overlay drawn
// above it (a dialog over a screen) is left out, as is text of a hidden or transparent element.
function visibleTextBoxes() {
  const describe = (element) => {
    const marked = element.closest('[data-testid]')
    const label = element.getAttribute?.('aria-label') || element.textContent?.trim().slice(0, 40) || element.tagName
    return `${marked ? `[${marked.dataset.testid}] ` : ''}${element.tagName.toLowerCase()} "${label}"`
  }
  const overlayOf = (el) => el?.closest?.('.v-overlay') ?? null
  const topOverlay = [...document.querySelectorAll('.v-overlay--active')].filter((o) => o.querySelector('.v-overlay__content')?.checkVisibility()).pop() ?? null
  const covered = (el) => {
    if (!topOverlay || topOverlay.classList.contains('v-tooltip') || topOverlay.classList.contains('v-snackbar')) return false
    return !topOverlay.contains(el) && !overlayOf(el)?.classList.contains('v-snackbar')
  }
  // A line kept out of sight by an ancestor that hides what overflows downwards (a text clamped to
  // two lines): not drawn, so over nothing, but cut. A scrolling ancestor shows it on scrolling.
  const hidingAncestor = (el, rect) => {
    for (let node = el; node && node !== document.body; node = node.parentElement) {
      const style = getComputedStyle(node)
      if (style.overflowY === 'auto' || style.overflowY === 'scroll') return null
      if (style.overflowY !== 'hidden' && style.overflowY !== 'clip') continue
      const r = node.getBoundingClientRect()
      if (rect.top >= r.bottom - 1 || rect.bottom <= r.top + 1) return node
    }
    return null
  }
  const boxes = []
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.data.trim() ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT),
  })
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement
    if (!el || el.closest('script, style, noscript, svg, .v-tooltip, [aria-hidden="true"]')) continue
    if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true }) || covered(el)) continue
    const range = document.createRange()
    range.selectNodeContents(node)
    for (const rect of range.getClientRects()) {
      if (rect.width < 1 || rect.height < 1) continue
      const hiddenBy = hidingAncestor(el, rect)
      // Text for screen readers only sits in a box of a pixel: it is never drawn.
      if (hiddenBy && (hiddenBy.offsetWidth <= 1 || hiddenBy.offsetHeight <= 1)) continue
      boxes.push({ node, el, rect, text: node.data.trim().slice(0, 40), where: describe(el), hiddenBy })
    }
  }
  for (const input of document.querySelectorAll('input, textarea')) {
    if (input.value || !input.placeholder || !input.checkVisibility({ opacityProperty: true, visibilityProperty: true }) || covered(input)) continue
    if (Number(getComputedStyle(input, '::placeholder').opacity) === 0 || input.dataset.a11yPlaceholder === 'hidden') continue
    const style = getComputedStyle(input)
    const context = new OffscreenCanvas(1, 1).getContext('2d')
    context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`
    const r = input.getBoundingClientRect()
    const left = r.left + parseFloat(style.paddingLeft)
    const top = r.top + parseFloat(style.paddingTop)
    const height = Math.min(r.height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom), parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.5)
    const full = context.measureText(input.placeholder).width
    const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)
    const width = Math.min(full, room)
    boxes.push({ node: input, el: input, rect: new DOMRect(left, top, width, height), text: input.placeholder.slice(0, 40), where: `${describe(input)} placeholder`, full, room })
  }
  return boxes
}

// A page function applied to the page's visible text boxes, as one expression.
const onTextBoxes = (fn, ...args) => `(${fn})((${visibleTextBoxes})(), ${args.map((arg) => JSON.stringify(arg)).join(', ')})`

/**
 * Texts drawn over other texts (a field's label over its placeholder, a caption over a neighbour's
 * label): every pair of visible text boxes that overlap by more than two pixels each way.
 */
export async function overlappingTexts(page) {
  return page.evaluate(onTextBoxes(overlapsAmong))
}

// In the page: the problems of overlappingTexts among `boxes` (visibleTextBoxes).
function overlapsAmong(allBoxes) {
  const boxes = allBoxes.filter((box) => !box.hiddenBy)
  const problems = []
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i].rect
      const b = boxes[j].rect
      if (boxes[i].node === boxes[j].node) continue
      const x = Math.min(a.right, b.right) - Math.max(a.left, b.left)
      const y = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top)
      // Line boxes are taller than their glyphs; a third of the smaller line is real overlap.
      if (x > 2 && y > Math.min(a.height, b.height) / 3) problems.push(boxes[i].where + ' "' + boxes[i].text + '" overlaps ' + boxes[j].where + ' "' + boxes[j].text + '"')
    }
  }
  return [...new Set(problems)]
}

/**
 * Texts cut short: an element that ends its text in an ellipsis because it has no room, or text
 * running out of an ancestor that hides what overflows. Scrolling containers are not clipping.
 */
export async function clippedTexts(page) {
  return page.evaluate(onTextBoxes(cutAmong))
}

// In the page: the problems of clippedTexts among `boxes` (visibleTextBoxes).
function cutAmong(boxes) {
  const problems = []
  for (const box of boxes) {
    if (box.hiddenBy) {
      problems.push(box.where + ' "' + box.text + '" is cut: lines of it are hidden below its shown ones')
      continue
    }
    if (box.node === box.el) {
      if (box.full > box.room + 1) problems.push(box.where + ' "' + box.text + '" is cut: ' + Math.ceil(box.full) + ' px of text in ' + Math.floor(box.room) + ' px')
      continue
    }
    for (let el = box.el; el && el !== document.body; el = el.parentElement) {
      const style = getComputedStyle(el)
      if (style.overflowX === 'auto' || style.overflowX === 'scroll') break
      if (style.overflowX !== 'hidden' && style.overflowX !== 'clip') continue
      const r = el.getBoundingClientRect()
      const cut = Math.max(r.left - box.rect.left, box.rect.right - r.right)
      const ellipsis = style.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + 1
      if (cut > 1 || ellipsis) {
        problems.push(box.where + ' "' + box.text + '" is cut' + (ellipsis ? ' by an ellipsis (' + el.scrollWidth + ' px of text in ' + el.clientWidth + ' px)' : ' by ' + cut.toFixed(0) + ' px'))
        break
      }
    }
  }
  return [...new Set(problems)]
}

/**
 * Words of the reference language shown on a screen in another language. `english` lists the words
 * (lower case) that occur in the reference catalogue but nowhere in the screen's own; program
 * codes in snake_case and English month abbreviations in dates count as English too. Visible text,
 * placeholders and accessible names are read.
 */
export async function englishTexts(page, english) {
  return page.evaluate(onTextBoxes(englishAmong, english))
}

// In the page: the problems of englishTexts among `boxes` (visibleTextBoxes).
function englishAmong(boxes, englishWords) {
  const english = new Set(englishWords)
  // Code to type and text marked as English on purpose (a language's English name) are not read.
  const texts = boxes.filter((box) => !box.el.closest('code, kbd, [lang^="en"]')).map((box) => ({ where: box.where, text: box.node === box.el ? box.el.placeholder : box.node.data }))
  for (const el of document.querySelectorAll('[aria-label], [title]')) {
    if (!el.checkVisibility() || el.closest('[aria-hidden="true"]')) continue
    for (const attribute of ['aria-label', 'title']) {
      const value = el.getAttribute(attribute)
      if (value) texts.push({ where: el.tagName.toLowerCase() + ' ' + attribute, text: value })
    }
  }
  // A day is written with the English month in every language (Dec 16 2026, 16 December 2026):
  // its month is no English left over.
  const day = /\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{1,2} \d{4}\b|\b\d{1,2} (January|February|March|April|May|June|July|August|September|October|November|December) \d{4}\b/g
  const problems = []
  for (const { where, text } of texts) {
    // An address or a code to type (a connection string's example, a batch number's pattern) is not language.
    if (text.includes('://')) continue
    const words = text.replace(day, ' ').match(/[A-Za-z][A-Za-z_]*[A-Za-z]/g) ?? []
    // A word in capitals is an abbreviation or a protocol's token (GET, TCP), in any language.
    const found = words.filter((word) => (english.has(word.toLowerCase()) && word !== word.toUpperCase()) || /^[a-z]+_[a-z_]+$/.test(word))
    if (found.length > 0) problems.push(where + ': "' + text.trim().slice(0, 60) + '" (' + found.join(', ') + ')')
  }
  return [...new Set(problems)]
}

/**
 * The layout checks of the sweep on what is shown now, in one call to the page that finds the
 * visible text boxes once: `texts` holds the problems of overlappingTexts, clippedTexts and (with
 * `english`) englishTexts in that order, `unitGaps` those of unitGapProblems.
 */
export async function layoutProblems(page, english = null) {
  return page.evaluate(`(() => {
    const boxes = ${inPage(visibleTextBoxes)};
    return {
      texts: [...(${overlapsAmong})(boxes), ...(${cutAmong})(boxes), ...${english ? `(${englishAmong})(boxes, ${JSON.stringify(english)})` : '[]'}],
      unitGaps: ${inPage(unitGapsInPage, 6)},
    }
  })()`)
}
