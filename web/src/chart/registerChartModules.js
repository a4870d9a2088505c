// Only the renderer, charts and components the roast and cupping charts use are registered, so the
// charting library adds as little as possible to the application script. The label layout is named
// too: the library registers it by itself only in a file the bundler drops as having no effect, so
// the built page called no series' labelLayout and the event labels stayed where the library put
// them, over each other and the axis figures.
import { use } from 'echarts/core'
import { LabelLayout } from 'echarts/features'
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
    LabelLayout,
  ])
}
