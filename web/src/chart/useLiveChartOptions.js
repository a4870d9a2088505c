// The live chart's two kinds of update. Everything but the curve (markers, theme, unit, lanes,
// colours, smoothing, axis length) changes rarely and takes a whole option; a new curve, several
// times a minute for hours, only replaces the curve series' data. A whole option of four
// 7,200-point series costs the chart a full rebuild each time; the data alone does not.
import { computed, toValue } from 'vue'
import { t } from '../i18n/index.js'
import { useUnits } from '../modules/units/index.js'
import { buildRoastChartOptions, roastChartDataUpdate } from './buildRoastChartOptions.js'
import { CurveThinner } from './curveThinning.js'
import { LiveRateOfRise } from './liveRateOfRise.js'
import { LiveSmoothing } from './liveSmoothing.js'
import { PointBuffers } from './pointBuffers.js'
import { useChartColors } from './useChartColors.js'
import { useChartLanes } from './useChartLanes.js'
import { useRorSettings } from './useRorSettings.js'

/** isDark: reactive flag; markers: reactive list; xMax: reactive number. */
export function useLiveChartOptions({ isDark, markers, xMax }) {
  const { tempUnit } = useUnits()
  const lanes = useChartLanes()
  const colors = useChartColors()
  const ror = useRorSettings()

  // Everything a whole option depends on besides the curve.
  const frame = computed(() => ({
    xMax: toValue(xMax),
    markers: toValue(markers) ?? [],
    isDark: !!toValue(isDark),
    tempUnit: tempUnit.value,
    lanes: { gas: lanes.gas.value, fan: lanes.fan.value, drum: lanes.drum.value },
    laneNames: { gas: t('roast.metrics.gas'), fan: t('roast.metrics.fan'), drum: t('roast.metrics.drum') },
    palette: Object.fromEntries(['bt', 'et', 'ror', 'target', 'gas', 'fan', 'drum'].map((key) => [key, colors[key].value])),
    smoothing: {
      deltaSpanSeconds: ror.deltaSpanSeconds.value,
      smoothWindow: ror.smoothWindow.value,
      optimalPostRoast: ror.optimalPostRoast.value,
      smoothCurves: ror.smoothCurves.value,
      live: true,
    },
  }))

  // The refreshes write their points over those of the last one, and thin the long curves as the
  // chart would, keeping what the new points leave unchanged.
  const buffers = new PointBuffers()
  const thinner = new CurveThinner((key, length) => buffers.take(`${key}:thinned`, length))
  // The rate of rise is computed again only from where the curve changed.
  const liveRor = new LiveRateOfRise()
  const rateOfRise = (timex, bt, settings) => liveRor.compute(timex, bt, settings)
  // So is the smoothing of the temperature curves.
  const smoothers = { bt: new LiveSmoothing(), et: new LiveSmoothing() }
  const smoothCurve = (id, values, live, optimalPostRoast) => smoothers[id].smooth(values, live, optimalPostRoast)

  return {
    frame,
    wholeOption: (curve) => buildRoastChartOptions({ ...frame.value, curve }),
    /** `axisSize`: the time axis' length in device pixels (sampledAxisSize), or null: not thinned. */
    dataUpdate: (curve, axisSize = null) =>
      roastChartDataUpdate({
        ...frame.value,
        curve,
        buffers,
        rateOfRise,
        smoothCurve,
        thin: axisSize === null ? undefined : (id, points) => thinner.thin(id, points, axisSize),
      }),
  }
}
