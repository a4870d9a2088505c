// The first-connect choice decides what happens to the local events, so until it is made no event
// may leave on its own. The connect flow holds the drain before the connection comes up; this
// lives apart from the inventory module so that holding starts nothing.
let holds = 0
const onRelease = new Set()

/** Holds the outbox drain until the returned function is called (once). */
export function holdOutboxDrain() {
  holds += 1
  let released = false
  return () => {
    if (released) return
    released = true
    holds -= 1
    if (holds === 0) for (const callback of onRelease) callback()
  }
}

export const isDrainHeld = () => holds > 0

/** Runs the callback whenever the last hold is released. */
export function whenDrainReleased(callback) {
  onRelease.add(callback)
  return () => onRelease.delete(callback)
}
