// The live chart's curves redrawn with new points and nothing else. A refresh through the chart's
// own update rebuilds its whole model for that: every series is merged, processed, laid out and
// drawn again, every plot and axis is built again and the tooltip is set up afresh, while the
// picture changes only in the lines' points and the bean temperature's end label. That update was
// most of what the live view cost the page beyond showing the tick's figures.
//
// Here the lines the chart has drawn are handed their new points, laid out as the chart lays them
// out (its own plot's mapping of each point, held in single precision; a stepped line's corners and
// an area's base added the same way), and the end label takes its new text and place as the chart
// would give them. The chart's model keeps the data of its last update: whoever reads it (the
// pointer, the tooltip) must first have the chart take the newest update itself. A refresh the
// chart would draw otherwise (points it would thin itself, a line kind this does not lay out) is
// refused, and left to the chart's update.
import { lttbFrameSize } from './curveThinning.js'
import { PointBuffers } from './pointBuffers.js'

const STATES = ['emphasis', 'blur', 'select']

const illegal = (x, y) => isNaN(x) || isNaN(y)

/** Whether the series draws an end label in any state. */
function showsEndLabel(seriesModel) {
  return seriesModel.get(['endLabel', 'show']) || STATES.some((state) => seriesModel.get([state, 'endLabel', 'show']))
}

/** Where an area's base lies on its value axis (the chart's "auto" origin and its named ones). */
function valueStart(valueAxis, origin) {
  const [low, high] = valueAxis.scale.getExtent()
  if (origin === 'start') return low
  if (origin === 'end') return high
  if (typeof origin === 'number' && !isNaN(origin)) return origin
  if (low > 0) return low
  if (high < 0) return high
  return 0
}

/**
 * A stepped line's points, turning at the next point's time ("end"), as the chart adds the corners;
 * written into `room`'s storage under `key`.
 */
function stepAtEnd(points, room, key) {
  const count = points.length / 2
  const stepped = room.take(key, count > 0 ? (count - 1) * 4 + 2 : 0)
  let at = 0
  let i = 0
  for (; i < points.length - 2; i += 2) {
    stepped[at++] = points[i]
    stepped[at++] = points[i + 1]
    stepped[at++] = points[i + 2]
    stepped[at++] = points[i + 1]
  }
  if (i < points.length) {
    stepped[at++] = points[i]
    stepped[at++] = points[i + 1]
  }
  return stepped
}

/**
 * The index range around `x` of the laid-out points (the first pair that straddles it, or the last
 * drawable point before it), as the chart finds where its end label goes.
 */
function indexRangeAt(points, x) {
  const count = points.length / 2
  let a
  let b
  let previous = 0
  let next = -1
  for (let i = 0; i < count; i++) {
    b = points[i * 2]
    if (illegal(b, points[i * 2 + 1])) continue
    if (i === 0) {
      a = b
      continue
    }
    if ((a <= x && b >= x) || (a >= x && b <= x)) {
      next = i
      break
    }
    previous = i
    a = b
  }
  return [previous, next]
}

/** The plan for one series of `update`, or null when the chart must draw it itself. */
function planSeries(chart, model, part) {
  const { id, data, endLabel, ...rest } = part
  if (Object.keys(rest).length > 0 || !ArrayBuffer.isView(data)) return null
  if (endLabel !== undefined && (Object.keys(endLabel).some((key) => key !== 'formatter') || typeof endLabel.formatter !== 'function')) return null
  const seriesModel = model.queryComponents({ mainType: 'series', id })[0]
  if (!seriesModel || seriesModel.subType !== 'line') return null
  const coordSys = seriesModel.coordinateSystem
  if (coordSys?.type !== 'cartesian2d') return null
  const baseAxis = coordSys.getBaseAxis()
  if (baseAxis.dim !== 'x' || baseAxis.inverse) return null
  if (seriesModel.get('stack') || seriesModel.get('smooth') || seriesModel.get('connectNulls') || seriesModel.get('showSymbol')) return null
  const step = seriesModel.get('step')
  if (step && step !== 'end') return null
  const shown = seriesModel.getData()
  if (shown.getDimensionIndex(shown.mapDimension('x')) !== 0 || shown.getDimensionIndex(shown.mapDimension('y')) !== 1) return null
  const view = chart.getViewOfSeriesModel(seriesModel)
  const polyline = view?._polyline
  const clipPath = view?._lineGroup?.getClipPath?.()
  if (!polyline || !clipPath) return null
  const area = !seriesModel.getModel('areaStyle').isEmpty()
  if (area !== Boolean(view._polygon)) return null
  const labelled = showsEndLabel(seriesModel)
  if (labelled !== Boolean(view._endLabel) || labelled !== (endLabel !== undefined)) return null
  // A curve the chart would thin itself is drawn by the chart.
  const count = data.length >> 1
  if (seriesModel.get('sampling')) {
    const extent = baseAxis.getExtent()
    if (lttbFrameSize(count, Math.abs(extent[1] - extent[0]) * (chart.getDevicePixelRatio() || 1)) !== 0) return null
  }
  return { seriesModel, coordSys, view, data, count, step, area, endLabel }
}

/**
 * The points of `data` (flat: time, value, ...) on the chart's plot, as the chart lays them out; with
 * a `base` value, the points at that value under each time (an area's base). Written into `room`'s
 * storage under `key`. A point of finite values goes through the plot's own transform as the chart
 * applies it (the same products and sums in the same order), without a call and an array per point;
 * any other point, and a plot without a transform, through the plot's own mapping.
 */
function layOut(coordSys, data, count, room, key, base = null) {
  const points = room.take(key, count * 2)
  const m = coordSys._transform
  const point = []
  const out = []
  for (let i = 0; i < count; i++) {
    const x = data[2 * i]
    const y = base ?? data[2 * i + 1]
    if (m && isFinite(x) && isFinite(y)) {
      points[2 * i] = m[0] * x + m[2] * y + m[4]
      points[2 * i + 1] = m[1] * x + m[3] * y + m[5]
      continue
    }
    point[0] = x
    point[1] = y
    const at = coordSys.dataToPoint(point, null, out)
    points[2 * i] = at[0]
    points[2 * i + 1] = at[1]
  }
  return points
}

/** The base of an area under the points of `data`, as the chart lays it out. */
function layOutBase(seriesModel, coordSys, data, count, room, key) {
  const base = valueStart(coordSys.getOtherAxis(coordSys.getBaseAxis()), seriesModel.getModel('areaStyle').get('origin'))
  return layOut(coordSys, data, count, room, key, base)
}

// The drawn path of a line keeps its commands in one typed array, which the renderer replaces by a
// plain array as soon as a longer path outgrows it, and copies back into a new typed array once the
// path is built: a curve that grows by a few points at every refresh made both, each time. A path
// of `count` points takes at most three numbers a point (a move or a line and its two figures), an
// area twice that and its closing; its array is given that room beforehand, with some to spare, and
// what it holds now stays as it is until the renderer builds the path again.
function keepPathRoom(element, floats) {
  const path = element?.path
  if (!(path?.data instanceof Float32Array) || path.data.length >= floats) return
  const grown = new Float32Array(Math.max(floats, Math.ceil(path.data.length * 1.5)))
  grown.set(path.data)
  path.data = grown
}

// The laid-out points of each line, kept per view and written over at every refresh: the lines
// hold them until they are handed the next ones.
const ROOMS = new WeakMap()
function roomOf(view) {
  let room = ROOMS.get(view)
  if (!room) {
    // Single precision, as the chart holds its laid-out points.
    room = new PointBuffers(Float32Array)
    ROOMS.set(view, room)
  }
  return room
}

/** The end label's new text in every state, and its place at the line's end or the plot's edge. */
function placeEndLabel({ seriesModel, view, endLabel }, laidOut) {
  const label = view._endLabel
  const text = endLabel.formatter()
  for (const state of STATES) (label.ensureState(state).style ??= {}).text = text
  const states = label.currentStates.slice()
  label.clearStates(true)
  label.setStyle({ text })
  label.useStates(states, true)

  const clip = view._lineGroup.getClipPath().shape
  const edge = clip.x + clip.width
  const distance = seriesModel.getModel('endLabel').get('distance') || 0
  const [from, to] = indexRangeAt(laidOut, edge)
  let at
  if (to - from >= 1) at = to - from > 1 ? [laidOut[from * 2], laidOut[from * 2 + 1]] : view._polyline.getPointOn(edge, 'x')
  else at = [laidOut[from * 2], laidOut[from * 2 + 1]]
  if (at) label.attr({ x: at[0] + distance, y: at[1] })
}

/**
 * Drops the marks the chart puts on the points under the pointer, as its own update does: a shown
 * tooltip's points stay marked only until the chart's next update.
 */
function dropPointMarks(chart, model) {
  model.eachSeries((seriesModel) => {
    const view = chart.getViewOfSeriesModel(seriesModel)
    const data = view?._data
    if (!data?.eachItemGraphicEl || !view.group) return
    data.eachItemGraphicEl((el, index) => {
      if (!el?.__temp) return
      view.group.remove(el)
      data.setItemGraphicEl(index, null)
    })
  })
}

/**
 * Draws `update` (the live chart's data update: the curve series' ids, flat points and the end
 * label's formatter, called without arguments) on `chart` by handing its lines their new points,
 * and returns true; or returns false and changes nothing when the chart must take the update
 * itself. The chart draws the new points with its next frame.
 */
export function redrawCurves(chart, update) {
  const model = chart?.getModel?.()
  if (!model || !Array.isArray(update?.series)) return false
  const plans = []
  for (const part of update.series) {
    const plan = planSeries(chart, model, part)
    if (!plan) return false
    plans.push(plan)
  }
  for (const plan of plans) {
    const { seriesModel, coordSys, view, data, count } = plan
    const room = roomOf(view)
    const laidOut = layOut(coordSys, data, count, room, 'points')
    let points = laidOut
    // A line without an area has `false` for its base, as the chart keeps it.
    let base = plan.area ? layOutBase(seriesModel, coordSys, data, count, room, 'base') : false
    if (plan.step) {
      if (base) base = stepAtEnd(base, room, 'steppedBase')
      points = stepAtEnd(points, room, 'stepped')
    }
    view._polyline.setShape({ points })
    keepPathRoom(view._polyline, points.length * 1.5 + 16)
    if (plan.area) {
      view._polygon.setShape({ points, stackedOnPoints: base })
      keepPathRoom(view._polygon, points.length * 3 + 16)
    }
    // What the chart compares its next points with, to leave unchanged lines as they are.
    view._points = points
    view._stackedOnPoints = base
    if (plan.endLabel) placeEndLabel(plan, laidOut)
  }
  dropPointMarks(chart, model)
  return true
}
