// A screen the page has left (a destination, a roast view) is garbage from then on, with its
// elements and canvases, but a page that then waits allocates too little for the script engine to
// collect it soon: the window would hold screen after screen and roast after roast. Once the page
// has settled after a change of screen (the old one's leaving transitions over, its last tasks
// run), the web process is asked to collect; changes in quick succession ask once.
import { collectGarbage } from '../native/webProcess.js'

export const SETTLE_MS = 1000

export function leftScreenCollection({ collect = collectGarbage, settleMs = SETTLE_MS } = {}) {
  let timer = null
  return {
    /** Says that a screen has just been left. */
    screenLeft() {
      clearTimeout(timer)
      timer = setTimeout(() => {
        timer = null
        collect()
      }, settleMs)
    },
    /** Drops a collection still waiting (the page's root goes). */
    stop() {
      clearTimeout(timer)
      timer = null
    },
  }
}
