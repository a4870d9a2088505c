// The bean temperature's reading at the curve's end moves with every sample, while the event names
// hang from the top of the plot and stay where they were laid out. Near the top of the axis (a first
// crack just marked, the beans as hot as a first crack needs) the reading would stand on the name
// of the marker it passes: it then stands just below the lowest name it meets, still beside the
// curve's end.

const GAP = 2

const covers = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height

/** How far down `box` moves to cover none of `names` (boxes, same pixels): 0 when it covers none. */
export function clearanceBelow(box, names) {
  let y = box.y
  // Each step passes the bottom of a name it covered, so no name is met twice.
  for (let moved = true; moved; ) {
    moved = false
    for (const name of names) {
      if (!covers({ ...box, y }, name)) continue
      y = name.y + name.height + GAP
      moved = true
    }
  }
  return y - box.y
}

/** Moves the end label of the series `seriesId` on `chart` clear of `names` (boxes in its pixels). */
export function keepEndLabelClear(chart, seriesId, names) {
  if (!chart || chart.isDisposed?.() || names.length === 0) return
  const seriesModel = chart.getModel()?.queryComponents({ mainType: 'series', id: seriesId })[0]
  const label = seriesModel && chart.getViewOfSeriesModel(seriesModel)?._endLabel
  if (!label || label.ignore || label.invisible || !label.style?.text) return
  const box = label.getBoundingRect().clone()
  const transform = label.getComputedTransform()
  if (transform) box.applyTransform(transform)
  const down = clearanceBelow(box, names)
  if (down > 0) label.attr({ y: label.y + down })
}
