// A table's rows after a filter or page change in the program's own window (WebKitGTK): once the
// change is drawn every row the window shows is painted, pixel for pixel as the same rows were
// painted when the table first came, whether the window was scrolled in the change's frame,
// resized, or the rows changed twice in it.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { PNG } from 'pngjs'
import { startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`
const SIZE = { width: 1024, height: 700 }
const LARGER = { width: 1280, height: 820 }

/**
 * The suite for one screen: `screen` names its search field, its count (and the count's text for n
 * rows), a row of its table, the destination's navigation button, how many rows it holds once
 * `seed(invoke)` has written them, and two searches that narrow them (`narrow`, `other`).
 */
export function rowsAfterChangeSuite(screen) {
  const { search: SEARCH, count: COUNT, row: ROW, countText, total: ROWS } = screen
  let programWindow
  let page

  const invoke = (cmd, args) => page.evaluate(([c, a]) => globalThis.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
  const countIs = (n) => page.waitForFunction(([sel, want]) => document.querySelector(sel)?.textContent === want, [COUNT, countText(n)])

  /** Scrolls the content to `fraction` of its height; a fraction, so the same place at any size. */
  const scrollTo = (fraction) =>
    page.evaluate((f) => {
      const scroller = document.querySelector('main.app-shell__content')
      scroller.scrollTop = Math.round((scroller.scrollHeight - scroller.clientHeight) * f)
    }, fraction)

  // Two frames drawn since: whatever the page changed before is painted.
  const settled = () => page.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))))

  const picture = async () => PNG.sync.read(await page.screenshot())

  /** The boxes (viewport pixels) of the rows the window shows, and of the first text cell of each. */
  const rowsInView = () =>
    page.evaluate((rowSel) => {
      const scale = devicePixelRatio
      const box = (r) => ({ x: Math.round(r.left * scale), y: Math.round(r.top * scale), width: Math.round(r.width * scale), height: Math.round(r.height * scale) })
      return [...document.querySelectorAll(rowSel)]
        .map((row) => ({ row: row.getBoundingClientRect(), cell: row.cells[0].getBoundingClientRect() }))
        .filter(({ row }) => row.top >= 0 && row.bottom <= innerHeight)
        .map(({ row, cell }) => ({ row: box(row), cell: box(cell) }))
    }, ROW)

  /** The table's box in the window (viewport pixels): the window's scroll bar fades on its own. */
  const tableInView = () =>
    page.evaluate((rowSel) => {
      const scale = devicePixelRatio
      const r = document.querySelector(rowSel).closest('table').getBoundingClientRect()
      const top = Math.max(0, r.top)
      const bottom = Math.min(innerHeight, r.bottom)
      return { x: Math.round(r.left * scale), y: Math.round(top * scale), width: Math.round(r.width * scale), height: Math.round((bottom - top) * scale) }
    }, ROW)

  const pixelAt = (png, x, y) => png.data.readUInt32BE((y * png.width + x) * 4)

  // The window draws the rounded edge of a chip or button a shade apart from one frame to the next;
  // a pixel differs when a colour channel moves by more than that.
  const SHADE = 2
  function unlike(a, b, offset) {
    for (let c = 0; c < 3; c++) if (Math.abs(a.data[offset + c] - b.data[offset + c]) > SHADE) return true
    return false
  }

  /** Whether the region holds anything but one colour: a painted cell has text in it. */
  function inked(png, { x, y, width, height }) {
    const first = pixelAt(png, x, y)
    for (let j = y; j < y + height; j++) for (let i = x; i < x + width; i++) if (pixelAt(png, i, j) !== first) return true
    return false
  }

  /** The number of pixels in `region` (default: all) that differ between two pictures of one size. */
  function differing(a, b, { x = 0, y = 0, width = a.width, height = a.height } = {}) {
    assert.deepEqual([a.width, a.height], [b.width, b.height])
    let count = 0
    for (let j = y; j < y + height; j++) for (let i = x; i < x + width; i++) if (unlike(a, b, (j * a.width + i) * 4)) count++
    return count
  }

  /**
   * Runs `change` in the page (an async function given `{ typeInSearch, flush, scroller, narrow, other }`:
   * `flush()` lets the page redraw its rows before the frame; `narrow` and `other` the screen's
   * searches), then waits until two frames are drawn.
   */
  const runChange = (change) => page.evaluate(`(${inPage})(${change}, ${JSON.stringify([SEARCH, screen.narrow, screen.other])})`)

  async function inPage(change, [searchSel, narrow, other]) {
    const typeInSearch = (text) => {
      const input = document.querySelector(searchSel)
      input.value = text
      input.dispatchEvent(new Event('input', { bubbles: true }))
    }
    const flush = () => new Promise((resolve) => queueMicrotask(resolve))
    const scroller = document.querySelector('main.app-shell__content')
    await change({ typeInSearch, flush, scroller, narrow, other })
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
  }

  // Pictures of the whole list at each scroll place and size, taken as the table first came: what
  // the same rows must look like after any change.
  const reference = new Map()
  const referenceKey = (size, scroll) => `${size.height}:${scroll}`

  before(async () => {
    programWindow = await startWindow({ colorScheme: 'light', viewport: SIZE })
    page = programWindow.page
    // A fresh home: the connect screen first, then the frame once the roaster works offline.
    await page.click(testId('use-offline'))
    await page.waitForSelector(testId('app-shell'))
    await screen.seed(invoke)
    // Passing through another destination opens the screen afresh, with the rows written above.
    await page.click(testId('nav-live'))
    await page.click(testId(screen.nav))
    await countIs(ROWS)
    await page.waitForSelector(ROW)
    for (const size of [LARGER, SIZE]) {
      await page.setViewportSize(size)
      for (const scroll of [0, 0.5]) {
        await scrollTo(scroll)
        await settled()
        reference.set(referenceKey(size, scroll), await picture())
      }
    }
    await scrollTo(0)
  })

  after(async () => {
    await programWindow?.close()
  })

  const NARROW = async ({ typeInSearch, narrow }) => typeInSearch(narrow)
  const CLEAR = async ({ typeInSearch }) => typeInSearch('')
  const cases = [
    {
      what: 'a search, then its clearing',
      scroll: 0,
      changes: [NARROW, CLEAR],
    },
    {
      what: 'a search and its clearing within one frame',
      scroll: 0,
      changes: [
        async ({ typeInSearch, flush, narrow }) => {
          typeInSearch(narrow)
          await flush()
          typeInSearch('')
          await flush()
        },
      ],
    },
    {
      what: 'scrolled half way, a search, then its clearing',
      scroll: 0.5,
      changes: [NARROW, CLEAR],
    },
    {
      what: 'the window scrolled in the frame of the change',
      scroll: 0.5,
      // The change comes at the top; the frame then draws the list half way down.
      start: 0,
      changes: [
        async ({ typeInSearch, flush, scroller, other }) => {
          typeInSearch(other)
          await flush()
          typeInSearch('')
          await flush()
          scroller.scrollTop = Math.round((scroller.scrollHeight - scroller.clientHeight) * 0.5)
        },
      ],
    },
    {
      what: 'two pages forward and back, each twice within a frame',
      scroll: 0,
      changes: [
        async ({ flush }) => {
          const next = document.querySelectorAll('.table-pager .v-btn')[1]
          next.click()
          await flush()
          next.click()
          await flush()
        },
        async ({ flush }) => {
          const previous = document.querySelectorAll('.table-pager .v-btn')[0]
          previous.click()
          await flush()
          previous.click()
          await flush()
        },
      ],
    },
    {
      what: 'the window resized right after a change',
      scroll: 0,
      changes: [NARROW, CLEAR],
      resize: LARGER,
    },
  ]

  test('after a filter or page change every row the window shows is painted, as it was before', async () => {
    for (const { what, scroll, start = scroll, changes, resize } of cases) {
      await page.setViewportSize(SIZE)
      await scrollTo(start)
      await settled()
      for (const change of changes) {
        await runChange(change)
        if (resize) await page.setViewportSize(resize)
        await settled()
      }
      await countIs(ROWS)
      const size = resize ?? SIZE
      await scrollTo(scroll)
      await settled()
      const now = await picture()
      const rows = await rowsInView()
      const bare = rows.filter(({ cell }) => !inked(now, cell)).length
      const changed = differing(now, reference.get(referenceKey(size, scroll)), await tableInView())
      if (bare > 0 || changed > 0) await page.keepScreenshot(what)
      assert.equal(bare, 0, `${what}: rows in the window painted without their text (screenshots in ${programWindow.screenshotDir})`)
      assert.equal(changed, 0, `${what}: pixels unlike the list as it first came (screenshots in ${programWindow.screenshotDir})`)
    }
    assert.deepEqual(page.pageErrors, [])
  })
}
