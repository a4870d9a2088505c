import { afterEach, describe, expect, it } from 'vitest'
import { selectAllOnFocus } from '../../src/modules/selectOnFocus.js'

afterEach(() => {
  document.body.innerHTML = ''
})

// Focuses the element's markup through the handler and says whether its text ended up selected.
function focusSelects(markup) {
  document.body.innerHTML = markup
  const element = document.body.firstElementChild
  let selected = false
  element.select = () => {
    selected = true
  }
  const frames = []
  selectAllOnFocus({ target: element }, (fn) => frames.push(fn))
  const atOnce = selected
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

  it('a refused selection is ignored', () => {
    document.body.innerHTML = '<input value="a">'
    const element = document.body.firstElementChild
    element.select = () => {
      throw new DOMException('not selectable', 'InvalidStateError')
    }
    expect(() => selectAllOnFocus({ target: element }, (fn) => fn())).not.toThrow()
  })
})
