// Live events come faster than the screen draws (20 ticks a second and more). Each one queued here
// is applied in the next animation frame, all of a frame's together and in the order they came, so
// the screens refresh at most once per frame however many ticks arrived. A window that draws no
// frames (minimised, hidden) still gets its events within `fallbackMs`: the buffer and the stage
// detectors must never wait for the screen.
//
// The fallback is one timer left running across frames rather than one armed and cleared for
// every frame: while frames come it only wakes a few times a second, finds nothing that has
// waited its whole time, and sleeps for the rest of it.

const FALLBACK_MS = 250

/**
 * Returns { enqueue(work), flush() }. `work` is a function; flush() applies everything queued now
 * (an event that must not overtake the ticks before it calls it first).
 */
export function createFrameQueue({
  requestFrame = globalThis.requestAnimationFrame?.bind(globalThis),
  cancelFrame = globalThis.cancelAnimationFrame?.bind(globalThis),
  fallbackMs = FALLBACK_MS,
  now = Date.now,
} = {}) {
  let queue = []
  let frame = null
  let timer = null
  // When the oldest work still queued was queued.
  let queuedAt = 0

  function apply() {
    const work = queue
    queue = []
    for (const item of work) {
      // One failing event must not take the later ones with it.
      try {
        item()
      } catch (error) {
        console.error('[live] applying a live event failed', error)
      }
    }
  }

  function flush() {
    if (frame !== null) cancelFrame?.(frame)
    frame = null
    apply()
  }

  function drawn() {
    frame = null
    apply()
  }

  function fallback() {
    timer = null
    if (queue.length === 0) return
    const waited = now() - queuedAt
    if (waited >= fallbackMs) flush()
    else timer = setTimeout(fallback, fallbackMs - waited)
  }

  function enqueue(work) {
    if (queue.length === 0) {
      queuedAt = now()
      if (requestFrame && frame === null) frame = requestFrame(drawn)
    }
    queue.push(work)
    if (timer === null) timer = setTimeout(fallback, fallbackMs)
  }

  return { enqueue, flush }
}

// The page's one queue: the hardware session's and the USB-serial driver's events share it, so
// they stay in the order the core sent them.
export const liveFrameQueue = createFrameQueue()
