// The pieces the record screens share: the row that opens a record and the full-screen dialog
// that shows it.
import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { h, nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import ClickableRow from '../../src/components/ClickableRow.vue'
import DetailDialogShell from '../../src/components/DetailDialogShell.vue'
import { i18n } from '../../src/i18n/index.js'
import '../support/overlayGlobals.js'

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

describe('ClickableRow', () => {
  const mountRow = () =>
    mountAttached(
      { render: () => h('table', [h('tbody', [h(ClickableRow, { 'data-testid': 'row' }, () => [h('td', [h('button', 'inner')])])])]) },
      {},
    ).findComponent(ClickableRow)

  it('is reachable by the keyboard and opens by click, Enter and Space on the row', async () => {
    const row = mountRow()
    expect(row.attributes('tabindex')).toBe('0')
    expect(row.attributes('data-testid')).toBe('row')
    await row.trigger('click')
    await row.trigger('keydown', { key: 'Enter' })
    await row.trigger('keydown', { key: ' ' })
    await row.trigger('keydown', { key: 'a' })
    expect(row.emitted('open')).toHaveLength(3)
  })

  it('leaves Enter and Space pressed on a control inside the row to that control', async () => {
    const row = mountRow()
    const button = row.find('button')
    for (const key of ['Enter', ' ']) {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })
      button.element.dispatchEvent(event)
      expect(event.defaultPrevented).toBe(false)
    }
    expect(row.emitted('open')).toBeUndefined()
  })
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
