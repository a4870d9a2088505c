import { afterEach, describe, expect, it, vi } from 'vitest'
import { i18n } from '../../src/i18n/index.js'
import { createNotice } from '../../src/modules/notice.js'
import { createRootEvents, subscribeRootEvents } from '../../src/modules/rootEvents.js'

const t = (...args) => i18n.global.t(...args)

afterEach(() => {
  delete window.__QUILLMOR_IPC__
})

// The root's desktop commands reach the core through the native door, over this bridge object.
function setup({ capture = () => null, invoke = vi.fn(async () => null) } = {}) {
  window.__QUILLMOR_IPC__ = { invoke, listen: vi.fn() }
  const notice = createNotice()
  const calls = { navigate: [], appMode: [], preferences: [] }
  const logger = { error: vi.fn(), warn: vi.fn() }
  const root = createRootEvents({
    t,
    navigate: (id) => calls.navigate.push(id),
    setAppMode: (mode) => calls.appMode.push(mode),
    openPreferences: (section) => calls.preferences.push(section),
    notice,
    capture,
    logger,
  })
  const shown = () => ({ ...notice.state })
  return { root, calls, notice, shown, invoke, logger }
}

describe('menu events', () => {
  it.each([
    [' roasts ', ['roasts'], ['app']],
    ['green-beans', ['green-beans'], ['app']],
    ['settings', [], []],
    ['', [], []],
    [null, [], []],
  ])('navigate %j goes to %j and sets the app mode %j', (payload, navigate, appMode) => {
    const { root, calls } = setup()
    root.handlers['menu:navigate'](payload)
    expect(calls).toEqual({ navigate, appMode, preferences: [] })
  })

  it.each([
    [' team ', 'team'],
    ['   ', 'appearance'],
    ['', 'appearance'],
    [undefined, 'appearance'],
  ])('open-preferences %j opens at %j', (payload, section) => {
    const { root, calls } = setup()
    root.handlers['menu:open-preferences'](payload)
    expect(calls.preferences).toEqual([section])
  })
})

describe('screenshot events', () => {
  it.each([
    [' /home/u/Pictures/shot.png ', '/home/u/Pictures/shot.png'],
    ['   ', null],
    ['', null],
  ])('saved %j shows the saved text with path %j', (payload, path) => {
    const { root, shown } = setup()
    root.handlers['screenshot:saved'](payload)
    expect(shown()).toMatchObject({ show: true, ok: true, text: 'Screenshot saved', path, sticky: false })
  })

  it.each([
    ['Grant SCREEN RECORDING access in System Settings', 'Screen Recording permission is needed to capture', true],
    ['  disk full  ', 'Could not save the screenshot: disk full', false],
    ['', 'Could not save the screenshot', false],
  ])('error %j shows %j (asks for permission: %s)', (payload, text, needsPermission) => {
    const { root, shown, logger } = setup()
    root.handlers['screenshot:error'](payload)
    expect(shown()).toMatchObject({ show: true, ok: false, text, path: null, needsPermission, sticky: needsPermission })
    expect(logger.error).toHaveBeenCalledWith('[app] screenshot failed:', payload.trim())
  })
})

describe('capture chart', () => {
  it('without a chart says so and invokes nothing', async () => {
    const { root, shown, invoke } = setup({ capture: () => null })
    await root.handlers['menu:capture-chart']()
    expect(shown()).toMatchObject({ ok: false, text: 'No chart to capture — open the live roast view first' })
    expect(invoke).not.toHaveBeenCalled()
  })

  it('sends the decoded bytes of the data URL and shows the returned path', async () => {
    // A PNG signature start, a zero byte and bytes above 127: a text decoding would mangle them.
    const bytes = [0x89, 0x50, 0x4e, 0x47, 0x00, 0xff]
    const dataUrl = `data:image/png;base64,${btoa(String.fromCharCode(...bytes))}`
    const invoke = vi.fn(async () => '/home/u/Pictures/chart.png')
    const { root, shown } = setup({ capture: () => dataUrl, invoke })
    await root.handlers['menu:capture-chart']()
    expect(invoke.mock.calls).toEqual([['save_chart_png', { bytes }]])
    expect(shown()).toMatchObject({ ok: true, text: 'Screenshot saved', path: '/home/u/Pictures/chart.png' })
  })

  it('a failed save is logged and shown as a failure without detail', async () => {
    const invoke = vi.fn(async () => Promise.reject('writing chart image: denied'))
    const { root, shown, logger } = setup({ capture: () => 'data:image/png;base64,AAAA', invoke })
    await root.handlers['menu:capture-chart']()
    expect(logger.error).toHaveBeenCalledWith('[app] save_chart_png failed', 'writing chart image: denied')
    expect(shown()).toMatchObject({ ok: false, text: 'Could not save the screenshot' })
  })
})

describe('message bar actions', () => {
  it.each([
    [false, { show: true, ok: false, text: 'Allow Quillmor in the macOS prompt, then relaunch and capture again', needsPermission: false }],
    [true, { show: false }],
  ])('a permission answer of %s leaves %j', async (answer, expected) => {
    const invoke = vi.fn(async () => answer)
    const { root, shown } = setup({ invoke })
    root.handlers['screenshot:error']('screen recording denied')
    await root.allowScreenRecording()
    expect(invoke.mock.calls).toEqual([['screenshot_permission', { prompt: true }]])
    expect(shown()).toMatchObject(expected)
  })

  it('a failed permission request is logged and the bar closes', async () => {
    const invoke = vi.fn(async () => Promise.reject('no prompt'))
    const { root, shown, logger } = setup({ invoke })
    root.handlers['screenshot:error']('Screen Recording')
    await root.allowScreenRecording()
    expect(logger.error).toHaveBeenCalledWith('[app] screenshot_permission failed', 'no prompt')
    expect(shown()).toMatchObject({ show: false })
  })

  it('show in folder reveals the path; a failure is only logged', async () => {
    const invoke = vi.fn(async () => Promise.reject('gone'))
    const { root, logger } = setup({ invoke })
    await root.reveal('/tmp/shot.png')
    expect(invoke.mock.calls).toEqual([['reveal_in_finder', { path: '/tmp/shot.png' }]])
    expect(logger.error).toHaveBeenCalledWith('[app] reveal_in_finder failed', 'gone')
  })
})

describe('a file the window saved', () => {
  it.each([
    [' /home/u/Downloads/roaster.quillmor-hw.json ', 'File saved to /home/u/Downloads/roaster.quillmor-hw.json', '/home/u/Downloads/roaster.quillmor-hw.json'],
    ['/tmp/a {b} @c.json', 'File saved to /tmp/a {b} @c.json', '/tmp/a {b} @c.json'],
  ])('%j is said as %j with its path to show', (payload, text, path) => {
    const { root, shown } = setup()
    root.handlers['download:saved'](payload)
    expect(shown()).toMatchObject({ show: true, ok: true, text, path })
  })

  it('says nothing without a path', () => {
    const { root, shown } = setup()
    root.handlers['download:saved']('  ')
    expect(shown().show).toBe(false)
  })
})

describe('subscribing the root events', () => {
  const EVENTS = ['menu:open-preferences', 'menu:navigate', 'download:saved', 'screenshot:saved', 'screenshot:error', 'menu:capture-chart']

  function fakeListen(failing = []) {
    const subscribed = []
    const released = []
    const listen = vi.fn(async (event, handler) => {
      if (failing.includes(event)) throw `cannot listen to ${event}`
      subscribed.push({ event, handler })
      return () => released.push(event)
    })
    return { listen, subscribed, released }
  }

  const handlers = () => Object.fromEntries(EVENTS.map((event) => [event, vi.fn()]))

  it('subscribes in order, hands each handler the payload and releases all on dispose', async () => {
    const { listen, subscribed, released } = fakeListen()
    const h = handlers()
    const subscription = subscribeRootEvents({ listen, handlers: h, logger: { warn: vi.fn() } })
    await subscription.ready
    expect(subscribed.map((s) => s.event)).toEqual(EVENTS)
    subscribed[1].handler({ event: 'menu:navigate', id: 3, payload: 'roasts' })
    expect(h['menu:navigate']).toHaveBeenCalledWith('roasts')
    subscription.dispose()
    expect(released).toEqual(EVENTS)
  })

  it.each([
    ['menu:open-preferences', '[app] failed to subscribe to menu:open-preferences', EVENTS.slice(1)],
    ['menu:navigate', '[app] failed to subscribe to menu:navigate', [EVENTS[0], ...EVENTS.slice(2)]],
    ['download:saved', '[app] failed to subscribe to download:saved', [...EVENTS.slice(0, 2), ...EVENTS.slice(3)]],
    ['screenshot:saved', '[app] failed to subscribe to screenshot events', EVENTS.slice(0, 3)],
    ['screenshot:error', '[app] failed to subscribe to screenshot events', EVENTS.slice(0, 4)],
  ])('a failure on %s warns %j and leaves %j subscribed', async (failing, warning, left) => {
    const { listen, subscribed } = fakeListen([failing])
    const logger = { warn: vi.fn() }
    await subscribeRootEvents({ listen, handlers: handlers(), logger }).ready
    expect(subscribed.map((s) => s.event)).toEqual(left)
    expect(logger.warn.mock.calls).toEqual([[warning, `cannot listen to ${failing}`]])
  })

  it('a subscription that completes after dispose is released at once', async () => {
    let finish
    const released = []
    const listen = vi.fn(
      () =>
        new Promise((resolve) => {
          finish = () => resolve(() => released.push('menu:open-preferences'))
        }),
    )
    const subscription = subscribeRootEvents({ listen, handlers: handlers(), logger: { warn: vi.fn() } })
    subscription.dispose()
    finish()
    await subscription.ready
    expect(released).toEqual(['menu:open-preferences'])
    expect(listen).toHaveBeenCalledTimes(1)
  })
})
