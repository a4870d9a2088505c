// The page's one door to the native core. Every other module invokes commands and listens to
// events through here, so the bridge object is touched in one place only. Outside the
// application window the bridge object is absent and the page runs as a plain web page.

const BRIDGE_NAME = '__QUILLMOR_IPC__'

function bridge() {
  return typeof window !== 'undefined' ? window[BRIDGE_NAME] : undefined
}

// True when the page runs inside the application (the host placed its bridge object in the page).
export function isDesktopShell() {
  return Boolean(bridge())
}

// Calls a native command. Resolves with its JSON result and rejects with its error text.
export function invokeCommand(cmd, args = {}) {
  const ipc = bridge()
  if (!ipc) return Promise.reject(`command ${cmd} needs the application window`)
  return ipc.invoke(cmd, args ?? {})
}

// Subscribes to a native event. The handler receives { event, id, payload }; the promise resolves
// with a function that ends the subscription and rejects when the subscription cannot be made.
export function listenEvent(event, handler) {
  const ipc = bridge()
  if (!ipc) return Promise.reject(`event ${event} needs the application window`)
  return ipc.listen(event, handler)
}

// Runs the handler once the page's way to the core is gone for good (the program ended or started
// again); a page in the program's own window never loses it. Answers a function that stops it.
export function onCoreLost(handler) {
  if (typeof window === 'undefined') return () => {}
  window.addEventListener('quillmor:core-lost', handler)
  return () => window.removeEventListener('quillmor:core-lost', handler)
}

// The product version the application states everywhere.
export function appVersion() {
  return invokeCommand('plugin:app|version')
}

// The opener lives in its own chunk: only the update banner needs it, so it loads on demand.
export function loadOpener() {
  return import('./opener.js')
}
