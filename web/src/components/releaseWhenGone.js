// A screen or dialog that goes leaves its elements to the garbage collector, but one stray reference
// to any one of them (a driver's element handle, an accessibility cache, a pending event, a closure
// in a library) holds far more than that element: it keeps its parent and children, so the whole
// tree taken out of the page, and the framework's listeners on every element of that tree keep the
// component that drew it, with everything that component reaches. Once the framework has taken the
// element out of the page, this takes that tree apart: each element loses its children, the
// framework's listeners and whatever a script set on it, so a stray reference keeps one element and
// its attributes. The attributes stay: taking an image's away has the engine watch the viewport for
// it, and keep it, for the page's life.
//
//   <section v-release-when-gone> ... </section>
//
// Nothing happens while the element is in the page, nor to an element still there when its
// component goes (a leaving transition still shows it).

// The framework keeps an element's listeners in a record on the element, keyed by the listener's
// prop name ("onClick", "onKeydownCapture", "onUpdate:focused"), each the one function it registered;
// the name's endings are the listener's options.
const LISTENER_RECORD = '_vei'
const OPTION_SUFFIX = /(Once|Passive|Capture)$/
const OPTION_ONLY = /^on:?(?:Once|Passive|Capture)$/

/** The event a listener prop name was registered for ("onKeydownCapture": "keydown"). */
function listenedEvent(propName) {
  let name = propName
  for (let match; (match = OPTION_SUFFIX.exec(name)) && !OPTION_ONLY.test(name); ) name = name.slice(0, -match[1].length)
  return name[2] === ':' ? name.slice(3) : name.slice(2).replace(/\B([A-Z])/g, '-$1').toLowerCase()
}

const keyName = (key) => (typeof key === 'symbol' ? key.description : key)

function removeFrameworkListeners(element, record) {
  for (const [propName, listener] of Object.entries(record ?? {})) {
    if (typeof listener !== 'function') continue
    // Registered for the capture phase or not: removing it for the other one does nothing.
    const event = listenedEvent(propName)
    element.removeEventListener(event, listener, true)
    element.removeEventListener(event, listener, false)
  }
}

/** Cuts one element loose: no children, no framework listeners, nothing a script set on it. */
function strip(element, engineKeys) {
  element.replaceChildren()
  const own = engineKeys(element)
  for (const key of Reflect.ownKeys(element)) {
    if (own.has(key)) continue
    if (keyName(key) === LISTENER_RECORD) removeFrameworkListeners(element, element[key])
    Reflect.deleteProperty(element, key)
  }
}

/**
 * Takes apart the detached tree `element` was taken out of the page with, from its top. An element
 * still in the page is left as it is.
 */
export function releaseDetachedTree(element) {
  let top = element
  while (top.parentNode) top = top.parentNode
  // In the page, the top is the document.
  if (top.nodeType !== Node.ELEMENT_NODE) return
  // A browser puts none of its own properties on an element, some DOM implementations do: those
  // of a new element of the same name are theirs, never a script's.
  const engineKeysByName = new Map()
  const engineKeys = (node) => {
    let keys = engineKeysByName.get(node.localName)
    if (!keys) {
      keys = new Set(Reflect.ownKeys(node.ownerDocument.createElementNS(node.namespaceURI, node.localName)))
      engineKeysByName.set(node.localName, keys)
    }
    return keys
  }
  for (const each of [top, ...top.querySelectorAll('*')]) strip(each, engineKeys)
}

export const vReleaseWhenGone = {
  unmounted(element) {
    // After the rest of the unmounting: the other directives' and components' last hooks of the
    // same update may still read their elements.
    queueMicrotask(() => releaseDetachedTree(element))
  },
}
