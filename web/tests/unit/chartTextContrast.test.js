// Every text the roast chart draws on its canvas (axis figures and names, the lanes' names and
// figures, the markers' names, the end label of the bean temperature, event and analysis labels)
// reads at 4.5:1 or better on the surfaces the chart is drawn on, in both themes and with the
// built-in colours. The chart is drawn by the charting library itself (its SVG renderer, without a
// page) and the texts are read from what it drew, so a colour set anywhere in the option counts.
import { describe, expect, it } from 'vitest'
import * as echarts from 'echarts/core'
import { SVGRenderer } from 'echarts/renderers'
import { LineChart, ScatterChart } from 'echarts/charts'
import { AxisPointerComponent, GridComponent, MarkLineComponent, MarkPointComponent, TooltipComponent } from 'echarts/components'
import { buildRoastChartOptions } from '../../src/chart/buildRoastChartOptions.js'
import { CHART_COLOR_DEFAULTS } from '../../src/chart/useChartColors.js'
import { contrastRatio, over, parseColor } from '../../src/chart/readableText.js'
import { DARK_THEME, LIGHT_THEME, THEMES } from '../../src/modules/theme/themes.js'

echarts.use([SVGRenderer, LineChart, ScatterChart, GridComponent, AxisPointerComponent, TooltipComponent, MarkLineComponent, MarkPointComponent])

const palette = { ...CHART_COLOR_DEFAULTS }
const curve = {
  timex: [0, 60, 120, 180, 240, 300],
  bt: [200, 120, 140, 160, 180, 200],
  et: [220, 210, 215, 220, 225, 230],
  target: [200, 125, 142, 161, 182, 203],
  gas: [50, 60, 70, 80, 70, 60],
  fan: [30, 30, 40, 40, 50, 50],
  drum: [60, 60, 60, 60, 60, 60],
}
const markers = [
  { at: 0, label: 'Charge', color: palette.charge },
  { at: 120, label: 'Dry End', color: palette.dryEnd },
  { at: 240, label: 'First Crack', color: palette.firstCrack },
  { at: 300, label: 'Drop', color: palette.drop },
  { at: 200, label: 'Turning point' },
]
const extras = {
  dots: [
    { x: 120, y: 140, label: 'DE', color: palette.dryEnd },
    { x: 240, y: 180, label: 'FC', color: palette.firstCrack },
  ],
}

/** The texts the chart drew: each with its colour (its opacity applied) and its own background. */
function drawnTexts(option) {
  const chart = echarts.init(null, null, { renderer: 'svg', ssr: true, width: 1100, height: 620 })
  chart.setOption(option)
  const texts = []
  // Each drawn element has an opacity of its own; groups and the element a label belongs to pass
  // none on.
  const visit = (el) => {
    if (el.type === 'text' && !el.ignore && !el.invisible && el.style?.text) {
      const fill = parseColor(el.style.fill)
      const opacity = el.style.opacity ?? 1
      if (fill) texts.push({ text: String(el.style.text), fill: [...fill.slice(0, 3), fill[3] * opacity], background: el.style.backgroundColor ?? null })
    }
    el.childrenRef?.().forEach(visit)
    const label = el.getTextContent?.()
    if (label) visit(label)
  }
  chart.getZr().storage.getRoots().forEach(visit)
  chart.dispose()
  return texts
}

describe('the chart canvas texts read on the chart surfaces', () => {
  it.each([
    ['dark', DARK_THEME],
    ['light', LIGHT_THEME],
  ])('%s theme', (theme, name) => {
    const isDark = theme === 'dark'
    const { background, surface } = THEMES[name].colors
    const option = buildRoastChartOptions({ curve, xMax: 600, markers, extras, isDark, tempUnit: 'celsius', lanes: { gas: true, fan: true, drum: true }, laneNames: { gas: 'Gas', fan: 'Fan', drum: 'Drum' }, palette })
    const texts = drawnTexts(option)
    // The drawing holds the texts this check is about: lanes, markers and events.
    for (const word of ['Gas', 'Fan', 'Drum', 'Charge', 'Dry End', 'First Crack', 'Drop', 'DE']) expect(texts.map((t) => t.text)).toContain(word)
    const faint = []
    for (const { text, fill, background: own } of texts) {
      for (const page of [background, surface]) {
        const behind = own ? over(parseColor(own), parseColor(page)) : parseColor(page)
        const ratio = contrastRatio(over(fill, behind), behind)
        if (ratio < 4.5) faint.push(`"${text}" at ${ratio.toFixed(2)}:1 on ${page}`)
      }
    }
    expect([...new Set(faint)]).toEqual([])
  })
})
