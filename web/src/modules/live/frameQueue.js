// Live events come faster than the screen draws (20 ticks a second and more). Each one queued here
// is applied in the next animation frame, all of a frame's together and in the order they came, so
// the screens refresh at most once per frame however many ticks arrived. A window that draws no
// frames (minimised, hidden) still gets its events within `fallbackMs`: the buffer and the stage
// detectors must never wait for the screen.

const FALLBACK_MS = 250

/**
 * Returns { enqueue(work), flush() }. `work` is a function; flush() applies everything queued now
 * (an event that must not overtake the ticks before it calls it first).
 */
export function createFrameQueue({
  requestFrame = globalThis.requestAnimationFrame?.bind(globalThis),
  cancelFrame = globalThis.cancelAnimationFrame?.bind(globalThis),
  fallbackMs = FALLBACK_MS,
} = {}) {
  let queue = []
  let frame = null
  let timer = null

  function flush() {
    if (frame !== null) cancelFrame?.(frame)
    if (timer !== null) clearTimeout(timer)
    frame = null
    timer = null
    const work = queue
    queue = []
    for (const apply of work) {
      // One failing event must not take the later ones with it.
      try {
        apply()
      } catch (error) {
        console.error('[live] applying a live event failed', error)
      }
    }
  }

  function enqueue(work) {
    queue.push(work)
    if (timer !== null) return
    timer = setTimeout(flush, fallbackMs)
    if (requestFrame) frame = requestFrame(flush)
  }

  return { enqueue, flush }
}

// The page's one queue: the hardware session's and the USB-serial driver's events share it, so
// they stay in the order the core sent them.
export const liveFrameQueue = createFrameQueue()
