// Settles once the page's current frame has been painted and the tasks already waiting by then
// have run (a keystroke or a click on the screen just drawn, an answer of the native side), so that
// work started then runs after the screen is on view and behind what the user has already asked
// for, instead of ahead of it. A page that paints no frames (a hidden window, a page in the
// background), or whose waiting work never ends, is not held: a short timer settles it too.
const AT_THE_LATEST_MS = 250

/** Runs `callback` in a task of the lowest priority the engine offers, else in a plain task. */
export function behindWaitingTasks(callback, scheduler = globalThis.scheduler) {
  if (typeof scheduler?.postTask === 'function') {
    scheduler.postTask(callback, { priority: 'background' }).catch(() => {})
    return
  }
  setTimeout(callback, 0)
}

export function afterFirstPaint({
  requestFrame = globalThis.requestAnimationFrame?.bind(globalThis),
  afterWaiting = behindWaitingTasks,
  latestMs = AT_THE_LATEST_MS,
} = {}) {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, latestMs)
    const settle = () => {
      clearTimeout(timer)
      resolve()
    }
    // The frame callback runs before the frame's painting; a task queued from it runs after.
    requestFrame?.(() => afterWaiting(settle))
  })
}
