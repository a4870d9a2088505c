// A chart draws a new option at the end of setOption, in the task that set it. The live chart's
// refresh builds its curves in a timer's task, and drawing them there as well (the paths, and the
// engine's rendering of them when that task ends) made one task of both, long enough late in a
// roast to hold up the ticks' frames and the roaster's input behind it. The chart's own frame
// loop, which a new option always wakes, draws it in the next frame instead, before that frame is
// shown, so the same frame still shows the new curves.

const leaveForNextFrame = () => {}

/**
 * Updates of `chart` drawn in its next frame. With `timedAs`, each such drawing is timed for
 * performance observers under this name (the entry is dropped at once).
 */
export function nextFrameDrawing(chart, timedAs = null) {
  const zr = chart.getZr()
  let awaitingDrawing = false

  function drawn({ elapsedTime }) {
    zr.off('rendered', drawn)
    awaitingDrawing = false
    performance.measure?.(timedAs, { start: performance.now() - elapsedTime })
    performance.clearMeasures?.(timedAs)
  }

  return {
    /** Runs `setOption` (which sets an option on the chart) and leaves its drawing to the next frame. */
    update(setOption) {
      // The renderer's own method is on its prototype: this one, while it stands, is what
      // setOption's closing call to draw at once finds.
      zr.flush = leaveForNextFrame
      try {
        setOption()
      } finally {
        delete zr.flush
      }
      if (timedAs && !awaitingDrawing) {
        awaitingDrawing = true
        zr.on('rendered', drawn)
      }
    },
    stop() {
      if (awaitingDrawing) zr.off('rendered', drawn)
      awaitingDrawing = false
    },
  }
}
