// A new page of a table's rows is painted in the frame that shows it only where the window shows
// it: the table body is clipped to the rows in the window for that one frame, and the rest is painted
// in the frame after. Every row is in place and laid out (the columns' widths come from every row),
// so that frame looks as it would with all of them painted, and it is small enough to keep pace with
// typing. The clip is one style on one element; nothing in a row is restyled. A body that paints
// as a group of its own at all times (isolation: isolate) takes and loses the clip without the
// engine laying the table out again.
import { onScopeDispose, toValue, watch } from 'vue'

// Rows this close to the window are painted with it, for a scroll that starts before the next frame.
const MARGIN_SHARE_OF_WINDOW = 0.25
const FALLBACK_MS = 250

/**
 * The band of a box (window coordinates) that can show in a window of `windowHeight` widened by
 * `margin` on either side, as distances cut from the box's top and bottom; null when none is cut.
 */
export function cutOutsideWindow(box, windowHeight, margin) {
  const top = Math.max(0, -margin - box.top)
  const bottom = Math.max(0, box.bottom - (windowHeight + margin))
  if (top === 0 && bottom === 0) return null
  return { top: Math.min(top, box.height), bottom: Math.min(bottom, box.height) }
}

/**
 * Watches `source` (the rows a table body draws) and, once each new set of rows is in `body` (an
 * element, a ref to one or a getter), paints only the part of it in the window until the frame after.
 */
export function useRowsInViewFirst(
  body,
  source,
  {
    requestFrame = globalThis.requestAnimationFrame?.bind(globalThis),
    cancelFrame = globalThis.cancelAnimationFrame?.bind(globalThis),
    windowHeight = () => globalThis.innerHeight ?? 0,
    fallbackMs = FALLBACK_MS,
  } = {},
) {
  let clipped = null
  let frame = null
  let task = null
  let fallback = null

  function release() {
    if (frame !== null) cancelFrame?.(frame)
    if (task !== null) clearTimeout(task)
    if (fallback !== null) clearTimeout(fallback)
    frame = task = fallback = null
    if (clipped) {
      clipped.style.removeProperty('clip-path')
      // The body is then as it was before: no empty style left behind.
      if (clipped.style.length === 0) clipped.removeAttribute('style')
    }
    clipped = null
  }

  function clipToWindow() {
    release()
    const element = toValue(body)
    const height = windowHeight()
    if (!element || !requestFrame || !(height > 0) || globalThis.document?.hidden) return
    const cut = cutOutsideWindow(element.getBoundingClientRect(), height, height * MARGIN_SHARE_OF_WINDOW)
    if (cut === null) return
    clipped = element
    element.style.setProperty('clip-path', `inset(${cut.top}px 0 ${cut.bottom}px 0)`)
    fallback = setTimeout(release, fallbackMs)
    // A frame's callbacks run before it is drawn: the task they queue runs once it is.
    frame = requestFrame(() => {
      frame = null
      task = setTimeout(release, 0)
    })
  }

  watch(source, clipToWindow, { flush: 'post', immediate: true })
  onScopeDispose(release)
}
