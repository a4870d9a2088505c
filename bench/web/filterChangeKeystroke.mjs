// A filter change as a user feels it: from a real keystroke's own time stamp (the keydown event's
// timeStamp, set when the browser took the key in, so any wait for a busy page counts) to the end of
// the painted frame that shows the change. The keystroke is sent through the browser's input
// pipeline: the field's text is selected, then one key replaces it (Ctrl+V pasting the needle, or
// Backspace for an empty needle), so each change is one keystroke and one input event.
//
// Which frame paints a change: the page notes when the change reached the DOM (the input event for
// the field's own text; for the list, the moment its count first reads the new figure, seen by a
// mutation observer) and, for every frame from the keystroke on, when its animation-frame callbacks
// started and when its main-thread work ended (a task posted from those callbacks runs once the
// frame is drawn). The first frame whose work ended after the change paints it. That frame is on
// screen at the next frame's start (the next frame's callbacks' time stamp, its vsync), or when its
// own work ended if that was later: that is the end point taken.

/** Selects the field's text and puts the needle on the clipboard; nothing is typed yet. */
async function prepare(page, selector, value) {
  await page.locator(selector).focus()
  await page.keyboard.press('ControlOrMeta+A')
  if (value !== '') await page.evaluate((text) => navigator.clipboard.writeText(text), value)
}

/** Arms the recorder once the page has gone idle and a frame has just been drawn. */
function arm(page, { selector, countSelector, expected }) {
  return page.evaluate(
    ([sel, countSel, want]) =>
      new Promise((armed) => {
        const field = document.querySelector(sel)
        const shown = () => countSel === null || document.querySelector(countSel)?.textContent === want
        const frames = []
        let keyAt = null
        let inputAt = null
        let shownAt = null
        let looping = false
        let finish = null
        window.__filterKeystroke = new Promise((resolve, reject) => {
          finish = resolve
          setTimeout(() => reject(new Error('no painted frame showed the change within 30 s')), 30000)
        })
        const onKey = (e) => {
          if (e.key !== 'Control' && e.key !== 'Meta') keyAt = e.timeStamp
        }
        const observer = new MutationObserver(() => {
          if (shownAt === null && inputAt !== null && shown()) shownAt = performance.now()
        })
        const painted = (at) => frames.findIndex((f) => f.after !== null && f.after > at)
        const end = (n) => Math.max(frames[n + 1].ts, frames[n].after)
        const tryFinish = () => {
          if (inputAt === null || shownAt === null) return false
          const input = painted(inputAt)
          const list = painted(shownAt)
          if (input < 0 || list < 0 || frames.length <= Math.max(input, list) + 1) return false
          observer.disconnect()
          window.removeEventListener('keydown', onKey, true)
          field.removeEventListener('input', onInput, true)
          finish({ input: end(input) - keyAt, list: end(list) - keyAt, inputFrame: input, listFrame: list })
          return true
        }
        const step = (ts) => {
          const frame = { ts, after: null }
          frames.push(frame)
          if (tryFinish()) return
          const channel = new MessageChannel()
          channel.port1.onmessage = () => {
            frame.after = performance.now()
            tryFinish()
          }
          channel.port2.postMessage(null)
          requestAnimationFrame(step)
        }
        function onInput() {
          if (inputAt !== null) return
          inputAt = performance.now()
          if (shown()) shownAt = inputAt
          if (!looping) {
            looping = true
            requestAnimationFrame(step)
          }
        }
        window.addEventListener('keydown', onKey, true)
        field.addEventListener('input', onInput, true)
        observer.observe(document.body, { subtree: true, childList: true, characterData: true })
        requestIdleCallback(() => requestAnimationFrame(() => setTimeout(armed, 0)), { timeout: 1000 })
      }),
    [selector, countSelector, expected],
  )
}

/** One filter change by a real keystroke; resolves { input, list } in ms from the keystroke's time stamp. */
export async function keystrokeToPaintedFrame(page, { selector, value, countSelector = null, expected = null }) {
  await prepare(page, selector, value)
  await arm(page, { selector, countSelector, expected })
  await page.keyboard.press(value === '' ? 'Backspace' : 'ControlOrMeta+V')
  const result = await page.evaluate(() => window.__filterKeystroke)
  const now = await page.evaluate((sel) => document.querySelector(sel).value, selector)
  if (now !== value) throw new Error(`the keystroke left ${JSON.stringify(now)} in the field, not ${JSON.stringify(value)}`)
  return result
}

export function spread(list) {
  const sorted = list.slice().sort((a, b) => a - b)
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
  return { min: sorted[0], median: at(0.5), p90: at(0.9) }
}
