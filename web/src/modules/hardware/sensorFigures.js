// The extra sensors of the newest channel batch as the roast view's readouts show them: which
// sensors are shown, kept while the same ones come, and each one's figure. Both are set here from
// each batch, and only when they change: derived by the readouts, they had the readouts asked
// again at every batch, twenty a second, while the sensors shown change only when one comes or
// goes, and a machine without extra sensors (or with figures that hold) changes nothing.
import { shallowReadonly, shallowRef } from 'vue'
import { sensorReadouts } from '../live/roastViewData.js'

const metrics = shallowRef([])
const figures = shallowRef(new Map())

const figureOf = (readout) => `${readout.value}${readout.unit}`
const sameMetrics = (readouts, shown) => readouts.length === shown.length && readouts.every((readout, i) => readout.metric === shown[i])
const sameFigures = (readouts, shown) => readouts.length === shown.size && readouts.every((readout) => shown.get(readout.metric) === figureOf(readout))

/** Takes the sensors of a channel batch (anything but a list reads as no channels). */
export function showSensorFigures(channels) {
  const readouts = sensorReadouts(channels)
  if (!sameMetrics(readouts, metrics.value)) metrics.value = readouts.map((readout) => readout.metric)
  if (!sameFigures(readouts, figures.value)) figures.value = new Map(readouts.map((readout) => [readout.metric, figureOf(readout)]))
}

/** The metrics shown, in the batch's order, and metric → figure text (both read only). */
export function sensorFigureState() {
  return { sensorMetrics: shallowReadonly(metrics), sensorFigures: shallowReadonly(figures) }
}
