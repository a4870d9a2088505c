// The live chart is drawn as three charts, one over the other. Below: the frame (plots, axes, their
// labels, names and grid lines), which changes only with a whole new option. In the middle: the
// curves on the same plots, with the axes there but drawing nothing, and the pointer and tooltip.
// On top: the events (the markers' lines, the event dots and their names), which change only with
// a whole new option too. A curve refresh then updates only the middle chart, where the charting
// library has no axis labels to lay out and draw and no event names to lay out and draw: with them
// in the same chart it built every axis afresh on every refresh, and every event with its name and
// line. Everything of the axes is drawn under every series in a single chart too, and the events
// over every curve, so the layers make the same picture.
import { EVENT_SERIES_ID } from './buildRoastChartOptions.js'
import { pinnedGridOption } from './pinnedGrids.js'

/**
 * The level the curve layer draws its pointer on: a canvas of its own over the curves', shown over
 * the events as a single chart draws it over every series.
 */
export const POINTER_ZLEVEL = 1

// An axis of an upper layer: the same scale and pointer, with nothing of its own drawn. A hidden
// axis still places the series and draws the pointer and its label on hover, but the library
// then builds none of its line, labels and name on a refresh: a shown axis with every part
// switched off was still laid out, label by label, every time.
function bareAxis(axis) {
  return { ...axis, show: false }
}

// The plots of an upper layer, placed at `rects` and drawing nothing of their own.
const pinnedGrids = (rects) => pinnedGridOption(rects).grid.map((grid) => ({ ...grid, show: false }))

// What the events leave in the curve layer: their points alone, which draw nothing. The pointer
// snaps to the nearest point of every series on its axis, and the tooltip lists them, so the events'
// points stay where a single chart has them.
function eventPoints(series) {
  return {
    id: series.id,
    type: series.type,
    xAxisIndex: series.xAxisIndex,
    yAxisIndex: series.yAxisIndex,
    silent: true,
    symbol: 'none',
    z: series.z,
    data: series.data.map((item) => ({ value: item.value })),
  }
}

/** The lower layer of a whole option: its plots and axes, without series or pointer. */
export function frameLayerOption(whole) {
  const { series: _series, tooltip: _tooltip, axisPointer: _axisPointer, ...frame } = whole
  return {
    ...frame,
    xAxis: whole.xAxis.map((axis) => ({ ...axis, axisPointer: { ...axis.axisPointer, show: false } })),
    series: [],
  }
}

/**
 * The middle layer of a whole option: its curves, tooltip and pointer over plots placed at `rects`
 * (the pixel rectangles the lower layer laid its grids out at), whose axes draw nothing.
 */
export function curveLayerOption(whole, rects) {
  return {
    ...whole,
    grid: pinnedGrids(rects),
    xAxis: whole.xAxis.map(bareAxis),
    yAxis: whole.yAxis.map(bareAxis),
    series: whole.series.map((series) => (series.id === EVENT_SERIES_ID ? eventPoints(series) : series)),
    axisPointer: { ...whole.axisPointer, zlevel: POINTER_ZLEVEL },
  }
}

/** The upper layer of a whole option: its events over plots placed at `rects`, without pointer. */
export function eventLayerOption(whole, rects) {
  const { tooltip: _tooltip, axisPointer: _axisPointer, ...events } = whole
  const withoutPointer = (axis) => ({ ...bareAxis(axis), axisPointer: { ...axis.axisPointer, show: false } })
  return {
    ...events,
    grid: pinnedGrids(rects),
    xAxis: whole.xAxis.map(withoutPointer),
    yAxis: whole.yAxis.map(withoutPointer),
    series: whole.series.filter((series) => series.id === EVENT_SERIES_ID),
  }
}
