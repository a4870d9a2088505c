// A chart whose grids are placed in percentages fits them around their axis labels on every
// update: it lays out every label of every axis to find how far they reach, then shrinks the plots
// to keep them inside the chart. The answer never changes while the axes, their ranges and the
// chart's size stay as they are: once a whole option is laid out, the rectangles the chart fitted
// the grids to can be handed, in pixels and with the fitting turned off, to a chart that must draw
// on the same plots (the live chart's curve layer, see liveChartLayers.js).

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

/**
 * The length in device pixels of the chart's first time axis, as the library measures it when it
 * decides how far to thin a curve drawn along it; null before the chart has laid it out.
 */
export function sampledAxisSize(chart) {
  const extent = chart?.getModel?.()?.getComponent('xAxis', 0)?.axis?.getExtent?.()
  if (!extent) return null
  const size = Math.abs(extent[1] - extent[0]) * (chart.getDevicePixelRatio() || 1)
  return Number.isFinite(size) ? size : null
}
