import { beforeEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { useRoastChartOptions } from '../../src/chart/useRoastChartOptions.js'
import { setLocale } from '../../src/i18n/index.js'
import { useSettings } from '../../src/modules/settings/index.js'

const settings = useSettings()
const curve = (n) => ({
  timex: Array.from({ length: n }, (_, i) => i),
  bt: Array.from({ length: n }, (_, i) => 100 + i),
  et: Array.from({ length: n }, () => 200),
  target: [],
  gas: Array.from({ length: n }, () => 50),
  fan: [],
  drum: [],
})
const series = (option, id) => option.series.find((s) => s.id === id)
const valueAt = (option, id, i) => series(option, id).data[2 * i + 1]

beforeEach(async () => {
  for (const key of ['lanes.gas', 'lanes.fan', 'lanes.drum', 'units.temperature', 'colors.bt', 'ror.smoothCurves']) {
    await settings.set(key, '')
  }
  // The page's browser language may be en-US, whose default is Fahrenheit.
  await settings.set('units.temperature', 'celsius')
})

describe('useRoastChartOptions', () => {
  it('follows the curve source, the settings store and the theme', async () => {
    const source = ref({ curve: curve(10), chartXMax: 600 })
    const isDark = ref(true)
    const { option } = useRoastChartOptions(source, isDark, () => [{ at: 5, label: 'CHARGE' }])
    expect(series(option.value, 's-bt').data).toHaveLength(20)
    expect(option.value.xAxis[0].max).toBe(600)
    expect(series(option.value, 's-markers').markLine.data).toHaveLength(1)

    source.value = { curve: curve(20), chartXMax: 900 }
    expect(series(option.value, 's-bt').data).toHaveLength(40)

    await settings.set('lanes.gas', 'false')
    expect(series(option.value, 'lane-gas')).toBeUndefined()
    expect(option.value.grid).toHaveLength(3)

    await settings.set('units.temperature', 'fahrenheit')
    expect(option.value.yAxis[0].name).toBe('°F')

    await settings.set('colors.bt', '#010203')
    expect(series(option.value, 's-bt').lineStyle.color).toBe('#010203')

    isDark.value = false
    expect(option.value.tooltip.textStyle.color).toBe('#222')
  })

  it('is live unless told otherwise, which decides the smoothing of a finished roast', async () => {
    await settings.set('ror.smoothCurves', 'true')
    await settings.set('ror.optimalPostRoast', 'true')
    const spiky = { ...curve(30), bt: Array.from({ length: 30 }, (_, i) => (i === 15 ? 200 : 100)) }
    const live = useRoastChartOptions({ curve: spiky, chartXMax: 60 }, ref(true)).option.value
    const finished = useRoastChartOptions({ curve: spiky, chartXMax: 60 }, ref(true), [], false).option.value
    // The trailing average cannot move a point before the spike; the centred window can.
    expect(valueAt(live, 's-bt', 14)).toBe(100)
    expect(valueAt(finished, 's-bt', 14)).toBeGreaterThan(100)
  })

  it('names the machine lanes in the page language, and follows a change of language', async () => {
    const { option } = useRoastChartOptions({ curve: curve(10), chartXMax: 600 }, ref(true))
    const laneNames = () => option.value.yAxis.slice(2).map((axis) => axis.name)
    try {
      await setLocale('de-DE')
      expect(laneNames()).toEqual(['Gas', 'Lüfter', 'Trommel'])
      await setLocale('ja-JP')
      expect(laneNames()).toEqual(['ガス', 'ファン', 'ドラム'])
    } finally {
      await setLocale('en-GB')
    }
    expect(laneNames()).toEqual(['Gas', 'Fan', 'Drum'])
  })
})
