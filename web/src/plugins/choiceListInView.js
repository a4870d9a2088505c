// Brings the chosen item of a select's or autocomplete's list into view once the list has its size.
// The list draws only the items in view, and the framework scrolls it to the chosen item once, a frame
// after the menu opens; on a busy machine the list may have no height yet at that frame, and a list of
// hundreds then opened at its top. This goes on from there: as the list is shown, it is moved to where
// the chosen item lies and, once that item is drawn, the item is put in the middle. It only scrolls
// the list: the focus stays where the field put it, and a key, a wheel or a press by the user ends it,
// as does the menu closing.

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve))
const USER_ACTIONS = ['keydown', 'wheel', 'pointerdown', 'touchstart']
// Moves, and frames while shown, after which the chosen item should long be drawn; the list is left
// where it is then.
const MOST_MOVES = 30
const MOST_FRAMES = 300

/** The select or autocomplete whose menu holds the list `instance`, if within a few levels. */
function owningChoice(instance) {
  for (let owner = instance?.parent, level = 0; owner && level < 12; owner = owner.parent, level++) {
    if (owner.type?.name === 'VSelect' || owner.type?.name === 'VAutocomplete') return owner
  }
  return null
}

/** Where in the list the first chosen item lies, or -1 when the list is not to be moved to it. */
function chosenIndex(choice, selected) {
  const { props, proxy } = choice
  if (!selected?.length || props.hideSelected || props.noAutoScroll) return -1
  // An autocomplete opened by typing shows what matches the text, not the whole list.
  if (proxy.isPristine === false) return -1
  const items = proxy.filteredItems ?? []
  // The page's choices have plain values (ids, codes, names).
  const same = props.valueComparator ?? Object.is
  return items.findIndex((item) => selected.some((value) => same(value, item.value)))
}

function wholeInView(list, item) {
  const box = list.getBoundingClientRect()
  const place = item.getBoundingClientRect()
  return place.top >= box.top - 1 && place.bottom <= box.bottom + 1
}

/** How far down the list's content (px) the item at `index` should lie, from the nearest item drawn. */
function estimatedOffset(list, index) {
  let nearest = null
  let nearestPlace = 0
  for (const item of list.querySelectorAll('.v-list-item[aria-posinset]')) {
    const place = Number(item.getAttribute('aria-posinset')) - 1
    if (!nearest || Math.abs(place - index) < Math.abs(nearestPlace - index)) [nearest, nearestPlace] = [item, place]
  }
  if (!nearest) return null
  const top = nearest.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop
  return top + (index - nearestPlace) * nearest.offsetHeight
}

async function bringIntoView(list, index) {
  let userActed = false
  const onUserAction = () => (userActed = true)
  for (const type of USER_ACTIONS) document.addEventListener(type, onUserAction, { capture: true, passive: true })
  try {
    // A move is drawn a frame or two later; a frame that would not move the list waits for that.
    for (let moves = 0, frames = 0; moves < MOST_MOVES && frames < MOST_FRAMES; frames++) {
      await nextFrame()
      if (userActed || !list.closest('.v-overlay--active')) return
      if (!list.clientHeight) continue
      const chosen = list.querySelector('.v-list-item--active')
      if (chosen && wholeInView(list, chosen)) return
      const height = chosen?.offsetHeight ?? list.querySelector('.v-list-item')?.offsetHeight ?? 0
      const offset = chosen
        ? chosen.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop
        : estimatedOffset(list, index)
      if (offset === null) continue
      const before = list.scrollTop
      list.scrollTop = offset - (list.clientHeight - height) / 2
      if (Math.abs(list.scrollTop - before) >= 1) moves++
    }
  } finally {
    for (const type of USER_ACTIONS) document.removeEventListener(type, onUserAction, { capture: true })
  }
}

/** Called as a choice's list is put on the page (its menu opening). */
function onListMounted(vnode) {
  const list = vnode.el
  const choice = owningChoice(vnode.component)
  if (!(list instanceof HTMLElement) || !choice) return
  const index = chosenIndex(choice, vnode.props?.selected)
  if (index >= 0) bringIntoView(list, index)
}

/** The list properties every select and autocomplete takes from the shared defaults. */
export const CHOICE_LIST_PROPS = Object.freeze({ onVnodeMounted: onListMounted })
