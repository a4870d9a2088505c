// The entry runs before the page's stylesheets have come; what needs the page styled waits for
// every stylesheet linked in the head to have loaded or failed, and for the document to be parsed.
import { describe, expect, it } from 'vitest'
import { headStylesApplied } from '../../src/modules/headStyles.js'

const settledYet = async (promise) => {
  let done = false
  promise.then(() => (done = true))
  for (let i = 0; i < 5; i++) await Promise.resolve()
  return done
}

// A document whose head links the given stylesheets; a link's `sheet` stays null until it has loaded.
function page({ readyState = 'complete' } = {}) {
  const links = []
  const doc = Object.assign(new EventTarget(), {
    readyState,
    head: { querySelectorAll: (selector) => (selector === 'link[rel="stylesheet"]' ? [...links] : []) },
  })
  const link = (href, { loaded = false } = {}) => {
    const made = Object.assign(new EventTarget(), { href: `http://127.0.0.1${href}`, sheet: loaded ? {} : null })
    links.push(made)
    return made
  }
  return { doc, link }
}
const arrive = (link, type = 'load') => {
  if (type === 'load') link.sheet = {}
  link.dispatchEvent(new Event(type))
}
const noEntries = { getEntriesByName: () => [] }

describe('head stylesheets applied', () => {
  it('settles only once every pending stylesheet has loaded or failed', async () => {
    const { doc, link } = page()
    link('/assets/loaded.css', { loaded: true })
    const slow = link('/assets/slow.css')
    const broken = link('/assets/broken.css')
    const applied = headStylesApplied(doc, noEntries)

    expect(await settledYet(applied)).toBe(false)
    arrive(slow)
    expect(await settledYet(applied)).toBe(false)
    arrive(broken, 'error')
    expect(await settledYet(applied)).toBe(true)
  })

  it.each([
    ['every stylesheet has loaded', { loaded: true }, noEntries],
    ['a stylesheet failed before it was asked (its fetch is over, with no sheet)', {}, { getEntriesByName: (name) => (name.endsWith('/gone.css') ? [{}] : []) }],
  ])('settles at once when %s', async (_, state, performance) => {
    const { doc, link } = page()
    link('/assets/gone.css', state)
    expect(await settledYet(headStylesApplied(doc, performance))).toBe(true)
  })

  it('waits for the document to be parsed before it looks for the stylesheets', async () => {
    const { doc, link } = page({ readyState: 'loading' })
    const applied = headStylesApplied(doc, noEntries)
    // Linked after the entry ran, further down the head.
    const late = link('/assets/late.css')

    expect(await settledYet(applied)).toBe(false)
    doc.readyState = 'interactive'
    doc.dispatchEvent(new Event('DOMContentLoaded'))
    expect(await settledYet(applied)).toBe(false)
    arrive(late)
    expect(await settledYet(applied)).toBe(true)
  })
})
