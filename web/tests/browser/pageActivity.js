// What a Chromium page is still waiting for, seen from its traffic: the pieces of script, styles and
// fonts it asked the program for and has not got, and the native calls it sent over the bridge's
// socket and has not had answered. A screen is measured once it waits for nothing.

const BRIDGE_PATH = '/ipc'

/** Starts watching `page` (before its first load, so its bridge socket is seen from its start). */
export function watchPageActivity(page) {
  const requests = new Set()
  const calls = new Map() // call id -> command
  let wakeUp = []
  const changed = () => {
    if (requests.size > 0 || calls.size > 0) return
    const waiting = wakeUp
    wakeUp = []
    for (const resolve of waiting) resolve()
  }
  page.on('request', (request) => {
    if (new URL(request.url()).pathname !== BRIDGE_PATH) requests.add(request)
  })
  const ended = (request) => {
    requests.delete(request)
    changed()
  }
  page.on('requestfinished', ended)
  page.on('requestfailed', ended)
  page.on('websocket', (socket) => {
    if (new URL(socket.url()).pathname !== BRIDGE_PATH) return
    socket.on('framesent', ({ payload }) => {
      const message = parse(payload)
      if (message && message.id !== undefined && typeof message.cmd === 'string') calls.set(message.id, message.cmd)
    })
    socket.on('framereceived', ({ payload }) => {
      // Events that the core sent together come as one array; answers carry the call's id.
      const message = parse(payload)
      for (const item of Array.isArray(message) ? message : [message]) {
        if (item && typeof item === 'object' && item.id !== undefined && typeof item.event !== 'string') calls.delete(item.id)
      }
      changed()
    })
    // A socket that closes answers nothing more: the bridge fails what was in flight.
    socket.on('close', () => {
      calls.clear()
      changed()
    })
  })
  return {
    isIdle: () => requests.size === 0 && calls.size === 0,
    /** Resolves once nothing is awaited; fails after `timeoutMs` naming what still is. */
    idle(timeoutMs = 30_000) {
      if (requests.size === 0 && calls.size === 0) return Promise.resolve()
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          wakeUp = wakeUp.filter((entry) => entry !== done)
          const awaited = [...[...requests].map((request) => request.url()), ...[...calls.values()].map((cmd) => `native call ${cmd}`)]
          reject(new Error(`the page still waits after ${timeoutMs} ms for ${awaited.join(', ')}`))
        }, timeoutMs)
        const done = () => {
          clearTimeout(timer)
          resolve()
        }
        wakeUp.push(done)
      })
    },
  }
}

function parse(payload) {
  try {
    return JSON.parse(typeof payload === 'string' ? payload : payload.toString('utf8'))
  } catch {
    return null
  }
}
