// A chart draws a new option at the end of setOption, in the task that set it. The live chart's
// refresh builds its curves in a timer's task, and drawing them there as well (the paths, and the
// engine's rendering of them when that task ends) made one task of both, long enough late in a
// roast to hold up the ticks' frames and the roaster's input behind it. The drawing is left to the
// next frame of the live events instead (see frameQueue.js), where it joins the ticks that frame
// applies, so the same frame still shows the new curves.
//
// The chart's own frame loop is not woken for it: it would draw the update in a frame of its own
// and then ask for more frames only to find nothing to draw, three frames the page drew for each
// refresh beside the ticks' own.
import { liveFrameQueue } from '../modules/live/frameQueue.js'

const leaveForNextFrame = () => {}

/**
 * Updates of `chart` drawn in the next frame of `queue` (the page's live frame queue unless told).
 * With `timedAs`, each such drawing is timed for performance observers under this name (the entry
 * is dropped at once).
 */
export function nextFrameDrawing(chart, timedAs = null, queue = liveFrameQueue) {
  const zr = chart.getZr()
  // The drawing waiting for its frame, if any: the stop drops it, and the next update asks again.
  let awaiting = null

  // Runs `change` with the renderer's loop left asleep: its own methods are on their prototypes,
  // and this one, while it stands, is what every mark of something changed finds.
  function withLoopAsleep(change) {
    const { animation } = zr
    animation.start = leaveForNextFrame
    try {
      change()
    } finally {
      delete animation.start
    }
  }

  function draw(drawing) {
    if (awaiting !== drawing) return
    awaiting = null
    // A window that draws no frames (hidden, minimised) has its live events applied without them:
    // the drawing is left to the chart's loop, which draws with the first frame that comes.
    if (globalThis.document?.hidden) {
      zr.wakeUp()
      return
    }
    const start = performance.now()
    // Drawing a changed text rebuilds its pieces, which marks them changed again while they are
    // drawn: that alone woke the loop for frames with nothing left to draw.
    withLoopAsleep(() => zr.flush())
    // What is left to draw after the drawing, or set moving by the update (nothing the live chart
    // sets does either), is drawn by the loop.
    if (zr._needsRefresh || zr._needsRefreshHover || !zr.animation.isFinished()) zr.wakeUp()
    if (timedAs) {
      performance.measure?.(timedAs, { start })
      performance.clearMeasures?.(timedAs)
    }
  }

  return {
    /** Runs `setOption` (which sets an option on the chart) and leaves its drawing to the next frame. */
    update(setOption) {
      // Nor does setOption's closing call to draw at once, while this one stands.
      zr.flush = leaveForNextFrame
      try {
        withLoopAsleep(setOption)
      } finally {
        delete zr.flush
      }
      if (awaiting === null) {
        // A function of its own for each drawing asked for: one dropped by a stop stays dropped.
        const drawing = () => draw(drawing)
        awaiting = drawing
        queue.enqueue(drawing)
      }
    },
    /** Drops the drawing still waiting for its frame; the next update asks for one again. */
    stop() {
      awaiting = null
    },
  }
}
