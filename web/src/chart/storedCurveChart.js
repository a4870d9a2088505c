// The chart instance that draws a stored curve (a roast's detail, a coffee profile's curve), made
// once per page and lent to each detail in turn. A new chart made its canvases and set up their
// pixels on its first drawing each time a detail opened, a good part of the wait for its curve;
// the lent one keeps them and only draws the next curve. A detail places the chart's box in its
// own and hands it back when it goes; a second one shown at the same time gets a chart of its own.
import { init } from 'echarts/core'
import { pageLoan } from './pageLoan.js'

function makeLent() {
  const root = document.createElement('div')
  root.style.width = '100%'
  root.style.height = '100%'
  const lent = {
    root,
    chart: null,
    // A chart takes its size from its box, so it is made (or fitted to its new box) once placed.
    // A page zoomed since it was made draws sharp only on a chart made at the new pixel ratio.
    start() {
      if (lent.chart && lent.chart.getDevicePixelRatio() !== (globalThis.devicePixelRatio || 1)) {
        lent.chart.dispose()
        lent.chart = null
      }
      if (lent.chart) lent.chart.resize()
      else lent.chart = init(root, null, { renderer: 'canvas' })
      return lent.chart
    },
    dispose() {
      lent.chart?.dispose()
      lent.chart = null
      root.remove()
    },
  }
  return lent
}

const loan = pageLoan(makeLent, (lent) => {
  // The page's own keeps nothing of the curve that went.
  lent.chart?.clear()
  lent.root.remove()
})

/** A chart for a detail about to show a curve: the page's own while no other detail has it. */
export const borrowCurveChart = loan.borrow

/** Takes the chart out of the page: the page's own is emptied for the next detail, any other is disposed. */
export const returnCurveChart = loan.giveBack
