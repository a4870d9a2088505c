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
