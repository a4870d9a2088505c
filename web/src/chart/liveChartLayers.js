// The live chart is drawn as two charts, one over the other. Below: the frame (plots, axes, their
// labels, names and grid lines), which changes only with a whole new option. Above: the curves and
// markers on the same plots, with the axes there but drawing nothing. A curve refresh then updates
// only the upper chart, where the charting library has no axis labels to lay out and draw: with
// the axes in the same chart it built every axis afresh on every refresh. Everything of the axes is
// drawn under every series in a single chart too, so the two layers make the same picture.
import { pinnedGridOption } from './pinnedGrids.js'

// An axis of the curve layer: the same scale and pointer, with nothing of its own drawn. A hidden
// axis still places the curves and draws the pointer and its label on hover, but the library
// then builds none of its line, labels and name on a refresh: a shown axis with every part
// switched off was still laid out, label by label, every time.
function bareAxis(axis) {
  return { ...axis, show: false }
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
 * The upper layer of a whole option: its series, tooltip and pointer over plots placed at `rects`
 * (the pixel rectangles the lower layer laid its grids out at), whose axes draw nothing.
 */
export function curveLayerOption(whole, rects) {
  return {
    ...whole,
    grid: pinnedGridOption(rects).grid.map((grid) => ({ ...grid, show: false })),
    xAxis: whole.xAxis.map(bareAxis),
    yAxis: whole.yAxis.map(bareAxis),
  }
}
