// Where the event labels of a roast chart go: the markers' names along the top of the plot and the
// event dots' names beside the curve. Events close in time (first crack just before the drop) put
// their labels on the same pixels, and a label centred on the charge line at the plot's left edge
// reaches over the temperature axis' figures. Each label is placed on its own: on the side of its
// line or dot that faces the middle of the plot, so it never leaves the plot for the axis figures
// beside it, and at the first height where it covers no label placed before it.

const GAP = 2
const LINE_GAP = 3
const ROW_TOP = 2
const DOT_GAP = 10
// Enough steps on each side for every event of a roast: on a flat stretch the turning point, the
// charge and the marks seconds after it all stand beside the same pixels.
const DOT_STEPS = 16

const overlaps = (a, b) =>
  a.x < b.x + b.width + GAP && b.x < a.x + a.width + GAP && a.y < b.y + b.height + GAP && b.y < a.y + a.height + GAP

/** 'right' (the label starts at its anchor) in the first half of the time axis, else 'left'. */
export function labelSide(at, xMax) {
  return typeof xMax === 'number' && xMax > 0 && at > xMax / 2 ? 'left' : 'right'
}

function markerCandidates(anchor, size, side) {
  const x = side === 'right' ? anchor.x + LINE_GAP : anchor.x - LINE_GAP - size.width
  // Rows down from the plot's top edge; as many rows as labels always leaves one free.
  return Array.from({ length: 16 }, (_, row) => ({ x, y: anchor.y + ROW_TOP + row * (size.height + GAP) }))
}

function dotCandidates(anchor, size, side, top) {
  const x = side === 'right' ? anchor.x : anchor.x - size.width
  const above = (step) => anchor.y - DOT_GAP - size.height - step * (size.height + GAP)
  const below = (step) => anchor.y + DOT_GAP + step * (size.height + GAP)
  const list = []
  for (let step = 0; step < DOT_STEPS; step++) list.push({ x, y: above(step) }, { x, y: below(step) })
  // Above the plot's top edge sit the axis names.
  return list.filter((place) => top === null || place.y >= top)
}

/**
 * The place of one label: `placed` holds the boxes already placed in this layout, `label` is
 * { kind: 'marker' | 'dot', side }, `anchor` the pixel of its line's top end or of its dot, `size`
 * its box ({ width, height }), `top` the plot's top edge when known. Returns the box chosen.
 */
export function placeLabel(placed, label, anchor, size, top = null) {
  const candidates = label.kind === 'marker' ? markerCandidates(anchor, size, label.side) : dotCandidates(anchor, size, label.side, top)
  const boxes = candidates.map((place) => ({ ...place, width: size.width, height: size.height }))
  return boxes.find((box) => !placed.some((other) => overlaps(box, other))) ?? boxes[0] ?? { ...anchor, ...size }
}

/**
 * The charting library's label layout callback for a series whose data items are the labels
 * `labels` (by data index; see placeLabel). The library lays every label out again on each redraw
 * of the series, one after another: a label seen again starts a new layout.
 */
export function eventLabelLayout(labels) {
  let placed = new Map()
  let top = null
  return (params) => {
    const label = labels[params.dataIndex]
    if (!label || !params.rect || !params.labelRect) return {}
    if (placed.has(params.dataIndex)) {
      placed = new Map()
      top = null
    }
    const anchor = { x: params.rect.x + params.rect.width / 2, y: params.rect.y + params.rect.height / 2 }
    if (label.kind === 'marker') top = top === null ? anchor.y : Math.min(top, anchor.y)
    const size = { width: params.labelRect.width, height: params.labelRect.height }
    const box = placeLabel([...placed.values()], label, anchor, size, top)
    placed.set(params.dataIndex, box)
    return { x: box.x, y: box.y, align: 'left', verticalAlign: 'top' }
  }
}

function luminance(hex) {
  const channels = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
  const [r, g, b] = channels.map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
  return 0.2126 * r + 0.7152 * g + 0.0722 * b
}

/** A six-digit "#rrggbb" from "#rgb", "#rrggbb" or "#rrggbbaa"; null for anything else. */
function sixDigits(color) {
  const text = String(color ?? '').trim()
  if (/^#[0-9a-f]{3}$/i.test(text)) return `#${[...text.slice(1)].map((c) => c + c).join('')}`
  if (/^#[0-9a-f]{6}([0-9a-f]{2})?$/i.test(text)) return text.slice(0, 7)
  return null
}

/**
 * The label of an event in its chart colour: a chip filled with the colour, its text black or white,
 * whichever stands out more. One of the two always reaches 4.5:1, whatever colour the user chose;
 * text in the colour itself (a yellow on white) often does not. A colour that is not "#" hex
 * (the theme's marker grey) gives a chip of `fallback`.
 */
export function eventChip(color, fallback) {
  const fill = sixDigits(color) ?? fallback
  const light = luminance(fill)
  const onBlack = (light + 0.05) / 0.05
  const onWhite = 1.05 / (light + 0.05)
  return {
    backgroundColor: fill,
    color: onBlack >= onWhite ? '#000000' : '#ffffff',
    padding: [2, 4],
    borderRadius: 3,
  }
}
