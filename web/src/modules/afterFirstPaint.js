// Settles once the page's current frame has been painted, so that work started then runs after the
// screen is on view instead of before it. A page that paints no frames (a hidden window, a page in
// the background) is not held: a short timer settles it too.
const AT_THE_LATEST_MS = 250

export function afterFirstPaint({ requestFrame = globalThis.requestAnimationFrame?.bind(globalThis), latestMs = AT_THE_LATEST_MS } = {}) {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, latestMs)
    const settle = () => {
      clearTimeout(timer)
      resolve()
    }
    // The frame callback runs before the frame's painting; a task queued from it runs after.
    requestFrame?.(() => setTimeout(settle, 0))
  })
}
