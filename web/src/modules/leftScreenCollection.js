// A screen the page has left (a destination, a roast view) is garbage from then on, with its
// elements and canvases, but a page that then waits allocates too little for the script engine to
// collect it soon: the window would hold screen after screen and roast after roast. Once the page
// has settled after a change of screen (the old one's leaving transitions over, its last tasks
// run), the web process is asked to collect; changes in quick succession ask once. A roast view
// gone also leaves the engine's caches and compiled code grown by its roast, which only its
// release frees: then the release is asked for instead, once, whatever changed meanwhile.
import { collectGarbage, releaseMemory } from '../native/webProcess.js'

export const SETTLE_MS = 1000

export function leftScreenCollection({ collect = collectGarbage, release = releaseMemory, settleMs = SETTLE_MS } = {}) {
  let timer = null
  let roastViewGone = false
  return {
    /** Says that a screen has just been left; `roastView` when it was a roast view's. */
    screenLeft({ roastView = false } = {}) {
      clearTimeout(timer)
      roastViewGone ||= roastView
      timer = setTimeout(() => {
        timer = null
        const releasing = roastViewGone
        roastViewGone = false
        if (releasing) release()
        else collect()
      }, settleMs)
    },
    /** Drops a collection still waiting (the page's root goes). */
    stop() {
      clearTimeout(timer)
      timer = null
      roastViewGone = false
    },
  }
}
