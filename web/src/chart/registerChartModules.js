// Only the renderer, charts and components the roast and cupping charts use are registered, so the
// charting library adds as little as possible to the application script.
import { use } from 'echarts/core'
import { CanvasRenderer } from 'echarts/renderers'
import { LineChart, RadarChart, ScatterChart } from 'echarts/charts'
import {
  AxisPointerComponent,
  GraphicComponent,
  GridComponent,
  LegendComponent,
  LegendScrollComponent,
  MarkLineComponent,
  TooltipComponent,
} from 'echarts/components'

let registered = false

export function registerChartModules() {
  if (registered) return
  registered = true
  use([
    CanvasRenderer,
    LineChart,
    ScatterChart,
    RadarChart,
    GridComponent,
    AxisPointerComponent,
    TooltipComponent,
    MarkLineComponent,
    LegendComponent,
    LegendScrollComponent,
    GraphicComponent,
  ])
}
