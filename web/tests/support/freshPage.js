// The unit test files share their worker's process and page, so that the libraries' modules are
// read once per worker rather than once per file. Before each file
// the page is brought back to the state a file would meet in a fresh worker: the page's own modules
// are evaluated anew (their module-level stores, listeners and caches), globals and timers that an
// earlier file replaced are given back, and the storage, the bridge and the document are emptied.
import { vi } from 'vitest'

export function freshPage() {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  vi.unstubAllEnvs()
  vi.resetModules()
  // Files that run in plain Node have no page.
  if (typeof document === 'undefined') return
  localStorage.clear()
  sessionStorage.clear()
  delete window.__QUILLMOR_IPC__
  document.head.replaceChildren()
  document.body.replaceChildren()
  for (const element of [document.documentElement, document.body]) {
    for (const name of element.getAttributeNames()) element.removeAttribute(name)
  }
}
