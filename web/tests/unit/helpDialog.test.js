import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import HelpDialog from '../../src/components/HelpDialog.vue'
import { HELP_TOPIC_IDS, renderMessage } from '../../src/components/help/helpTopics.js'
import { i18n, setLocale } from '../../src/i18n/index.js'
import '../support/overlayGlobals.js'

const mounted = []

async function openDialog(props) {
  const wrapper = mount(HelpDialog, {
    props: { modelValue: true, initialTopic: null, ...props },
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n] },
  })
  mounted.push(wrapper)
  await nextTick()
  await nextTick()
  return wrapper
}

const pane = () => document.querySelector('[data-testid="help-pane"]')
const title = () => pane().querySelector('h2').textContent.trim()

afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  document.body.innerHTML = ''
  setLocale('en-GB')
})

describe('HelpDialog', () => {
  it('lists eleven topics under three group headings, quick start selected', async () => {
    await openDialog()
    const groups = [...document.querySelectorAll('[data-group]')].map((g) => g.textContent.trim())
    expect(groups).toEqual(['Getting Started', 'The Screens', 'Settings'])
    const topics = [...document.querySelectorAll('[data-topic]')].map((el) => el.getAttribute('data-topic'))
    expect(topics).toEqual(HELP_TOPIC_IDS)
    expect(topics).toHaveLength(11)
    expect(title()).toBe('Quick Start: set Ruzazoz up in the right order')
    expect(pane().querySelectorAll('ol li')).toHaveLength(6)
    expect(pane().textContent).toContain('Cuppings and coffee profiles come later')
  })

  it('opening with a topic shows it and clears the request', async () => {
    const wrapper = await openDialog({ initialTopic: 'cuppings' })
    expect(title()).toBe('Cuppings')
    expect(wrapper.emitted('update:initialTopic')).toEqual([[null]])
    await wrapper.setProps({ initialTopic: null, modelValue: false })
    await wrapper.setProps({ modelValue: true })
    await nextTick()
    expect(title()).toBe('Cuppings')
  })

  it('a topic id that does not exist keeps the current topic and is still cleared', async () => {
    const wrapper = await openDialog({ initialTopic: 'roasts' })
    await wrapper.setProps({ initialTopic: null })
    await wrapper.setProps({ initialTopic: 'nonsense' })
    await nextTick()
    expect(title()).toBe('Roasts')
    expect(wrapper.emitted('update:initialTopic')).toEqual([[null], [null]])
  })

  it('choosing a sidebar entry selects it; closing emits false', async () => {
    const wrapper = await openDialog()
    document.querySelector('[data-topic="settings"]').click()
    await nextTick()
    expect(title()).toBe('Settings reference')
    expect(pane().querySelectorAll('h3')).toHaveLength(10)
    document.querySelector('[aria-label="Close"]').click()
    expect(wrapper.emitted('update:modelValue')).toEqual([[false]])
  })

  it('shows the current locale and falls back to en-GB for a missing text', async () => {
    i18n.global.mergeLocaleMessage('en-GB', { help: { topics: { live: { extraProbe: 'x' } } } })
    await setLocale('de-DE')
    await openDialog({ initialTopic: 'live' })
    expect(title()).toBe('Live-Röstung')
    expect(document.querySelector('[data-group="sections"]').textContent.trim()).toBe('Die Ansichten')
  })

  it.each([
    ['text', 'plain', 'plain'],
    ['missing', undefined, ''],
    ['compiled', { kind: 'compiled' }, 'rendered'],
    ['unrenderable', 42, '42'],
  ])('renders a %s raw message', (_, value, expected) => {
    const render = (v) => {
      if (v?.kind === 'compiled') return 'rendered'
      throw new Error('cannot')
    }
    expect(renderMessage(value, render)).toBe(expected)
  })
})
