import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, nextTick } from 'vue'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import App from '../../src/App.vue'
import { i18n } from '../../src/i18n/index.js'
import { useAppMode } from '../../src/modules/appMode.js'
import { useNavigation } from '../../src/modules/navigation.js'
import { createAppVuetify } from '../../src/plugins/vuetify.js'
import { deferred, installFakeBridge, never, removeFakeBridge } from '../support/fakeBridge.js'
import { setConnection } from '../support/fakeConnection.js'
import '../support/overlayGlobals.js'

vi.mock('../../src/modules/connection/index.js', async () => {
  const { fakeConnection } = await import('../support/fakeConnection.js')
  return { useConnection: () => fakeConnection }
})

// The connect screen is its own screen with its own tests; here it only has to say it was drawn.
const connectScreen = vi.hoisted(() => ({ mounts: 0, lastVersion: null }))
vi.mock('../../src/components/connect/ConnectScreen.vue', async () => {
  const { defineComponent: define, h: render, onMounted } = await import('vue')
  const { useAppMode: appMode } = await import('../../src/modules/appMode.js')
  const { useNavigation: navigation } = await import('../../src/modules/navigation.js')
  const enterApp = () => {
    appMode().setAppMode('app')
    navigation().navigate('schedule')
  }
  return {
    // The root fetches the screen on first use and takes the module's default export.
    __esModule: true,
    default: define({
      props: { version: { type: String, default: '' } },
      setup(props) {
        onMounted(() => connectScreen.mounts++)
        return () => {
          connectScreen.lastVersion = props.version
          return render('button', { 'data-testid': 'use-offline', onClick: enterApp }, 'Use offline')
        }
      },
    }),
  }
})

const PROFILES = JSON.stringify([{ id: 'kiln', connector: 'tcp', network: { authToken: '' } }])

// Commands the root sends at start; each test replaces the ones it needs to hold or fail.
function coreCommands(overrides = {}) {
  return {
    'plugin:app|version': () => '1.1.34',
    settings_set: () => null,
    'plugin:secrets|get': () => null,
    hardware_start: () => null,
    check_for_update: () => ({ current: '1.1.34', latest: '1.1.34', updateAvailable: false, url: null, notes: null }),
    db_backup_create: () => ({}),
    db_backups_prune: () => 0,
    db_check: () => null,
    ...overrides,
  }
}

let wrapper = null

async function flush() {
  for (let i = 0; i < 6; i++) await nextTick()
  await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}

async function mountApp() {
  wrapper = mount(App, {
    attachTo: document.body,
    global: { plugins: [createAppVuetify({ components, directives }), i18n] },
  })
  await flush()
  return wrapper
}

const $ = (selector) => document.querySelector(selector)

// The root fetches its screens and dialogs on first use; fetched once here, each then arrives within
// the ticks that flush() waits.
beforeAll(() =>
  Promise.all(
    [
      '../../src/components/connect/ConnectScreen.vue',
      '../../src/components/frame/AppShell.vue',
      '../../src/components/sync/SyncStatusPill.vue',
      '../../src/components/preferences/PreferencesDialog.vue',
      '../../src/components/HelpDialog.vue',
      '../../src/components/sync/ReconcileWizardDialog.vue',
      '../../src/components/frame/UpdateBanner.vue',
      '../../src/components/frame/DevModeToolbar.vue',
      '../../src/components/frame/MessageBar.vue',
    ].map((path) => import(/* @vite-ignore */ path)),
  ),
  // A loaded machine compiles these slowly; that is no failure.
  60000,
)

beforeEach(async () => {
  connectScreen.mounts = 0
  setConnection()
  useAppMode().setAppMode('auth')
  useAppMode().setLiveState('idle')
  await useNavigation().navigate('live')
  localStorage.clear()
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  removeFakeBridge()
  document.body.innerHTML = ''
  localStorage.clear()
  vi.restoreAllMocks()
})

describe('what the root shows', () => {
  it.each(['connected', 'offline'])('with the connection %s at mount the connect screen is never drawn', async (mode) => {
    setConnection({ mode, host: 'acme.quillmor.example', tenantName: 'Acme' })
    await mountApp()
    expect(connectScreen.mounts).toBe(0)
    expect($('[data-testid="app-shell"]')).not.toBeNull()
    expect(useAppMode().appMode.value).toBe('app')
  })

  // The mode restored from the native settings can come after the page mounted.
  it.each(['connected', 'offline'])('a connection %s that arrives after mount takes the app mode with it', async (mode) => {
    localStorage.setItem('didadir.devToolbar', '1')
    await mountApp()
    expect($('[data-testid="dev-active"]').disabled).toBe(true)
    setConnection({ mode, host: 'acme.quillmor.example', tenantName: 'Acme' })
    await flush()
    expect($('[data-testid="app-shell"]')).not.toBeNull()
    expect(useAppMode().appMode.value).toBe('app')
    expect($('[data-testid="dev-active"]').disabled).toBe(false)
  })

  it('without a connection it draws the connect screen; entering the app opens the schedule', async () => {
    await mountApp()
    expect(connectScreen.mounts).toBe(1)
    expect($('[data-testid="app-shell"]')).toBeNull()
    expect($('[data-window-drag-region]')).not.toBeNull()
    expect(connectScreen.lastVersion).toBe('1.1.34')
    $('[data-testid="use-offline"]').click()
    await flush()
    expect(useAppMode().appMode.value).toBe('app')
    expect($('[data-testid="nav-schedule"]').getAttribute('aria-current')).toBe('page')
    expect($('[data-testid="page-title"]').textContent).toBe('Schedule')
    expect($('[data-testid="page-subtitle"]').textContent).toBe("Today's planned and active roasts")
  })

  it('a connection that falls back to auth leads back to the connect screen', async () => {
    setConnection({ mode: 'connected', host: 'h.example' })
    await mountApp()
    expect($('[data-testid="app-shell"]')).not.toBeNull()
    setConnection({ mode: 'auth' })
    await flush()
    expect(useAppMode().appMode.value).toBe('auth')
    expect($('[data-testid="app-shell"]')).toBeNull()
    expect(connectScreen.mounts).toBe(1)
  })

  it.each([
    [null, false],
    ['0', false],
    ['1', true],
  ])('the developer toolbar flag %j shows the toolbar: %s', async (flag, shown) => {
    if (flag !== null) localStorage.setItem('didadir.devToolbar', flag)
    await mountApp()
    expect($('[data-testid="dev-toolbar"]') !== null).toBe(shown)
  })

  it('a credential store that could not keep the token leaves an error notice that stays', async () => {
    setConnection({ mode: 'connected', host: 'h.example', tokenNotKept: true })
    await mountApp()
    const bar = $('[data-testid="message-bar"]')
    expect(bar.textContent).toContain('Connected for this session only')
    expect(bar.getAttribute('data-sticky')).toBe('true')
  })
})

describe('start-up', () => {
  it('subscribes to the six events first, then starts the launch profile, checks for an update, then takes the due backup', async () => {
    localStorage.setItem('didadir.hardware.profiles', PROFILES)
    localStorage.setItem('didadir.hardware.activeProfileId', 'kiln')
    const { useSettings } = await import('../../src/modules/settings/index.js')
    await useSettings().loadAll()
    const bridge = installFakeBridge(coreCommands())
    await mountApp()
    // The launch tasks come once the first screen has been painted.
    await vi.waitFor(() => expect(bridge.log).toContain('invoke db_backups_prune'))
    // The hardware intake's own subscriptions, made by the launch start, are checked with the intake,
    // and the following of another window's account switch with the sync.
    const order = bridge.log.filter(
      (line) =>
        (line.startsWith('listen') && !/ (roast|hardware|sync):/.test(line)) ||
        /hardware_start|check_for_update|db_backup/.test(line),
    )
    expect(order).toEqual([
      'listen menu:open-preferences',
      'listen menu:navigate',
      'listen download:saved',
      'listen screenshot:saved',
      'listen screenshot:error',
      'listen menu:capture-chart',
      'invoke hardware_start',
      'invoke check_for_update',
      'invoke db_backup_create',
      'invoke db_backups_prune',
    ])
  })

  it('while the update server never answers, the menu already works', async () => {
    const bridge = installFakeBridge(coreCommands({ check_for_update: never }))
    await mountApp()
    await vi.waitFor(() => expect(bridge.log).toContain('invoke check_for_update'))
    expect(bridge.emit('menu:navigate', ' roasts ')).toBe(true)
    await flush()
    expect(useAppMode().appMode.value).toBe('app')
    expect($('[data-testid="nav-roasts"]').getAttribute('aria-current')).toBe('page')
    expect($('[data-testid="page-title"]').textContent).toBe('Roasts')
  })

  it('a failed launch start and a failed update check leave the page working', async () => {
    localStorage.setItem('didadir.hardware.profiles', PROFILES)
    localStorage.setItem('didadir.hardware.activeProfileId', 'kiln')
    const { useSettings } = await import('../../src/modules/settings/index.js')
    await useSettings().loadAll()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const bridge = installFakeBridge(
      coreCommands({
        hardware_start: () => Promise.reject('invalid profile JSON: bad port'),
        check_for_update: () => Promise.reject('no route to host'),
      }),
    )
    setConnection({ mode: 'offline' })
    await mountApp()
    // The launch tasks come once the first screen has been painted.
    await vi.waitFor(() => expect(bridge.log).toContain('invoke check_for_update'))
    await flush()
    // The frame's own screens may warn of the commands this fake core lacks; the start-up warns once.
    expect(warn.mock.calls.filter(([text]) => String(text).startsWith('[app]'))).toEqual([
      ['[app] hardware auto-connect skipped', 'invalid profile JSON: bad port'],
    ])
    expect($('[data-testid="update-banner"]')).toBeNull()
    expect($('[data-testid="app-shell"]')).not.toBeNull()
  })

  it('a damaged database file found after start is named in a notice that stays, with the way back', async () => {
    installFakeBridge(
      coreCommands({
        db_check: () => ({ file: '/d/didadir.sqlite', problem: 'SQLite found damage', backups: '/d/backups' }),
      }),
    )
    await mountApp()
    await vi.waitFor(() =>
      expect($('[data-testid="message-bar"]')?.textContent).toContain(
        i18n.global.t('app.databaseDamaged', { file: '/d/didadir.sqlite', backups: '/d/backups' }),
      ),
    )
    expect($('[data-testid="message-bar"]').getAttribute('data-sticky')).toBe('true')
  })

  it('a start-up piece that cannot be loaded is said in a notice, not only on the console', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    vi.doMock('../../src/modules/backgroundStart.js', () => {
      throw new Error('the piece could not be fetched')
    })
    try {
      installFakeBridge(coreCommands())
      await mountApp()
      await vi.waitFor(() =>
        expect($('[data-testid="message-bar"]')?.textContent).toContain(i18n.global.t('app.startTasksFailed')),
      )
      expect($('[data-testid="message-bar"]').getAttribute('data-sticky')).toBe('true')
    } finally {
      vi.doUnmock('../../src/modules/backgroundStart.js')
      error.mockRestore()
    }
  })

  it('shows the update banner when the core reports a newer release', async () => {
    installFakeBridge(
      coreCommands({
        check_for_update: () => ({ current: '1.1.34', latest: '1.2.0', updateAvailable: true, url: 'https://u.example/d', notes: null }),
      }),
    )
    await mountApp()
    await vi.waitFor(() => expect($('[data-testid="update-banner"]')?.textContent).toContain('Ruzazoz 1.2.0 is available.'))
    $('[data-testid="update-close"]').click()
    await flush()
    expect($('[data-testid="update-banner"]')).toBeNull()
  })

  it('outside the application subscribes to nothing and still shows the page', async () => {
    const warn = vi.spyOn(console, 'warn')
    await mountApp()
    expect(warn).not.toHaveBeenCalled()
    expect(connectScreen.mounts).toBe(1)
  })

  it('unmounting releases the six subscriptions and the window listener', async () => {
    const bridge = installFakeBridge(coreCommands())
    setConnection({ mode: 'offline' })
    await mountApp()
    window.dispatchEvent(new Event('didadir:open-cloud-prefs'))
    await flush()
    expect($('[data-testid="preferences-dialog"]').getAttribute('data-section')).toBe('cloud')
    wrapper.unmount()
    wrapper = null
    const rootEvents = ['download:saved', 'menu:capture-chart', 'menu:navigate', 'menu:open-preferences', 'screenshot:error', 'screenshot:saved']
    expect(bridge.released.sort()).toEqual(rootEvents)
    // The stores the start-up tasks begin live for the page, not for the root: whether their
    // listeners were set up on this bridge or an earlier test's depends on when the first paint
    // came. The root's own are all gone.
    expect(bridge.listening().filter((event) => rootEvents.includes(event))).toEqual([])
  })
})

describe('the frame', () => {
  async function mountFrame(commands = {}) {
    const bridge = installFakeBridge(coreCommands(commands))
    setConnection({ mode: 'connected', host: 'acme.quillmor.example', tenantName: 'Acme Roasters' })
    await mountApp()
    return bridge
  }

  it('the rail lists the eight destinations; a click on another navigates, on the active one does nothing', async () => {
    const bridge = await mountFrame()
    const rail = [...document.querySelectorAll('[data-testid^="nav-"]')]
    expect(rail.map((b) => b.textContent.trim())).toEqual([
      'Live Roast', 'Schedule', 'Roasts', 'Inventory', 'Green Beans', 'Coffee Profiles', 'Cuppings', 'Buy Green',
    ])
    expect($('[data-testid="page-title"]').textContent).toBe('Live Roast')
    expect($('[data-testid="page-subtitle"]')).toBeNull()
    // The live screen loads with its own chunk.
    await vi.waitFor(() => expect($('[data-testid="chart-options"]')).not.toBeNull(), { timeout: 30000 })

    $('[data-testid="nav-live"]').click()
    await flush()
    expect(bridge.log).not.toContain('invoke settings_set')

    $('[data-testid="nav-roasts"]').click()
    await flush()
    expect($('[data-testid="nav-roasts"]').getAttribute('aria-current')).toBe('page')
    expect($('[data-testid="nav-live"]').hasAttribute('aria-current')).toBe(false)
    expect($('[data-testid="page-title"]').textContent).toBe('Roasts')
    await vi.waitFor(() => expect($('[data-testid="destination-roasts"]')).not.toBeNull(), { timeout: 60000 })
    expect(bridge.log).toContain('invoke settings_set')
  }, 120000) // two lazily loaded screens: slow to transform on a loaded machine

  it.each([
    [{ mode: 'connected', host: 'acme.quillmor.example', tenantName: 'Acme Roasters' }, 'Acme Roasters'],
    [{ mode: 'connected', host: 'acme.quillmor.example' }, 'acme.quillmor.example'],
    [{ mode: 'connected' }, 'Connected to Quillmor'],
    [{ mode: 'offline' }, 'Offline mode'],
  ])('the connection pill for %j reads %j and opens Preferences at Cloud', async (state, text) => {
    setConnection(state)
    await mountApp()
    const pill = $('[data-testid="connection-pill"]')
    expect(pill.textContent.trim()).toBe(text)
    pill.click()
    await flush()
    expect($('[data-testid="preferences-dialog"]').getAttribute('data-section')).toBe('cloud')
  })

  it('the help and Preferences buttons carry their labels and open their dialogs', async () => {
    await mountFrame()
    expect($('[data-testid="open-help"]').getAttribute('aria-label')).toBe('Help & Guide')
    expect($('[data-testid="open-preferences"]').getAttribute('aria-label')).toBe('Preferences')
    expect($('img[alt="Quillmor"]')).not.toBeNull()
    $('[data-testid="open-help"]').click()
    await flush()
    expect($('[data-testid="help-dialog"]')).not.toBeNull()
  })

  it('menu events reach the frame: Preferences at a section, a screenshot notice', async () => {
    const bridge = await mountFrame()
    bridge.emit('menu:open-preferences', ' team ')
    await flush()
    expect($('[data-testid="preferences-dialog"]').getAttribute('data-section')).toBe('team')
    bridge.emit('screenshot:saved', '/home/u/Pictures/shot.png')
    await flush()
    const bar = $('[data-testid="message-bar"]')
    expect(bar.textContent).toContain('Screenshot saved')
    expect(bar.getAttribute('data-sticky')).toBe('false')
    expect($('[data-testid="message-reveal"]').textContent).toContain('Show in folder')
  })
})
