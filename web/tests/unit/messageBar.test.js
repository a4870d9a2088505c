import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import { VSnackbar } from 'vuetify/components'
import * as directives from 'vuetify/directives'
import MessageBar from '../../src/components/frame/MessageBar.vue'
import { i18n } from '../../src/i18n/index.js'
import { createNotice } from '../../src/modules/notice.js'
import '../support/overlayGlobals.js'

let wrapper = null

afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

async function showNotice(message) {
  const notice = createNotice()
  notice.show(message)
  wrapper = mount(MessageBar, {
    props: { notice: notice.state },
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n] },
  })
  await nextTick()
  await nextTick()
  return wrapper
}

const actions = () => [...document.querySelectorAll('.v-snackbar__actions .v-btn')].map((el) => el.textContent.trim())

describe('MessageBar', () => {
  it.each([
    [{ ok: true, text: 'Screenshot saved', path: '/p.png' }, 6000, 'surface', ['Show in folder', 'Close']],
    [{ ok: true, text: 'Screenshot saved', path: null }, 6000, 'surface', ['Close']],
    [{ ok: false, text: 'Could not save the screenshot', path: '/p.png' }, 6000, 'error', ['Close']],
    [{ ok: false, text: 'Screen Recording permission is needed to capture', needsPermission: true }, -1, 'error', ['Allow screen recording', 'Close']],
    [{ ok: false, text: 'Connected for this session only', sticky: true }, -1, 'error', ['Close']],
  ])('%j closes after %s ms, in %s, with %j', async (message, timeout, color, buttons) => {
    await showNotice(message)
    const bar = wrapper.findComponent(VSnackbar)
    expect(bar.props('timeout')).toBe(timeout)
    expect(bar.props('color')).toBe(color)
    expect(bar.props('location')).toBe('bottom right')
    expect(document.querySelector('[data-testid="message-text"]').textContent).toBe(message.text)
    expect(actions()).toEqual(buttons)
  })

  it('its buttons report what the user chose', async () => {
    await showNotice({ ok: true, text: 'Screenshot saved', path: '/p.png' })
    document.querySelector('[data-testid="message-reveal"]').click()
    document.querySelector('[data-testid="message-close"]').click()
    expect(wrapper.emitted('reveal')).toEqual([['/p.png']])
    expect(wrapper.emitted('close')).toEqual([[]])
  })
})
