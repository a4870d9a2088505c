// Focusing a text field selects what it holds, so typing replaces a value instead of appending to it.

const SELECTABLE_INPUT_TYPES = new Set(['text', 'search', 'url', 'tel', 'password', 'number', 'email'])

function selectQuietly(element) {
  try {
    element.select()
  } catch {
    // Some input kinds refuse a selection; the focus itself is what matters.
  }
}

export function selectAllOnFocus(event, nextFrame = (fn) => requestAnimationFrame(fn)) {
  const element = event.target
  if (element instanceof HTMLTextAreaElement) {
    if (!element.readOnly) selectQuietly(element)
    return
  }
  if (!(element instanceof HTMLInputElement)) return
  if (element.readOnly || element.disabled) return
  const type = (element.getAttribute('type') || 'text').toLowerCase()
  if (!SELECTABLE_INPUT_TYPES.has(type)) return
  // The browser places the caret after the focus event; selecting a frame later keeps the selection.
  // By then the focus may have moved on (Tab pressed again on a busy page): the engine focuses a
  // field it selects, so selecting it then would pull the focus back from where the user put it.
  nextFrame(() => {
    if (element.ownerDocument.activeElement === element) selectQuietly(element)
  })
}

export function installSelectAllOnFocus(target = document) {
  target.addEventListener('focusin', (event) => selectAllOnFocus(event))
}
