// The frames a filter change is waited for, from inside the page. An animation frame's callbacks run
// before that frame is drawn, so the frame after the one in which a state first shows has painted it.
// "input" is the keystroke's own next frame; "list" the frame that shows the filtered list, known by
// the list's count reading `expected` (null: no list to wait for, as for a bare input). Each is
// timed to that following frame's start (its callbacks' time stamp): the moment the frame before it
// goes on screen, which work queued after that frame (the list the keystroke starts) does not move.
// Every keystroke, on the screen or on the bare input, starts from the same place: once the page has
// gone idle (work the previous change left for later frames is done) and right after a frame has
// been drawn. Otherwise a keystroke sent while the page is still busy from the one before starts
// late in its frame interval, and its time to the next frame reads short for a reason that has
// nothing to do with the keystroke, so the reference would depend on what the screen did before.

/** Types `value` into the input at `selector` and resolves { input, list } in ms from the keystroke. */
export function changeAndWaitForFrames(page, { selector, value, countSelector = null, expected = null, markPrefix = null }) {
  return page.evaluate(
    ([sel, text, countSel, want, prefix]) =>
      new Promise((resolve) => {
        const type = () => {
          const input = document.querySelector(sel)
          if (prefix) performance.mark(`${prefix}-start`)
          const start = performance.now()
          input.value = text
          input.dispatchEvent(new Event('input', { bubbles: true }))
          const listShown = () => countSel === null || document.querySelector(countSel)?.textContent === want
          let frame = 0
          let inputFrame = null
          let shownIn = null
          const step = (frameStart) => {
            frame += 1
            if (frame === 2) inputFrame = frameStart - start
            if (shownIn === null && listShown()) shownIn = frame
            if (frame >= 2 && shownIn !== null && frame > shownIn) {
              if (prefix) performance.mark(`${prefix}-end`)
              resolve({ input: inputFrame, list: frameStart - start })
            } else requestAnimationFrame(step)
          }
          requestAnimationFrame(step)
        }
        // A task posted from a frame's callbacks runs once that frame has been drawn.
        requestIdleCallback(() => requestAnimationFrame(() => setTimeout(type, 0)), { timeout: 1000 })
      }),
    [selector, value, countSelector, expected, markPrefix],
  )
}

/** Types `value` and waits until the list's count reads `expected`. */
export async function settleOn(page, { search, count, value, expected }) {
  await page.locator(search).fill(value)
  await page.waitForFunction(([sel, want]) => document.querySelector(sel)?.textContent === want, [count, expected], { timeout: 60000 })
}

/**
 * What the list's count reads after each needle, typed in turn from the list as it stands: each
 * needle must change the count from the one before it (wrapping round), or a timed change could
 * not tell the filtered list from the list before it. Leaves the last needle typed, so that timed
 * changes can start over from the first.
 */
export async function expectedCounts(page, { search, count, needles }) {
  const read = () => page.evaluate((sel) => document.querySelector(sel)?.textContent ?? null, count)
  const counts = []
  for (let i = 0; i <= needles.length; i++) {
    const before = await read()
    const needle = needles[i % needles.length]
    await page.locator(search).fill(needle)
    await page.waitForFunction(([sel, was]) => (document.querySelector(sel)?.textContent ?? null) !== was, [count, before], { timeout: 60000 }).catch(() => {
      throw new Error(`the needle ${JSON.stringify(needle)} leaves the count at ${JSON.stringify(before)}: choose needles that each change it`)
    })
    if (i < needles.length) counts.push(await read())
  }
  await settleOn(page, { search, count, value: needles.at(-1), expected: counts.at(-1) })
  return counts
}
