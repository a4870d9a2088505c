// The chart option of one roast chart, recomputed whenever its curve, the theme or any chart
// setting changes (for the live chart: every refresh of its curve).
import { computed, toValue } from 'vue'
import { t } from '../i18n/index.js'
import { useUnits } from '../modules/units/index.js'
import { buildRoastChartOptions } from './buildRoastChartOptions.js'
import { useChartColors } from './useChartColors.js'
import { useChartLanes } from './useChartLanes.js'
import { useRorSettings } from './useRorSettings.js'

/**
 * source: an object, or a reactive value of one, with `curve` and `chartXMax`.
 * isDark: reactive flag. markers/extras: a function, a reactive value or a plain value.
 * live: boolean or reactive boolean (true when not given).
 */
export function useRoastChartOptions(source, isDark, markers, live = true, extras) {
  const { tempUnit } = useUnits()
  const lanes = useChartLanes()
  const colors = useChartColors()
  const ror = useRorSettings()

  const option = computed(() => {
    const current = toValue(source) ?? {}
    return buildRoastChartOptions({
      curve: current.curve ?? {},
      xMax: current.chartXMax ?? 0,
      markers: toValue(markers) ?? [],
      extras: toValue(extras) ?? {},
      isDark: !!toValue(isDark),
      tempUnit: tempUnit.value,
      lanes: { gas: lanes.gas.value, fan: lanes.fan.value, drum: lanes.drum.value },
      laneNames: { gas: t('roast.metrics.gas'), fan: t('roast.metrics.fan'), drum: t('roast.metrics.drum') },
      palette: {
        bt: colors.bt.value,
        et: colors.et.value,
        ror: colors.ror.value,
        target: colors.target.value,
        gas: colors.gas.value,
        fan: colors.fan.value,
        drum: colors.drum.value,
      },
      smoothing: {
        deltaSpanSeconds: ror.deltaSpanSeconds.value,
        smoothWindow: ror.smoothWindow.value,
        optimalPostRoast: ror.optimalPostRoast.value,
        smoothCurves: ror.smoothCurves.value,
        live: toValue(live) ?? true,
      },
    })
  })
  return { option }
}
