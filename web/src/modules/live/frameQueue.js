// Live events come faster than the screen draws (20 ticks a second and more). Each one queued here
// is applied in the next animation frame, all of a frame's together and in the order they came, so
// the screens refresh at most once per frame however many ticks arrived. Work queued while a frame
// applies its work (the chart's drawing that a tick made due) is applied in that same frame, after
// what came before it. A window that draws no frames (minimised, hidden) still gets its events
// within `fallbackMs`: the buffer and the stage detectors must never wait for the screen.
//
// The fallback is armed when work is queued into an empty queue and disarmed when that work is
// applied: while frames come it never wakes the page, which a timer left running across frames
// did several times a second only to find nothing waiting.
//
// A tick that comes on its own (nothing waiting, and no tick applied within a frame's time before
// it, save those of its own task) is applied at once instead, in the task that brought it: the next
// frame draws it all the same, and asking for that frame and arming the fallback for each tick of
// a 20 Hz feed cost the page more than applying the tick. Ticks that come closer together than a
// frame still wait for the next frame, all together.

const FALLBACK_MS = 250
const FRAME_MS = 16

/**
 * Returns { enqueue(work), take(work), flush() }. `work` is a function; enqueue() leaves it to the
 * next frame, take() applies a tick that comes on its own at once and leaves any other to the next
 * frame; flush() applies everything queued now (an event that must not overtake the ticks before
 * it calls it first).
 */
export function createFrameQueue({
  requestFrame = globalThis.requestAnimationFrame?.bind(globalThis),
  cancelFrame = globalThis.cancelAnimationFrame?.bind(globalThis),
  fallbackMs = FALLBACK_MS,
  frameMs = FRAME_MS,
  clock = () => performance.now(),
} = {}) {
  let queue = []
  let frame = null
  let timer = null
  // How many applications are running (a piece of work may flush the queue itself).
  let applying = 0
  // When a tick was last applied at once, and whether the task that applied it is still running
  // (its other events, one reading's channels and tick, are applied at once too).
  let lastTakenAt = -Infinity
  let takingTask = false

  function disarm() {
    if (frame !== null) cancelFrame?.(frame)
    frame = null
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  function apply() {
    applying += 1
    try {
      while (queue.length > 0) {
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
    } finally {
      applying -= 1
    }
    if (applying === 0) disarm()
  }

  function drawn() {
    frame = null
    apply()
  }

  function fallback() {
    timer = null
    apply()
  }

  function enqueue(work) {
    queue.push(work)
    if (applying > 0 || queue.length > 1) return
    if (requestFrame) frame = requestFrame(drawn)
    timer = setTimeout(fallback, fallbackMs)
  }

  function endTakingTask() {
    takingTask = false
  }

  function take(work) {
    if (applying > 0 || queue.length > 0) {
      enqueue(work)
      return
    }
    // The clock is read once per task: the task's later events go with its first, and each read
    // of the page's clock is a call into the browser, two or three of them for every reading.
    if (!takingTask) {
      const now = clock()
      if (now - lastTakenAt < frameMs) {
        enqueue(work)
        return
      }
      lastTakenAt = now
      takingTask = true
      queueMicrotask(endTakingTask)
    }
    queue.push(work)
    apply()
  }

  return { enqueue, take, flush: apply }
}

// The page's one queue: the hardware session's and the USB-serial driver's events share it, so
// they stay in the order the core sent them.
export const liveFrameQueue = createFrameQueue()
