// The live chart's three chart instances, their canvases and the canvases showing their pictures
// (see presentedLayers.js), made once per page and lent to each roast view in turn. A roast view
// that made its own left them all behind when it went: the canvases' pixels (some tens of MB at a
// roaster's window size) are freed only when the script engine collects what held them, which in
// the desktop window came rarely enough that its web process grew with every roast of the day. The
// stage is the same elements in the same order as a view would make; the view that borrows it
// places it in its own box and hands it back when it goes.
import { init } from 'echarts/core'
import { nextFrameDrawing } from './nextFrameDrawing.js'
import { canPresentLayers, presentLayers } from './presentedLayers.js'
import { POINTER_ZLEVEL } from './liveChartLayers.js'
import { pageLoan } from './pageLoan.js'

function element(tag, className, testId) {
  const made = document.createElement(tag)
  if (className) made.className = className
  if (testId) made.dataset.testid = testId
  return made
}

/** The elements of a stage and, once it has been placed (`start`), its charts. */
function makeStage() {
  const presented = canPresentLayers()
  const root = element('div', 'live-roast-chart__stage')
  const shown = (testId) => (presented ? element('canvas', 'live-roast-chart__shown', testId) : null)
  const frameShown = shown('live-chart-frame-shown')
  const frameHost = element('div', 'live-roast-chart__layer live-roast-chart__layer--frame')
  const curveShown = shown('live-chart-curves-shown')
  const curveHost = element('div', 'live-roast-chart__layer', 'live-chart-curves')
  const eventShown = shown('live-chart-events-shown')
  const eventHost = element('div', 'live-roast-chart__layer live-roast-chart__layer--events')
  const pointerShown = shown('live-chart-pointer-shown')
  root.append(...[frameShown, frameHost, curveShown, curveHost, eventShown, eventHost, pointerShown].filter(Boolean))

  const stage = {
    root,
    curveHost,
    presented,
    frameChart: null,
    chart: null,
    eventChart: null,
    presenters: [],
    curveDrawing: null,
    // The charts are made once the stage is in the page: a chart takes its size from its box.
    start() {
      if (stage.chart) {
        for (const layer of [stage.frameChart, stage.chart, stage.eventChart]) layer.resize()
        return
      }
      stage.frameChart = init(frameHost, null, { renderer: 'canvas' })
      stage.chart = init(curveHost, null, { renderer: 'canvas' })
      stage.eventChart = init(eventHost, null, { renderer: 'canvas' })
      // Each chart's own frame loop asks for frames until it has seen this many with nothing to
      // draw (ten unless told), which kept the page drawing frames for no picture after every
      // refresh. Nothing here animates, and hovering and the pointer wake the loop again: one is enough.
      for (const layer of [stage.frameChart, stage.chart, stage.eventChart]) layer.getZr().setSleepAfterStill(1)
      if (presented) {
        stage.presenters = [
          presentLayers(stage.frameChart, frameShown),
          presentLayers(stage.chart, curveShown, (zlevel) => zlevel < POINTER_ZLEVEL),
          presentLayers(stage.eventChart, eventShown),
          presentLayers(stage.chart, pointerShown, (zlevel) => zlevel >= POINTER_ZLEVEL),
        ]
      }
      stage.curveDrawing = nextFrameDrawing(stage.chart, 'live-chart-paint')
    },
    dispose() {
      for (const presenter of stage.presenters) presenter.stop()
      stage.curveDrawing?.stop()
      for (const layer of [stage.chart, stage.frameChart, stage.eventChart]) layer?.dispose()
      root.remove()
    },
  }
  return stage
}

const loan = pageLoan(makeStage, (stage) => {
  stage.curveDrawing?.stop()
  // The charts keep nothing of the roast that went (its curves, a tooltip or pointer left showing):
  // the next roast's view draws on empty charts, as on new ones.
  for (const layer of [stage.frameChart, stage.chart, stage.eventChart]) layer?.clear()
  stage.root.remove()
})

/**
 * A stage for a live chart about to be mounted: the page's own while no other view has it, else one
 * of the view's own (two roast views at once, for a moment). `returnStage(stage)` when the view goes.
 */
export const borrowStage = loan.borrow

/** Takes the stage out of the page; the page's own stays for the next roast, any other is disposed. */
export const returnStage = loan.giveBack
