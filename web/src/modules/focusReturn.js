// Page-wide: when a dialog (or a menu) closes, the keyboard focus goes back to the control that
// opened it, so a keyboard user carries on where they were. The component framework does this only
// for overlays opened through its activator slot; this covers every other way of opening one.
// A dialog that takes the focus also dismisses the tooltip of the control that opened it.

const OVERLAY = '.v-overlay'
const ACTIVE_CLASS = 'v-overlay--active'

const isGone = (overlay) => !overlay.isConnected || !overlay.classList.contains(ACTIVE_CLASS)

// Focus was lost to nothing (the page itself) or is still inside the closing overlay.
const focusLeftBehind = (doc, overlay) => {
  const active = doc.activeElement
  return !active || active === doc.body || overlay.contains(active)
}

/** Installs the behaviour on a document; returns a function that removes it. */
export function installFocusReturn(doc) {
  const view = doc.defaultView
  // Open overlays that took the focus, innermost last, each with the control it came from.
  const stack = []
  let lastFocused = null
  let observer = null

  function settle() {
    while (stack.length && isGone(stack.at(-1).overlay)) {
      const { overlay, opener } = stack.pop()
      if (opener.isConnected && focusLeftBehind(doc, overlay)) opener.focus({ preventScroll: true })
    }
    if (!stack.length && observer) {
      observer.disconnect()
      observer = null
    }
  }

  function watchOverlays() {
    if (observer || !view?.MutationObserver) return
    observer = new view.MutationObserver(settle)
    observer.observe(doc.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] })
  }

  function onFocusIn(event) {
    const target = event.target
    const overlay = target instanceof view.Element ? target.closest(OVERLAY) : null
    const opener = lastFocused
    lastFocused = target
    if (!overlay || !opener || overlay.contains(opener) || stack.some((entry) => entry.overlay === overlay)) return
    stack.push({ overlay, opener })
    if (overlay.classList.contains('v-dialog')) {
      // A hovered control keeps its tooltip open until the pointer leaves it, which the dialog's
      // veil now prevents.
      opener.dispatchEvent(new view.MouseEvent('mouseleave'))
    }
    watchOverlays()
  }

  doc.addEventListener('focusin', onFocusIn, true)
  return () => {
    doc.removeEventListener('focusin', onFocusIn, true)
    observer?.disconnect()
    observer = null
    stack.length = 0
  }
}
