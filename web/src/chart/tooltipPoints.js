// What a tooltip left showing lists after a refresh. While it shows, the chart keeps the points it
// listed by their place in each series (the pointer stays at its time) and, after each update of
// its own, lists the points at those places again from the new data. When the new data holds the
// same points there, that update lists the same points again: the lines alone have changed.
import { TOOLTIP_SERIES_UNITS } from './buildRoastChartOptions.js'

/** The places of the points a shown tooltip lists (`dataByCoordSys` of the chart's "showTip" event). */
function* listedPlaces(dataByCoordSys) {
  for (const coordSys of dataByCoordSys) {
    for (const axis of coordSys?.dataByAxis ?? []) yield* axis?.seriesDataIndices ?? []
  }
}

/**
 * Whether `update` (the live chart's data update: series ids and flat points, time and value) keeps
 * every point the tooltip lists, as `chart` holds them now. `dataByCoordSys`: what the chart's last
 * "showTip" event listed (null or empty: unknown, never kept).
 */
export function tooltipPointsKept(chart, dataByCoordSys, update) {
  const model = chart?.getModel?.()
  if (!model || !Array.isArray(dataByCoordSys) || dataByCoordSys.length === 0) return false
  const updated = new Map((update?.series ?? []).map((part) => [part.id, part.data]))
  for (const { seriesIndex, dataIndexInside: index } of listedPlaces(dataByCoordSys)) {
    const series = model.getSeriesByIndex(seriesIndex)
    if (!series || !Number.isInteger(index)) return false
    if (!Object.prototype.hasOwnProperty.call(TOOLTIP_SERIES_UNITS, series.id) || !updated.has(series.id)) continue
    const points = updated.get(series.id)
    if (!ArrayBuffer.isView(points) || 2 * index + 1 >= points.length) return false
    const held = series.getData()
    if (index >= held.count()) return false
    if (!Object.is(points[2 * index], held.get(held.mapDimension('x'), index))) return false
    if (!Object.is(points[2 * index + 1], held.get(held.mapDimension('y'), index))) return false
  }
  return true
}
