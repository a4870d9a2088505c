// A new set of a table's rows is painted only where the window shows it, for the frame that shows
// it: the body's clip covers the band around the window, and is gone once that frame is drawn, when
// the rows change again, when no frame comes, and when the table goes.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { cutOutsideWindow, useRowsInViewFirst } from '../../src/modules/rowsInViewFirst.js'
import { handDrawnFrames } from '../support/handDrawnFrames.js'

const WINDOW = 800
// The band kept beyond either edge of the window.
const MARGIN = WINDOW * 0.25

/** A table body whose box (window coordinates) the test sets. */
function bodyAt(top, height) {
  const element = document.createElement('tbody')
  element.getBoundingClientRect = () => ({ top: element.top, bottom: element.top + height, height })
  element.top = top
  return element
}

function watchRows(element, rows, screen, options = {}) {
  const scope = effectScope()
  scope.run(() => useRowsInViewFirst(element, () => rows.value, { ...screen, windowHeight: () => WINDOW, fallbackMs: 250, ...options }))
  return () => scope.stop()
}

const clipOf = (element) => element.style.getPropertyValue('clip-path')

afterEach(() => vi.useRealTimers())

describe('the band of a body outside the window', () => {
  it.each([
    { what: 'inside the window', box: [100, 500], cut: null },
    { what: 'reaching into the margins only', box: [-MARGIN, WINDOW + 2 * MARGIN], cut: null },
    { what: 'longer than the window at its top', box: [50, 4000], cut: { top: 0, bottom: 50 + 4000 - WINDOW - MARGIN } },
    { what: 'scrolled past its top', box: [-1000, 4000], cut: { top: 1000 - MARGIN, bottom: 3000 - WINDOW - MARGIN } },
    { what: 'wholly below the window', box: [2000, 300], cut: { top: 0, bottom: 300 } },
    { what: 'wholly above the window', box: [-3000, 300], cut: { top: 300, bottom: 0 } },
  ])('$what', ({ box: [top, height], cut }) => {
    expect(cutOutsideWindow({ top, bottom: top + height, height }, WINDOW, MARGIN)).toEqual(cut)
  })
})

describe('rows painted where the window shows them first', () => {
  it('clips a new set of rows to the window until the frame that shows it is drawn', async () => {
    vi.useFakeTimers()
    const screen = handDrawnFrames()
    const body = bodyAt(40, 3000)
    const rows = ref(['a'])
    const stop = watchRows(body, rows, screen)
    // The first rows are painted as they come, like every later set.
    expect(clipOf(body)).toBe(`inset(0px 0 ${40 + 3000 - WINDOW - MARGIN}px 0)`)
    screen.draw()
    expect(clipOf(body)).not.toBe('')
    vi.advanceTimersByTime(0)
    expect(clipOf(body)).toBe('')

    // Scrolled: the clip follows the body's place in the window when the rows change.
    body.top = -1200
    rows.value = ['b']
    await nextTick()
    expect(clipOf(body)).toBe(`inset(${1200 - MARGIN}px 0 ${3000 - 1200 - WINDOW - MARGIN}px 0)`)
    screen.draw()
    vi.advanceTimersByTime(0)
    expect(clipOf(body)).toBe('')
    // Nothing later puts it back, and no empty style is left behind.
    vi.advanceTimersByTime(1000)
    expect(clipOf(body)).toBe('')
    expect(body.hasAttribute('style')).toBe(false)
    expect(screen.waiting).toBe(0)
    stop()
  })

  it('two sets of rows before one frame: the clip is the last set\'s, released once', async () => {
    vi.useFakeTimers()
    const screen = handDrawnFrames()
    const body = bodyAt(0, 3000)
    const rows = ref(['a'])
    const stop = watchRows(body, rows, screen)
    screen.draw()
    vi.advanceTimersByTime(0)
    rows.value = ['b']
    await nextTick()
    body.top = -500
    rows.value = ['c']
    await nextTick()
    expect(screen.waiting).toBe(1)
    expect(clipOf(body)).toBe(`inset(${500 - MARGIN}px 0 ${3000 - 500 - WINDOW - MARGIN}px 0)`)
    screen.draw()
    vi.advanceTimersByTime(0)
    expect(clipOf(body)).toBe('')
    stop()
  })

  it.each([
    { what: 'a window that draws no frames', act: () => vi.advanceTimersByTime(250), before: () => vi.advanceTimersByTime(249) },
    { what: 'the table going', act: (stop) => stop(), before: () => {} },
  ])('releases the clip on $what', async ({ act, before }) => {
    vi.useFakeTimers()
    const screen = handDrawnFrames()
    const body = bodyAt(0, 3000)
    const rows = ref(['a'])
    const stop = watchRows(body, rows, screen)
    before()
    expect(clipOf(body)).not.toBe('')
    act(stop)
    expect(clipOf(body)).toBe('')
    expect(screen.waiting).toBe(0)
    stop()
  })

  it.each([
    { what: 'a body inside the window', body: () => bodyAt(100, 400), options: {} },
    { what: 'a hidden page', body: () => bodyAt(0, 3000), options: {}, hidden: true },
    { what: 'a window of no height', body: () => bodyAt(0, 3000), options: { windowHeight: () => 0 } },
    { what: 'no body yet', body: () => null, options: {} },
  ])('leaves $what unclipped', async ({ body: makeBody, options, hidden = false }) => {
    vi.useFakeTimers()
    const hiddenSpy = vi.spyOn(document, 'hidden', 'get').mockReturnValue(hidden)
    const screen = handDrawnFrames()
    const body = makeBody()
    const element = ref(body)
    const rows = ref(['a'])
    const stop = watchRows(element, rows, screen, options)
    rows.value = ['b']
    await nextTick()
    if (body) expect(clipOf(body)).toBe('')
    expect(screen.waiting).toBe(0)
    stop()
    hiddenSpy.mockRestore()
  })
})
