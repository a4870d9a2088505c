// What a table's first frame after a keystroke in its search draws, read inside the page: the
// browser tests of the inventory's and the schedule's search share it. `table` names the search
// field, the count and the table's rows by selector.

/**
 * Types `value` into the search and reads, in the callbacks of the first frame after the keystroke
 * (which run before that frame is drawn), what it draws: the search's text, the count, the pager's
 * range (empty without a pager), and the rows in the window with whether each is drawn and its texts.
 */
export function typeAndReadFirstFrame(page, table, value) {
  return page.evaluate(
    ([{ search, count, rows: rowsSel }, text]) =>
      new Promise((resolve) => {
        const input = document.querySelector(search)
        input.value = text
        input.dispatchEvent(new Event('input', { bubbles: true }))
        requestAnimationFrame(() => {
          const rows = [...document.querySelectorAll(rowsSel)]
          // A row is drawn when it is visible and inside any clip of its table body.
          const body = rows[0]?.parentElement
          const bodyBox = body?.getBoundingClientRect()
          const inset = /^inset\(([\d.]+)px(?: [\d.]+px)? ([\d.]+)px/.exec(body ? getComputedStyle(body).clipPath : '')
          const drawnBand = bodyBox && { top: bodyBox.top + (inset ? Number(inset[1]) : 0), bottom: bodyBox.bottom - (inset ? Number(inset[2]) : 0) }
          const inView = rows
            .map((row, place) => ({ row, place, box: row.getBoundingClientRect() }))
            .filter(({ box }) => box.bottom > 0 && box.top < innerHeight)
            .map(({ row, place, box }) => ({
              place,
              drawn: getComputedStyle(row).visibility === 'visible' && box.top >= drawnBand.top && Math.min(box.bottom, innerHeight) <= drawnBand.bottom,
              texts: [...row.cells].map((cell) => cell.textContent.trim()),
            }))
          resolve({
            search: input.value,
            count: document.querySelector(count)?.textContent,
            pager: document.querySelector('.table-pager')?.textContent.replace(/\s+/g, ' ').trim() ?? '',
            inView,
          })
        })
      }),
    [table, value],
  )
}

/** Waits until every row is drawn: no clip left on the table body and every row visible. */
export const everyRowDrawn = (page, table) =>
  page.waitForFunction((rowsSel) => {
    const rows = [...document.querySelectorAll(rowsSel)]
    const clip = rows[0] ? getComputedStyle(rows[0].parentElement).clipPath : 'none'
    return clip === 'none' && rows.every((row) => getComputedStyle(row).visibility === 'visible')
  }, table.rows)

/** The rows' texts once drawn, and the pager's range (empty without a pager). */
export const settledRows = (page, table) =>
  page.evaluate(
    (rowsSel) => ({
      rows: [...document.querySelectorAll(rowsSel)].map((row) => [...row.cells].map((cell) => cell.textContent.trim())),
      pager: document.querySelector('.table-pager')?.textContent.replace(/\s+/g, ' ').trim() ?? '',
    }),
    table.rows,
  )

/** Scrolls the frame's content to `fraction` of its height. */
export const scrollContentTo = (page, fraction) =>
  page.evaluate((f) => {
    const scroller = document.querySelector('main.app-shell__content')
    scroller.scrollTop = Math.round((scroller.scrollHeight - scroller.clientHeight) * f)
  }, fraction)
