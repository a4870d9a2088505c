// The bridge script that both native hosts place in the page, driven through a fake transport.
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { Window } from 'happy-dom'
import { afterAll, describe, expect, it } from 'vitest'

const source = readFileSync(resolve(__dirname, '../../../src/shell/bridge/ipc_bridge.js'), 'utf8')
const installBridge = new Function(`return (\n${source}\n)`)()

function fakeWindow() {
  const sent = []
  const win = {}
  let receive
  let fail
  installBridge(win, (r, f) => {
    receive = r
    fail = f
    return (text) => sent.push(JSON.parse(text))
  })
  return { win, ipc: win.__QUILLMOR_IPC__, sent, receive: (m) => receive(m), fail: (t) => fail(t) }
}

describe('bridge object', () => {
  it('answers each call by its id, with the value or the error text', async () => {
    const { ipc, sent, receive } = fakeWindow()
    const first = ipc.invoke('settings_all')
    const second = ipc.invoke('settings_get', { key: 'k' })
    expect(sent).toEqual([
      { id: 1, cmd: 'settings_all', args: {} },
      { id: 2, cmd: 'settings_get', args: { key: 'k' } },
    ])
    receive({ id: 2, err: 'reading setting' })
    receive({ id: 1, ok: { a: '1' } })
    receive({ id: 1, ok: 'late duplicate is ignored' })
    await expect(first).resolves.toEqual({ a: '1' })
    await expect(second).rejects.toBe('reading setting')
  })

  it('sends only well-formed text: a lone surrogate becomes U+FFFD, pairs stay', () => {
    const { ipc, sent } = fakeWindow()
    ipc.invoke('settings_set', { key: 'a\uD800b', value: '\uDC00\uD83D\uDE00\uD83D', ['k\uDBFF']: [1 / 0] })
    expect(sent[0].args).toEqual({ key: 'a\uFFFDb', value: '\uFFFD\uD83D\uDE00\uFFFD', ['k\uFFFD']: [null] })
  })

  it('cannot be replaced by the page', () => {
    const { win, ipc } = fakeWindow()
    expect(() => { win.__QUILLMOR_IPC__ = {} }).toThrow()
    expect(win.__QUILLMOR_IPC__).toBe(ipc)
    expect(Object.isFrozen(ipc)).toBe(true)
  })

  it('delivers events to listeners until they unlisten', async () => {
    const { ipc, sent, receive } = fakeWindow()
    const seen = []
    const listening = ipc.listen('menu:navigate', (e) => seen.push(e))
    expect(sent[0]).toEqual({ id: 1, cmd: 'plugin:event|listen', args: { event: 'menu:navigate' } })
    receive({ id: 1, ok: 7 })
    const unlisten = await listening
    receive({ event: 'menu:navigate', payload: 'schedule' })
    receive({ event: 'menu:capture-chart', payload: '' })
    expect(seen).toEqual([{ event: 'menu:navigate', id: 7, payload: 'schedule' }])
    const done = unlisten()
    expect(sent[1]).toEqual({ id: 2, cmd: 'plugin:event|unlisten', args: { event: 'menu:navigate', eventId: 7 } })
    receive({ id: 2, ok: null })
    await done
    receive({ event: 'menu:navigate', payload: 'roasts' })
    expect(seen).toHaveLength(1)
  })

  it('takes a message holding several events as each of them in turn, in their order', async () => {
    const { ipc, receive } = fakeWindow()
    const seen = []
    const samples = ipc.listen('hardware:samples', (e) => seen.push([e.event, e.payload, e.id]))
    receive({ id: 1, ok: 4 })
    const tick = ipc.listen('roast:tick', (e) => seen.push([e.event, e.payload, e.id]))
    receive({ id: 2, ok: 5 })
    await Promise.all([samples, tick])
    receive([
      { event: 'hardware:samples', payload: [{ id: 'bt', value: 180.5 }] },
      { event: 'roast:tick', payload: { btC: 180.5 } },
      { event: 'nobody:listens', payload: 1 },
      { event: 'hardware:samples', payload: [] },
    ])
    expect(seen).toEqual([
      ['hardware:samples', [{ id: 'bt', value: 180.5 }], 4],
      ['roast:tick', { btC: 180.5 }, 5],
      ['hardware:samples', [], 4],
    ])
  })

  it('delivers an event to the listeners it found, whatever they unlisten or listen while it is delivered', async () => {
    const { ipc, receive } = fakeWindow()
    const seen = []
    const stops = {}
    const late = []
    const listenAs = async (name, id, then = () => {}) => {
      const listening = ipc.listen('x', (e) => {
        seen.push([name, e.payload, e.id])
        then(e)
      })
      receive({ id, ok: id * 10 })
      stops[name] = await listening
    }
    // The first ends its own and the second's subscription and starts another one (the calls' ids
    // run on: 3 and 4 are the two unlistens).
    await listenAs('first', 1, (e) => {
      if (e.payload !== 1) return
      stops.first()
      stops.second()
      late.push(listenAs('third', 5))
    })
    await listenAs('second', 2)
    receive({ event: 'x', payload: 1 })
    await Promise.all(late)
    receive({ event: 'x', payload: 2 })
    expect(seen).toEqual([
      ['first', 1, 10],
      ['second', 1, 20],
      ['third', 2, 50],
    ])
  })

  it('keeps delivering to other listeners when one throws', async () => {
    const { ipc, receive } = fakeWindow()
    const seen = []
    const a = ipc.listen('x', () => { throw new Error('boom') })
    receive({ id: 1, ok: 1 })
    const b = ipc.listen('x', (e) => seen.push(e.payload))
    receive({ id: 2, ok: 2 })
    await Promise.all([a, b])
    const original = console.error
    console.error = () => {}
    try {
      receive({ event: 'x', payload: 3 })
    } finally {
      console.error = original
    }
    expect(seen).toEqual([3])
  })

  it('rejects calls in flight when the transport fails, and a refused subscription', async () => {
    const { ipc, receive, fail } = fakeWindow()
    const call = ipc.invoke('settings_all')
    const sub = ipc.listen('bad name!', () => {})
    receive({ id: 2, err: 'invalid event name' })
    await expect(sub).rejects.toBe('invalid event name')
    fail('the connection to the application closed')
    await expect(call).rejects.toBe('the connection to the application closed')
    await expect(ipc.listen('x', 'not a function')).rejects.toBe('listen needs a handler function')
  })
})

describe('link clicks', () => {
  let preventedByBridge = false
  // A page of the table's own: the bridge object is fixed once placed and its click listener stays,
  // so the page the other test files share never gets them.
  const page = new Window({ url: 'http://127.0.0.1/' })
  const { document } = page
  afterAll(() => page.happyDOM.close())
  function pageWithBridge() {
    const sent = []
    installBridge(page, () => (text) => sent.push(JSON.parse(text)))
    // Runs after the bridge's own listener: records its verdict, then keeps the test page from
    // following the link.
    page.addEventListener('click', (e) => {
      preventedByBridge = e.defaultPrevented
      e.preventDefault()
    })
    return sent
  }

  // The bridge object is fixed once placed, so one page serves the whole table.
  const sent = pageWithBridge()

  const cases = [
    { name: 'target _blank https', href: 'https://example.com/a', target: '_blank', init: {}, opens: true },
    { name: 'control-click http', href: 'http://example.com/', target: '', init: { ctrlKey: true }, opens: true },
    { name: 'shift-click mailto', href: 'mailto:roast@example.com', target: '', init: { shiftKey: true }, opens: true },
    { name: 'target _blank tel', href: 'tel:+431234', target: '_blank', init: {}, opens: true },
    { name: 'plain click stays in the page', href: 'https://example.com/', target: '', init: {}, opens: false },
    { name: 'command-click is left alone', href: 'https://example.com/', target: '_blank', init: { metaKey: true }, opens: false },
    { name: 'option-click is left alone', href: 'https://example.com/', target: '_blank', init: { altKey: true }, opens: false },
    { name: 'other button', href: 'https://example.com/', target: '_blank', init: { button: 1 }, opens: false },
    { name: 'javascript: never opens', href: 'javascript:alert(1)', target: '_blank', init: {}, opens: false },
    { name: 'file: never opens', href: 'file:///etc/passwd', target: '_blank', init: {}, opens: false },
  ]

  it.each(cases)('$name', ({ href, target, init, opens }) => {
    sent.length = 0
    const link = document.createElement('a')
    link.href = href
    if (target) link.target = target
    const inner = document.createElement('span')
    link.appendChild(inner)
    document.body.appendChild(link)
    const click = new page.MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init })
    inner.dispatchEvent(click)
    document.body.removeChild(link)
    if (opens) {
      expect(sent).toEqual([{ id: sent[0]?.id, cmd: 'plugin:opener|open_url', args: { url: link.href } }])
    } else {
      expect(sent).toEqual([])
    }
    expect(preventedByBridge).toBe(opens)
  })

  it('leaves a click the page already handled alone', () => {
    sent.length = 0
    const link = document.createElement('a')
    link.href = 'https://example.com/'
    link.target = '_blank'
    link.addEventListener('click', (e) => e.preventDefault())
    document.body.appendChild(link)
    preventedByBridge = false
    link.dispatchEvent(new page.MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }))
    document.body.removeChild(link)
    expect(sent).toEqual([])
  })
})
