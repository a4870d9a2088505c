// A frame source a test draws by hand: what requestAnimationFrame and cancelAnimationFrame would
// be, with draw() running every callback asked for so far, as one drawn frame does.
export function handDrawnFrames() {
  const pending = new Map()
  let next = 1
  return {
    requestFrame: (callback) => (pending.set(next, callback), next++),
    cancelFrame: (id) => pending.delete(id),
    draw() {
      const callbacks = [...pending.values()]
      pending.clear()
      for (const callback of callbacks) callback()
    },
    get waiting() {
      return pending.size
    },
  }
}
