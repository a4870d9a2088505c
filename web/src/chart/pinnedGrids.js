// A chart whose grids are placed in percentages fits them around their axis labels on every
// update: it lays out every label of every axis to find how far they reach, then shrinks the plots
// to keep them inside the chart. For the live chart that fitting is a good part of each curve
// refresh, and its answer never changes while the axes, their ranges and the chart's size stay as
// they are. So once a whole option is laid out, the grids are handed back the rectangles the chart
// fitted them to, in pixels, with the fitting turned off: later updates draw the same plots without
// measuring the labels again.

/** The pixel rectangles the chart laid its grids out at, or null when it has none to tell. */
export function laidOutGridRects(chart) {
  const model = chart?.getModel?.()
  if (!model) return null
  const rects = []
  for (let i = 0; ; i++) {
    const grid = model.getComponent('grid', i)
    if (!grid) break
    const rect = grid.coordinateSystem?.getRect?.()
    if (!rect || ![rect.x, rect.y, rect.width, rect.height].every(Number.isFinite)) return null
    rects.push({ x: rect.x, y: rect.y, width: rect.width, height: rect.height })
  }
  return rects.length > 0 ? rects : null
}

/** The grid part of an option that places each grid at its rectangle, without fitting it again. */
export function pinnedGridOption(rects) {
  return { grid: rects.map(({ x, y, width, height }) => ({ left: x, top: y, width, height, outerBoundsMode: 'none' })) }
}

/** Pins the chart's grids where it laid them out; a chart that cannot tell is left as it is. */
export function pinGrids(chart) {
  const rects = laidOutGridRects(chart)
  if (rects) chart.setOption(pinnedGridOption(rects))
  return rects !== null
}
