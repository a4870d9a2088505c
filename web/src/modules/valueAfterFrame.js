// A value that follows another once the page has drawn a frame. A keystroke in a list's search then
// shows in its own frame, and the work the new text starts (filtering thousands of rows, drawing
// their page) runs after that frame, in a task of its own; keystrokes typed before it runs are taken
// together. A page that draws no frames (a hidden window) still gets the value within `fallbackMs`.
import { onScopeDispose, readonly, shallowRef, toValue, watch } from 'vue'

const FALLBACK_MS = 250

/**
 * Returns { value, now }: `value` a read-only ref following `source` (a ref or a getter), `now()`
 * takes the source's value at once, for a change whose effects must show together (clearing every
 * filter of a list at a stroke).
 */
export function useValueAfterFrame(
  source,
  { requestFrame = globalThis.requestAnimationFrame?.bind(globalThis), cancelFrame = globalThis.cancelAnimationFrame?.bind(globalThis), fallbackMs = FALLBACK_MS } = {},
) {
  const value = shallowRef(toValue(source))
  let frame = null
  let task = null
  let fallback = null

  function cancel() {
    if (frame !== null) cancelFrame?.(frame)
    if (task !== null) clearTimeout(task)
    if (fallback !== null) clearTimeout(fallback)
    frame = task = fallback = null
  }
  function now() {
    cancel()
    value.value = toValue(source)
  }

  watch(source, () => {
    if (fallback !== null) return
    fallback = setTimeout(now, fallbackMs)
    // A frame's callbacks run before it is drawn: the task they queue runs once it is.
    if (requestFrame)
      frame = requestFrame(() => {
        frame = null
        task = setTimeout(now, 0)
      })
  })
  onScopeDispose(cancel)

  return { value: readonly(value), now }
}
