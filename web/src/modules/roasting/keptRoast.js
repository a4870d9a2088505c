// The roast in progress is kept by the core, out of reach of whatever ends a page: a page that opens
// takes it up where it stands (its clock, its whole curve, its marks and setpoints, its drop
// dialog), and every open page follows what another page hands the core, so that all of them show
// the one roast.
import { isDesktopShell, listenEvent } from '../../native/index.js'
import { getLiveRoast } from '../../native/roasts.js'
import { takeUpLiveSamples } from '../live/liveSamples.js'
import { PAGE_ID } from './pageId.js'
import { useRoastSession } from './useRoastSession.js'

let following = null

const fromAnotherPage = (payload) => payload && payload.pageId !== PAGE_ID

/**
 * Takes up the roast the core keeps, if there is one, and from then on follows the roast as other
 * pages change it. `shown({ interrupted })` is called after each take-up (the caller brings the
 * roast into view and says when the program had stopped during it); `ended()` when another page
 * let the roast go.
 */
export function followKeptRoast({ shown, ended }) {
  if (!isDesktopShell()) return Promise.resolve()
  following ??= start({ shown, ended })
  return following
}

async function start({ shown, ended }) {
  const session = useRoastSession()

  async function takeUp({ takeNotice }) {
    const kept = await getLiveRoast({ takeNotice })
    if (!kept?.state) return
    const entries = Array.isArray(kept.entries) ? kept.entries : []
    takeUpLiveSamples(entries, kept.chargeIndex ?? 0, kept.state.chargeDriverElapsed)
    session.takeUp(kept.state)
    shown({ interrupted: kept.interrupted === true })
  }

  await listenEvent('roast:live-held', ({ payload }) => {
    if (!fromAnotherPage(payload) || !payload.state) return
    // A mark on the same roast is taken as it is; a roast charged elsewhere comes with its curve.
    if (payload.state.uuid === session.uuid.value) session.takeUp(payload.state)
    else takeUp({ takeNotice: false }).catch((error) => console.error('[keptRoast] taking up the roast failed', error))
  })
  await listenEvent('roast:live-released', ({ payload }) => {
    if (!fromAnotherPage(payload) || payload.uuid !== session.uuid.value) return
    session.forget()
    ended()
  })
  // Only a page that has nothing of its own yet takes up the kept roast.
  if (session.status.value !== 'idle') return
  try {
    await takeUp({ takeNotice: true })
  } catch (error) {
    console.error('[keptRoast] taking up the roast failed', error)
  }
}
