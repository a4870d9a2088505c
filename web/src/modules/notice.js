// The root's one message bar. Each new message replaces the one shown; "seq" tells the bar that a
// new message arrived even when the text is the same, so its close timer starts again.
import { reactive, readonly } from 'vue'

export const NOTICE_AUTO_CLOSE_MS = 6000

export function createNotice() {
  const state = reactive({ show: false, ok: true, text: '', path: null, needsPermission: false, sticky: false, seq: 0 })

  function show({ ok = false, text = '', path = null, needsPermission = false, sticky = false }) {
    Object.assign(state, {
      show: true,
      ok: Boolean(ok),
      text,
      path: path || null,
      needsPermission: Boolean(needsPermission),
      // A message that asks the user to act stays until it is closed.
      sticky: Boolean(sticky || needsPermission),
      seq: state.seq + 1,
    })
  }

  function close() {
    state.show = false
  }

  return { state: readonly(state), show, close }
}

let pageNotice = null

/** The page's one message bar, shared by the root that shows it and every screen that reports to it. */
export function useNotice() {
  pageNotice ??= createNotice()
  return pageNotice
}

// A message to show after the page loads again (a restored database is read afresh by reloading).
const CARRIED_KEY = 'didadir.carriedNotice'

export function carryNoticeOverReload(message, storage = globalThis.sessionStorage) {
  try {
    storage?.setItem(CARRIED_KEY, JSON.stringify(message))
  } catch {
    // Without session storage the reload still happens; only the message is lost.
  }
}

/** The message carried over the last reload, taken once, or null. */
export function takeCarriedNotice(storage = globalThis.sessionStorage) {
  try {
    const text = storage?.getItem(CARRIED_KEY)
    if (!text) return null
    storage.removeItem(CARRIED_KEY)
    const message = JSON.parse(text)
    return message && typeof message === 'object' ? message : null
  } catch {
    return null
  }
}
