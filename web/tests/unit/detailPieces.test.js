// The pieces the record screens share: the full-screen dialog that shows a record.
import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { h, nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import DetailDialogShell from '../../src/components/DetailDialogShell.vue'
import { i18n } from '../../src/i18n/index.js'

// happy-dom lacks two browser objects the dialog's overlay uses for positioning.
globalThis.visualViewport ??= new EventTarget()
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}

const mounted = []
const plugins = [createVuetify({ components, directives }), i18n]
function mountAttached(component, options) {
  const wrapper = mount(component, { attachTo: document.body, global: { plugins }, ...options })
  mounted.push(wrapper)
  return wrapper
}
afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  document.body.innerHTML = ''
})

describe('DetailDialogShell', () => {
  const mountShell = (props) =>
    mountAttached(DetailDialogShell, {
      props: { modelValue: true, shown: true, label: 'Kenya AA', testid: 'thing', ...props },
      slots: { title: () => h('span', { 'data-testid': 'thing-title' }, 'Kenya AA'), default: () => h('p', { 'data-testid': 'thing-body' }, 'body') },
    })
  const settle = async () => {
    await nextTick()
    await nextTick()
  }
  const q = (id) => document.querySelector(`[data-testid="${id}"]`)

  it('shows its title and body, and its close button asks to close', async () => {
    const wrapper = mountShell()
    await settle()
    expect(q('thing-title').textContent).toBe('Kenya AA')
    expect(q('thing-body')).not.toBeNull()
    const close = q('thing-close')
    expect(close.getAttribute('aria-label')).toBe('Close')
    close.click()
    expect(wrapper.emitted('update:modelValue')).toEqual([[false]])
  })

  it('stays closed without a record, even when asked to open', async () => {
    mountShell({ shown: false })
    await settle()
    expect(q('thing')).toBeNull()
    expect(document.querySelector('.v-overlay--active')).toBeNull()
  })

  it('marks its data as loading with a named progress bar', async () => {
    const wrapper = mountShell({ loading: true })
    await settle()
    expect(q('thing-loading').getAttribute('aria-label')).toBe('Loading…')
    await wrapper.setProps({ loading: false })
    expect(q('thing-loading')).toBeNull()
  })
})
