// Colours of the words the chart draws on its canvas, which the page's own readability rules do not
// reach. A curve, lane or marker keeps its colour for its line; its words take that colour, or the
// nearest shade of it (towards black on a light surface, towards white on a dark one) that reads at
// 4.5:1 on every surface the chart is drawn on.

export const TEXT_CONTRAST = 4.5

/** [r, g, b, a] (0–255, alpha 0–1) of "#rgb", "#rrggbb", "#rrggbbaa", "rgb(...)" or "rgba(...)"; null for anything else. */
export function parseColor(text) {
  if (Array.isArray(text)) return text
  const value = String(text ?? '').trim()
  let m = /^#([0-9a-f]{3})$/i.exec(value)
  if (m) return [...m[1]].map((c) => parseInt(c + c, 16)).concat(1)
  m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(value)
  if (m) {
    const rgb = [0, 2, 4].map((i) => parseInt(m[1].slice(i, i + 2), 16))
    return rgb.concat(m[2] ? parseInt(m[2], 16) / 255 : 1)
  }
  m = /^rgba?\(([^)]+)\)$/i.exec(value)
  if (m) {
    const parts = m[1].split(/[\s,/]+/).filter(Boolean).map(Number)
    if (parts.length >= 3 && parts.every(Number.isFinite)) return [parts[0], parts[1], parts[2], parts[3] ?? 1]
  }
  return null
}

/** `top` laid over the opaque `bottom`: the opaque colour that shows. */
export function over(top, bottom) {
  const a = top[3] ?? 1
  return [0, 1, 2].map((i) => top[i] * a + bottom[i] * (1 - a)).concat(1)
}

function luminance([r, g, b]) {
  const channel = (c) => {
    const s = c / 255
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
  }
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
}

/** The contrast ratio of two opaque colours (1 to 21). */
export function contrastRatio(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}

const hex = (rgb) => `#${rgb.map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`

/** The opaque colours `background` (a label's own box, maybe translucent) shows over each of `surfaces`. */
export function backedBy(background, surfaces) {
  const box = parseColor(background)
  return box ? surfaces.map((surface) => hex(over(box, parseColor(surface)).slice(0, 3))) : surfaces
}

const cache = new Map()

/**
 * `color` when its words read at `minimum` on each of `surfaces` (opaque colours as text), else the
 * nearest shade of it that does, as "#rrggbb". A colour that cannot be read is returned as it is.
 */
export function readableOn(color, surfaces, minimum = TEXT_CONTRAST) {
  const key = `${color}|${surfaces.join('|')}|${minimum}`
  if (cache.has(key)) return cache.get(key)
  const parsed = parseColor(color)
  let result = color
  if (parsed) {
    const grounds = surfaces.map(parseColor)
    const reads = (rgb) => grounds.every((ground) => contrastRatio(over(rgb, ground), ground) >= minimum)
    if (!reads(parsed)) {
      const dark = grounds.every((ground) => luminance(ground) < 0.18)
      const target = dark ? [255, 255, 255] : [0, 0, 0]
      const opaque = over(parsed, grounds[0])
      for (let step = 1; step <= 20; step++) {
        const t = step / 20
        const shade = [0, 1, 2].map((i) => opaque[i] + (target[i] - opaque[i]) * t).concat(1)
        if (reads(shade)) {
          result = hex(shade.slice(0, 3))
          break
        }
      }
    }
  }
  cache.set(key, result)
  return result
}
