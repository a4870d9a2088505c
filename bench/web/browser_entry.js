// Chromium figures: the same workload, plus the chart library drawing the option on a canvas the
// size of the live view, as the live chart does on every refresh.
import { init } from 'echarts/core'
import { registerChartModules } from '../../web/src/chart/registerChartModules.js'
import { buildLiveOption, makeCurve, referencePairs, report, rorOnly, timeMs } from './roastChartWorkload.js'

window.runRoastChartBench = () => {
  registerChartModules()
  const curve = makeCurve()
  const host = document.createElement('div')
  host.style.cssText = 'width:1280px;height:720px'
  document.body.appendChild(host)
  const chart = init(host, null, { renderer: 'canvas' })
  const result = {
    reference: timeMs(() => referencePairs(curve)),
    ror: timeMs(() => rorOnly(curve)),
    option: timeMs(() => buildLiveOption(curve)),
    // One live refresh: a new option from the curve, handed to the chart and drawn at once.
    update: timeMs(
      () => {
        chart.setOption(buildLiveOption(curve))
        chart.getZr().flush()
      },
      { runs: 40, warmup: 10 },
    ),
  }
  chart.dispose()
  return report(`chromium ${navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? ''}`, result)
}
