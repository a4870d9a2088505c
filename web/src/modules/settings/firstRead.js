// The native settings table, followed and read for the page's one settings store (index.js). The
// page's entry (main.js) starts both as soon as its small script runs: the root is mounted only once
// the table has answered (the chosen language may be known only there), and asked once the start-up's
// script had all arrived and been evaluated, the answer came after everything else the first screen
// waits for. The store then takes the running read over instead of asking again.
import { isDesktopShell, listenEvent } from '../../native/index.js'
import { settingsAll } from '../../native/settings.js'

let started = null

/**
 * Subscribes to the changes stored elsewhere, then reads the whole table, in that order so that no
 * change made after the read goes unheard. Once per page, and only inside the application.
 */
export function startFirstRead() {
  if (started || !isDesktopShell()) return
  const read = { follow: null, changedMeanwhile: false }
  const subscribed = listenEvent('settings:changed', (event) => {
    if (read.follow) read.follow(event)
    else read.changedMeanwhile = true
  })
  const answer = settingsAll()
  // A failure is the store's to report once it takes the read over, not an unhandled one before.
  subscribed.catch(() => {})
  answer.catch(() => {})
  started = { read, subscribed, answer }
}

/**
 * The store's way to the table: `follow` hears every change stored elsewhere from now on,
 * `subscribed` settles as the subscription does, and `readAll()` answers the whole table. A read
 * started ahead serves the first `readAll()`, unless a change was stored meanwhile, which it may
 * not hold: that first call reads the table again, as every later call does.
 */
export function followSettingsTable(follow) {
  const ahead = started
  started = null
  if (!ahead) return { subscribed: listenEvent('settings:changed', follow), readAll: settingsAll }
  ahead.read.follow = follow
  let firstAnswer = ahead.read.changedMeanwhile ? null : ahead.answer
  return {
    subscribed: ahead.subscribed,
    readAll() {
      const answer = firstAnswer ?? settingsAll()
      firstAnswer = null
      return answer
    },
  }
}
