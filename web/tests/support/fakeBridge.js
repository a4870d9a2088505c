// A stand-in for the shell's bridge object on window: commands answered by the test's handlers,
// events the test can emit, and one ordered log of both for checks of what happened first.
export function installFakeBridge(handlers = {}) {
  const listeners = new Map()
  const log = []
  const bridge = {
    log,
    released: [],
    async invoke(cmd, args = {}) {
      log.push(`invoke ${cmd}`)
      const handler = handlers[cmd]
      if (!handler) throw `command ${cmd} not found`
      return handler(args)
    },
    async listen(event, handler) {
      log.push(`listen ${event}`)
      listeners.set(event, handler)
      return () => {
        bridge.released.push(event)
        listeners.delete(event)
      }
    },
    emit(event, payload) {
      const handler = listeners.get(event)
      if (!handler) return false
      handler({ event, id: 1, payload })
      return true
    },
    listening: () => [...listeners.keys()],
  }
  window.__QUILLMOR_IPC__ = bridge
  return bridge
}

export function removeFakeBridge() {
  delete window.__QUILLMOR_IPC__
}

// A promise the test settles when it wants to.
export function deferred() {
  let resolve
  let reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

// Never settles: a command that hangs.
export const never = () => new Promise(() => {})
