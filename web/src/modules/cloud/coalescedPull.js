// A pull asked for while another is still waiting on the cloud must not race it: the earlier answer
// can arrive last and write an older list over a newer one. Calls made while a pull runs are folded
// into one more pull after it, and every caller's promise settles once that newer pull is done.

/** pull: () => Promise. Returns a function with the same call shape that never runs two at once. */
export function coalescedPull(pull) {
  let running = null
  let again = null

  function runChain() {
    running = (async () => {
      try {
        await pull()
      } finally {
        running = null
      }
    })()
    return running
  }

  return function requestPull() {
    if (again) return again
    if (!running) return runChain()
    // One follow-up serves every call made meanwhile; it starts only after the running pull ended.
    again = running
      .catch(() => {})
      .then(() => {
        again = null
        return runChain()
      })
    return again
  }
}
