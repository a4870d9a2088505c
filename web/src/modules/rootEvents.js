// What the application root does with the native menu and screenshot events, and the two actions
// of its message bar. Kept free of components so the answers can be checked without the bridge.
import * as nativeDesktop from '../native/desktop.js'
import { isDestination } from './navigation.js'
import { DEFAULT_PREFERENCE_SECTION as FIRST_PREFERENCE_SECTION } from './preferenceSections.js'

// A plain window event that screens raise when they need the user to connect to the cloud.
export const OPEN_CLOUD_PREFS_EVENT = 'didadir:open-cloud-prefs'

const PERMISSION_HINT = /screen recording/i

function payloadText(payload) {
  return payload === null || payload === undefined ? '' : String(payload).trim()
}

// The image part of a data URL ("data:image/png;base64,....") as the list of byte values the core
// takes; throws when the text is not Base64.
export function dataUrlBytes(dataUrl) {
  const binary = atob(dataUrl.slice(dataUrl.indexOf(',') + 1))
  const bytes = new Array(binary.length)
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
  return bytes
}

/**
 * t: the message catalogue's lookup
 * navigate(id), setAppMode(mode), openPreferences(sectionOrNull)
 * notice: { show({ ok, text, path, needsPermission }), close() }
 * capture(): a PNG data URL of the live chart, or null
 * desktop: the native desktop commands (saveChartPng, revealInFinder, screenshotPermission)
 */
export function createRootEvents({
  t,
  navigate,
  setAppMode,
  openPreferences,
  notice,
  capture,
  desktop = nativeDesktop,
  logger = console,
}) {
  const failedText = (message) => (message ? `${t('screenshot.failed')}: ${message}` : t('screenshot.failed'))

  const handlers = {
    'menu:open-preferences'(payload) {
      // The menu's plain Preferences… (Ctrl+,) opens the first section, not the one shown last.
      openPreferences(payloadText(payload) || FIRST_PREFERENCE_SECTION)
    },

    'menu:navigate'(payload) {
      const id = payloadText(payload)
      if (!isDestination(id)) return
      navigate(id)
      setAppMode('app')
    },

    'screenshot:saved'(payload) {
      notice.show({ ok: true, text: t('screenshot.saved'), path: payloadText(payload) || null })
    },

    // A file the window saved (an export): the sentence names where it went.
    'download:saved'(payload) {
      const path = payloadText(payload)
      if (path) notice.show({ ok: true, text: t('download.savedTo', { path }), path })
    },

    'screenshot:error'(payload) {
      const message = payloadText(payload)
      logger.error('[app] screenshot failed:', message)
      if (PERMISSION_HINT.test(message)) {
        notice.show({ ok: false, text: t('screenshot.permissionNeeded'), needsPermission: true })
      } else {
        notice.show({ ok: false, text: failedText(message) })
      }
    },

    async 'menu:capture-chart'() {
      const dataUrl = capture()
      if (typeof dataUrl !== 'string' || dataUrl === '') {
        notice.show({ ok: false, text: t('screenshot.noChart') })
        return
      }
      let path
      try {
        path = await desktop.saveChartPng(dataUrlBytes(dataUrl))
      } catch (error) {
        logger.error('[app] save_chart_png failed', error)
        notice.show({ ok: false, text: t('screenshot.failed') })
        return
      }
      notice.show({ ok: true, text: t('screenshot.saved'), path: payloadText(path) || null })
    },
  }

  async function reveal(path) {
    try {
      await desktop.revealInFinder(path)
    } catch (error) {
      logger.error('[app] reveal_in_finder failed', error)
    }
  }

  // The bar closes once the request is over, whether it answered or failed: a failed request
  // leaves nothing the bar could still do.
  async function allowScreenRecording() {
    let granted
    try {
      granted = await desktop.screenshotPermission(true)
    } catch (error) {
      logger.error('[app] screenshot_permission failed', error)
      notice.close()
      return
    }
    notice.close()
    if (granted === false) notice.show({ ok: false, text: t('screenshot.permissionPending') })
  }

  return { handlers, reveal, allowScreenRecording }
}

function release(unlisten) {
  try {
    Promise.resolve(unlisten?.()).catch(() => {})
  } catch {
    // The subscription is gone with the page either way.
  }
}

/**
 * Subscribes the handlers to the six events in their fixed order. The first three are tried on
 * their own; the three screenshot events are one attempt, so a failure there stops the rest of it.
 * Returns { ready: a promise that settles when every attempt is done, dispose() }; a subscription
 * that completes after dispose is released at once.
 */
export function subscribeRootEvents({ listen, handlers, logger = console }) {
  const unlisteners = []
  let disposed = false

  async function attach(event) {
    if (disposed) return
    const unlisten = await listen(event, (message) => handlers[event](message?.payload))
    if (disposed) release(unlisten)
    else unlisteners.push(unlisten)
  }

  const ready = (async () => {
    try {
      await attach('menu:open-preferences')
    } catch (error) {
      logger.warn('[app] failed to subscribe to menu:open-preferences', error)
    }
    try {
      await attach('menu:navigate')
    } catch (error) {
      logger.warn('[app] failed to subscribe to menu:navigate', error)
    }
    try {
      await attach('download:saved')
    } catch (error) {
      logger.warn('[app] failed to subscribe to download:saved', error)
    }
    try {
      await attach('screenshot:saved')
      await attach('screenshot:error')
      await attach('menu:capture-chart')
    } catch (error) {
      logger.warn('[app] failed to subscribe to screenshot events', error)
    }
  })()

  function dispose() {
    disposed = true
    for (const unlisten of unlisteners.splice(0)) release(unlisten)
  }

  return { ready, dispose }
}
