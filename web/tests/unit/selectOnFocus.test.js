import { afterEach, describe, expect, it } from 'vitest'
import { selectAllOnFocus } from '../../src/modules/selectOnFocus.js'

afterEach(() => {
  document.body.innerHTML = ''
})

// Focuses the element's markup through the handler and says whether its text ended up selected;
// `before the frame` runs between the focus and the next frame.
function focusSelects(markup, beforeFrame = () => {}) {
  document.body.innerHTML = markup
  const element = document.body.firstElementChild
  let selected = false
  element.select = () => {
    selected = true
  }
  const frames = []
  element.focus()
  selectAllOnFocus({ target: element }, (fn) => frames.push(fn))
  const atOnce = selected
  beforeFrame()
  for (const fn of frames) fn()
  return { atOnce, afterFrame: selected }
}

describe('select all on focus', () => {
  it.each([
    ['<textarea>a</textarea>', { atOnce: true, afterFrame: true }],
    ['<textarea readonly>a</textarea>', { atOnce: false, afterFrame: false }],
    ['<input value="a">', { atOnce: false, afterFrame: true }],
    ['<input type="" value="a">', { atOnce: false, afterFrame: true }],
    ['<input type="EMAIL" value="a">', { atOnce: false, afterFrame: true }],
    ['<input type="number" value="1">', { atOnce: false, afterFrame: true }],
    ['<input type="password" value="a">', { atOnce: false, afterFrame: true }],
    ['<input type="checkbox">', { atOnce: false, afterFrame: false }],
    ['<input type="date">', { atOnce: false, afterFrame: false }],
    ['<input readonly value="a">', { atOnce: false, afterFrame: false }],
    ['<input disabled value="a">', { atOnce: false, afterFrame: false }],
    ['<button>a</button>', { atOnce: false, afterFrame: false }],
  ])('%s', (markup, expected) => {
    expect(focusSelects(markup)).toEqual(expected)
  })

  // The engine focuses a field it selects: a field already left (Tab pressed again before the busy
  // page drew its next frame, a dialog taking the focus) would pull the focus back.
  it.each([
    ['the focus moved on', () => document.body.lastElementChild.focus()],
    ['the focus left for nothing', () => document.activeElement.blur()],
  ])('a field is not selected once %s before the next frame', (_, leave) => {
    expect(focusSelects('<input value="a"><button>next</button>', leave)).toEqual({ atOnce: false, afterFrame: false })
  })

  it('a refused selection is ignored', () => {
    document.body.innerHTML = '<input value="a">'
    const element = document.body.firstElementChild
    element.select = () => {
      throw new DOMException('not selectable', 'InvalidStateError')
    }
    expect(() => selectAllOnFocus({ target: element }, (fn) => fn())).not.toThrow()
  })
})
