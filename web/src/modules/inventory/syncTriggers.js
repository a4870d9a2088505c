// When the sync engine runs: while connected it drains and then pulls at once (local changes go out
// before the cloud's copy comes in, so a pull never meets a row whose change is still unsent),
// drains every minute while events wait and whenever the window comes back into view. The watcher
// lives for the page in a scope of its own, never in the screen that first used the inventory.
import { effectScope, watch } from 'vue'

export const DRAIN_INTERVAL_MS = 60_000

/**
 * engine: { drainOutbox, pullCatalogue }; isConnected: a ref; hasPending: () => whether the outbox
 * as last loaded holds events; doc: the document whose visibility is followed.
 */
export function startSyncTriggers({ engine, isConnected, hasPending, doc = document, setTimer = setInterval, clearTimer = clearInterval }) {
  let timer = null
  const onVisible = () => {
    if (doc.visibilityState === 'visible') void engine.drainOutbox()
  }
  const scope = effectScope(true)
  scope.run(() => {
    watch(
      isConnected,
      (connected) => {
        if (connected && timer === null) {
          void engine.drainOutbox().then(() => engine.pullCatalogue())
          // The timer reads the list as last loaded; an event another module enqueued since waits
          // for the next reload or trigger.
          timer = setTimer(() => {
            if (hasPending()) void engine.drainOutbox()
          }, DRAIN_INTERVAL_MS)
          doc.addEventListener('visibilitychange', onVisible)
        } else if (!connected && timer !== null) {
          clearTimer(timer)
          timer = null
          doc.removeEventListener('visibilitychange', onVisible)
        }
      },
      { immediate: true },
    )
  })
  return {
    stop() {
      scope.stop()
      if (timer !== null) clearTimer(timer)
      timer = null
      doc.removeEventListener('visibilitychange', onVisible)
    },
  }
}
