// A view that goes is taken apart once the framework has taken it out of the page: a reference to
// any one of its elements then holds that element alone, neither the rest of the tree nor, through
// the framework's listeners, the component that drew it.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { Teleport, createApp, h, nextTick, onBeforeUnmount, ref, withDirectives } from 'vue'
import { releaseDetachedTree, vReleaseWhenGone } from '../../src/components/releaseWhenGone.js'

const flushed = () => new Promise((resolve) => setTimeout(resolve, 0))
const scriptKeys = (element) => {
  const pristine = new Set(Reflect.ownKeys(document.createElement(element.localName)))
  return Reflect.ownKeys(element).filter((key) => !pristine.has(key))
}

// Listeners as templates write them, each with the event it is dispatched as.
const LISTENERS = [
  { prop: 'onClick', event: () => new MouseEvent('click') },
  { prop: 'onKeydownCapture', event: () => new KeyboardEvent('keydown') },
  { prop: 'onTouchstartPassive', event: () => new Event('touchstart') },
  { prop: 'onFocusinOnceCapture', event: () => new Event('focusin') },
  { prop: 'onPointerEnter', event: () => new Event('pointerenter') },
  { prop: 'onUpdate:focused', event: () => new Event('update:focused') },
]

let app = null
afterEach(() => {
  app?.unmount()
  app = null
  document.body.replaceChildren()
})

function mountInDocument(component) {
  const host = document.createElement('div')
  document.body.append(host)
  app = createApp(component)
  app.mount(host)
  return host
}

describe('a view taken out of the page', () => {
  it('leaves each of its elements bare: no parent or children, no listener calls, nothing a script set', async () => {
    const shown = ref(true)
    const calls = vi.fn()
    const handlers = Object.fromEntries(LISTENERS.map(({ prop }) => [prop, () => calls(prop)]))
    const View = {
      setup: () => () =>
        withDirectives(h('section', { class: 'view', ...handlers }, [h('div', { class: 'row' }, [h('button', { class: 'start', ...handlers }, 'Start')])]), [
          [vReleaseWhenGone],
        ]),
    }
    const host = mountInDocument({ setup: () => () => h('main', [shown.value ? h(View) : h('p', 'waiting')]) })
    const held = ['.view', '.row', '.start'].map((selector) => host.querySelector(selector))
    await flushed()
    expect(held.map((element) => element.isConnected)).toEqual([true, true, true])
    expect(held[2].textContent).toBe('Start')
    held[2].dispatchEvent(new MouseEvent('click'))
    expect(calls).toHaveBeenCalledWith('onClick')
    calls.mockClear()

    shown.value = false
    await nextTick()
    await flushed()
    for (const element of held) {
      expect(element.parentNode).toBeNull()
      expect(element.childNodes.length).toBe(0)
      expect(scriptKeys(element)).toEqual([])
      for (const { event } of LISTENERS) element.dispatchEvent(event())
    }
    expect(calls).not.toHaveBeenCalled()
    // What the framework left in the page is as it would be without the view.
    expect(host.innerHTML).toBe('<main><p>waiting</p></main>')
  })

  it('takes apart the whole teleported tree an inner element went with, from its top', async () => {
    const open = ref(true)
    const closedByKey = vi.fn()
    const overlays = document.createElement('div')
    overlays.className = 'overlays'
    document.body.append(overlays)
    mountInDocument({
      setup: () => () =>
        h('div', [
          open.value
            ? h(Teleport, { to: overlays }, [
                h('div', { class: 'overlay', onKeydown: closedByKey }, [
                  h('div', { class: 'scrim' }),
                  withDirectives(h('div', { class: 'card' }, [h('input', { class: 'weight' })]), [[vReleaseWhenGone]]),
                ]),
              ])
            : null,
        ]),
    })
    const overlay = overlays.querySelector('.overlay')
    const scrim = overlays.querySelector('.scrim')

    open.value = false
    await nextTick()
    await flushed()
    expect(overlays.childNodes.length).toBe(0)
    expect([overlay.childNodes.length, scrim.parentNode]).toEqual([0, null])
    overlay.dispatchEvent(new KeyboardEvent('keydown'))
    expect(closedByKey).not.toHaveBeenCalled()
    expect(scriptKeys(overlay)).toEqual([])
  })

  it('leaves alone what was handed back out of the view before it went, and a view still in the page', async () => {
    // Kept by the page and lent to each view, which hands it back as it goes.
    const kept = document.createElement('div')
    kept.className = 'kept'
    kept.append(document.createElement('canvas'))
    const keptClicks = vi.fn()
    kept.addEventListener('click', keptClicks)
    kept.drawing = { frames: 3 }

    const shown = ref(true)
    const Borrower = {
      setup() {
        const box = ref(null)
        onBeforeUnmount(() => kept.remove())
        return () => h('div', { class: 'box', ref: box, onVnodeMounted: ({ el }) => el.append(kept) })
      },
    }
    const View = { setup: () => () => withDirectives(h('section', { class: 'view' }, [h(Borrower)]), [[vReleaseWhenGone]]) }
    const host = mountInDocument({ setup: () => () => h('main', [shown.value ? h(View) : null]) })
    expect(host.querySelector('.kept canvas')).not.toBeNull()

    releaseDetachedTree(host.querySelector('.view'))
    expect(host.querySelector('.view .kept canvas')).not.toBeNull()

    shown.value = false
    await nextTick()
    await flushed()
    expect(kept.parentNode).toBeNull()
    expect(kept.childNodes.length).toBe(1)
    expect(kept.drawing).toEqual({ frames: 3 })
    kept.dispatchEvent(new MouseEvent('click'))
    expect(keptClicks).toHaveBeenCalledTimes(1)
  })
})
