import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { computed, h, nextTick, readonly, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import { i18n, setLocale } from '../../src/i18n/index.js'
import '../support/overlayGlobals.js'

// The connection the screen drives; each test decides what connect answers.
const fake = vi.hoisted(() => ({ connection: null }))
vi.mock('../../src/modules/connection/index.js', async (importOriginal) => ({
  ...(await importOriginal()),
  useConnection: () => fake.connection,
}))

const { default: ConnectScreen } = await import('../../src/components/connect/ConnectScreen.vue')
const { default: AuthFeatureCarousel } = await import('../../src/components/connect/AuthFeatureCarousel.vue')
const { reconcileNeeded } = await import('../../src/components/connect/firstConnect.js')
const { useAppMode } = await import('../../src/modules/appMode.js')
const { afterFirstPaint } = await import('../../src/modules/afterFirstPaint.js')
const { useNavigation } = await import('../../src/modules/navigation.js')

// Whether the screen has sent the page into the frame at the schedule.
const enteredApp = () => useAppMode().appMode.value === 'app' && useNavigation().active.value === 'schedule'

function fakeConnection() {
  const host = ref('')
  const mode = ref('auth')
  return {
    host: readonly(host),
    isAuth: computed(() => mode.value === 'auth'),
    connect: vi.fn(async () => ({ ok: false, reason: 'invalid_uri' })),
    goOffline: vi.fn(async () => {}),
    // Like the real connect: the connection is up at once, its writes finish later (`writes`).
    succeedWith(value, { writes = Promise.resolve() } = {}) {
      this.connect.mockImplementationOnce(async () => {
        host.value = value
        mode.value = 'connected'
        await writes
        return { ok: true }
      })
    },
  }
}

const mounted = []

function mountScreen(component = ConnectScreen, props = { version: '1.1.34' }) {
  const wrapper = mount(component, {
    props,
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n] },
  })
  mounted.push(wrapper)
  return wrapper
}

const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`)
const input = () => byTestId('connection-input').querySelector('input')

async function type(wrapper, text) {
  await wrapper.find('[data-testid="connection-input"] input').setValue(text)
}

beforeEach(() => {
  fake.connection = fakeConnection()
  localStorage.clear()
  useAppMode().setAppMode('auth')
  useNavigation().navigate('live')
})

afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  document.body.innerHTML = ''
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('ConnectScreen', () => {
  it('enables Connect only for text starting with the scheme, shows the reason text, and locks the form during an attempt', async () => {
    const wrapper = mountScreen()
    await nextTick()
    const button = () => byTestId('connect-button')
    expect(button().disabled).toBe(true)
    // The field takes the focus once the screen is painted.
    await vi.waitFor(() => expect(document.activeElement).toBe(input()))
    expect(input().getAttribute('placeholder')).toBe('quillmor://qmr_live_…@roastery.example')
    expect(byTestId('connect-footer').textContent.trim()).toBe('Quillmor Ruzazoz · Version 1.1.34')
    const logo = document.querySelector('[data-testid="connect-logo"]')
    expect(logo.getAttribute('alt')).toBe('Quillmor')
    expect(logo.getAttribute('src')).toMatch(/quillmor-logo-inline/)

    for (const [text, enabled] of [
      ['QUILLMOR://qmr_live_x@h.example', false],
      ['https://h.example', false],
      ['   ', false],
      ['  quillmor://not-a-token', true],
    ]) {
      await type(wrapper, text)
      expect(button().disabled, text).toBe(!enabled)
    }

    button().click()
    await flushPromises()
    expect(fake.connection.connect).toHaveBeenCalledWith('  quillmor://not-a-token')
    expect(byTestId('connect-error').textContent).toContain("That doesn't look like a Quillmor connection string.")
    expect(input().value).toBe('  quillmor://not-a-token')

    let answer
    fake.connection.connect.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    button().click()
    await nextTick()
    expect(byTestId('connect-error')).toBeNull()
    expect(button().disabled).toBe(true)
    expect(input().disabled).toBe(true)
    expect(byTestId('use-offline').disabled).toBe(true)
    answer({ ok: false, reason: 'network_error' })
    await flushPromises()
    expect(byTestId('connect-error').textContent).toContain("Couldn't reach your Quillmor account.")
    expect(button().disabled).toBe(false)
    expect(input().disabled).toBe(false)
    expect(enteredApp()).toBe(false)
  })

  it('sets up no loading bar for its cards and field, which never load anything, and draws none', async () => {
    const wrapper = mountScreen()
    await nextTick()
    expect(wrapper.findAllComponents({ name: 'VCard' })).toHaveLength(4)
    expect(wrapper.findAllComponents({ name: 'VProgressLinear' })).toHaveLength(0)
    expect(document.querySelectorAll('.v-card__loader, .v-field__loader')).toHaveLength(5)
    expect(document.querySelector('.v-progress-linear')).toBeNull()
  })

  it("lays out with the grid's own classes, as the framework's container, row and columns draw them, without setting those up", async () => {
    const grid = {
      render: () =>
        h(components.VContainer, { class: 'connect-screen__body' }, () =>
          h(components.VRow, { align: 'start', justify: 'center' }, () => [
            h(components.VCol, { cols: 12, md: 6, class: 'connect-screen__pitch' }),
            h(components.VCol, { cols: 12, md: 6, lg: 5 }),
          ]),
        ),
    }
    const classesOf = (root) =>
      [root, ...root.querySelectorAll('.v-row, .v-row > *')].map((element) => [...element.classList].sort().join(' '))
    const expected = classesOf(mountScreen(grid).element)
    const wrapper = mountScreen()
    await nextTick()
    expect(classesOf(document.querySelector('.connect-screen .v-container'))).toEqual(expected)
    for (const name of ['VContainer', 'VRow', 'VCol']) expect(wrapper.findAllComponents({ name })).toHaveLength(0)
  })

  it('a focus moved elsewhere before the screen is painted stays where it was moved', async () => {
    mountScreen()
    await nextTick()
    byTestId('open-finder').focus()
    // The screen's own wait for the first paint settles before this one.
    await afterFirstPaint()
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(document.activeElement).toBe(byTestId('open-finder'))
  })

  it('a successful connect enters the app; outside the application there is no local data and no reconcile mark is written', async () => {
    const wrapper = mountScreen()
    fake.connection.succeedWith('hill.quillmor.example')
    await type(wrapper, 'quillmor://qmr_live_x1@hill.quillmor.example')
    byTestId('connect-button').click()
    await flushPromises()
    expect(enteredApp()).toBe(true)
    expect(localStorage.getItem('didadir.reconcile.completed_for.hill.quillmor.example')).toBeNull()
  })

  it('opens the frame at the schedule as the connection comes up, and keeps a destination picked before the connect finished', async () => {
    const wrapper = mountScreen()
    let finishWrites
    fake.connection.succeedWith('hill.quillmor.example', { writes: new Promise((resolve) => (finishWrites = resolve)) })
    await type(wrapper, 'quillmor://qmr_live_x1@hill.quillmor.example')
    byTestId('connect-button').click()
    await flushPromises()
    expect(enteredApp()).toBe(true)
    useNavigation().navigate('inventory')
    finishWrites()
    await flushPromises()
    expect(fake.connection.connect).toHaveBeenCalledOnce()
    expect(useNavigation().active.value).toBe('inventory')
  })

  it('Use offline goes offline and enters the app; the call to action opens the maker site in a new window', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null)
    const wrapper = mountScreen()
    await nextTick()
    byTestId('use-offline').click()
    expect(fake.connection.goOffline).toHaveBeenCalledOnce()
    expect(enteredApp()).toBe(true)
    byTestId('open-website').click()
    await flushPromises()
    expect(open).toHaveBeenCalledWith('https://quillmor.com', '_blank', 'noopener')
  })

  it('the finder link opens the four steps and Got it closes them', async () => {
    mountScreen()
    await nextTick()
    expect(byTestId('finder-dialog')).toBeNull()
    byTestId('open-finder').click()
    // The dialog's piece of script is fetched on this first opening (transformed first, here: on a
    // loaded machine that takes a while).
    const dialog = await vi.waitFor(
      () => {
        const shown = byTestId('finder-dialog')
        expect(shown?.checkVisibility()).toBe(true)
        return shown
      },
      { timeout: 30000 },
    )
    expect(dialog.textContent).toContain('Find your connection string')
    expect([...dialog.querySelectorAll('[data-step]')].map((step) => step.getAttribute('data-step'))).toEqual([
      'signIn',
      'setup',
      'generate',
      'paste',
    ])
    byTestId('finder-close').click()
    await flushPromises()
    expect(byTestId('finder-dialog')?.checkVisibility() ?? false).toBe(false)
    // Opened again, it is there without another fetch.
    byTestId('open-finder').click()
    await flushPromises()
    expect(byTestId('finder-dialog')?.checkVisibility()).toBe(true)
  })
})

describe('first-connect reconcile decision', () => {
  it('asks about local data only while neither the account nor its host of old has a choice made', async () => {
    const settings = {
      get: (key) => ({ 'reconcile.completed_for.done.example': '1', 'reconcile.completed_for.cloud.example#7': '1' })[key] ?? null,
    }
    const hasLocalData = vi.fn(async () => true)
    await expect(reconcileNeeded({ account: 'done.example#3', host: 'done.example' }, { settings, hasLocalData })).resolves.toBe(false)
    await expect(reconcileNeeded({ account: 'cloud.example#7', host: 'Cloud.Example' }, { settings, hasLocalData })).resolves.toBe(false)
    expect(hasLocalData).not.toHaveBeenCalled()
    await expect(reconcileNeeded({ account: 'cloud.example#8', host: 'cloud.example' }, { settings, hasLocalData })).resolves.toBe(true)
    await expect(reconcileNeeded({ account: 'new.example', host: 'new.example' }, { settings, hasLocalData: async () => false })).resolves.toBe(false)
    // A core that cannot tell is no answer: the caller neither asks nor takes the choice as made.
    await expect(reconcileNeeded({ account: 'new.example', host: 'new.example' }, { settings, hasLocalData: async () => Promise.reject('closed') })).rejects.toBe('closed')
  })
})

describe('AuthFeatureCarousel', () => {
  const title = () => byTestId('feature-card').querySelector('.text-subtitle-2').textContent.trim()
  const selected = () =>
    [...document.querySelectorAll('[role="tab"]')].map((dot) => `${dot.getAttribute('aria-label')}:${dot.getAttribute('aria-selected')}`)

  it('advances every 5.2 s and wraps, skips while hovered, and a chosen dot restarts the wait', async () => {
    vi.useFakeTimers()
    const wrapper = mountScreen(AuthFeatureCarousel, {})
    await nextTick()
    expect(title()).toBe("Today's roast schedule")
    // Each dot is named by its card's title, in the page's language.
    expect(selected()).toEqual([
      "Today's roast schedule:true",
      'Green coffee inventory:false',
      expect.stringMatching(/:false$/),
      expect.stringMatching(/:false$/),
      expect.stringMatching(/:false$/),
      'Green marketplace:false',
    ])

    await vi.advanceTimersByTimeAsync(5200)
    expect(title()).toBe('Green coffee inventory')

    await wrapper.trigger('mouseenter')
    await vi.advanceTimersByTimeAsync(5200 * 2)
    expect(title()).toBe('Green coffee inventory')
    await wrapper.trigger('mouseleave')

    await vi.advanceTimersByTimeAsync(4000)
    document.querySelectorAll('[role="tab"]')[5].click()
    await vi.advanceTimersByTimeAsync(1000)
    expect(title()).toBe('Green marketplace')
    expect(selected()[5]).toBe('Green marketplace:true')
    await vi.advanceTimersByTimeAsync(4100)
    expect(title()).toBe('Green marketplace')
    await vi.advanceTimersByTimeAsync(100)
    expect(title()).toBe("Today's roast schedule")

    wrapper.unmount()
    mounted.length = 0
    expect(vi.getTimerCount()).toBe(0)
  })

  it('a German page shows the cards in German', async () => {
    await setLocale('de-DE')
    try {
      mountScreen(AuthFeatureCarousel, {})
      await nextTick()
      expect(title()).toBe('Der heutige Röstplan')
      expect(document.querySelectorAll('[role="tab"]')).toHaveLength(6)
    } finally {
      setLocale('en-GB')
    }
  })
})
