import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import HardwareSettings from '../../src/components/hardware/HardwareSettings.vue'
import { i18n } from '../../src/i18n/index.js'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'
import '../support/overlayGlobals.js'

const mounted = []
afterEach(() => {
  mounted.splice(0).forEach((wrapper) => wrapper.unmount())
  removeFakeBridge()
  localStorage.clear()
})

async function flush() {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}

const PRESETS = [
  { id: 'default', name: 'Built-in simulator', manufacturer: '', connector: 'simulated', channels: [] },
  {
    id: 'preset:modbus_tcp',
    name: 'MODBUS TCP roaster (template)',
    manufacturer: '',
    connector: 'modbus_tcp',
    modbus: { tcpHost: '', tcpPort: 502, slaveId: 1 },
    channels: [{ channelId: 'hr0', channelName: 'BT', metric: 'BT', probeType: 'K' }],
  },
]

async function mountPane(commands = {}) {
  installFakeBridge({
    hardware_presets: () => PRESETS,
    hardware_status: () => ({ active: false, diagnostics: { state: 'idle', sampleRateHz: 0 } }),
    settings_set: () => null,
    ...commands,
  })
  const wrapper = mount(HardwareSettings, {
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n] },
  })
  mounted.push(wrapper)
  await flush()
  return wrapper
}

describe('hardware pane', () => {
  it('opens on the first preset with its states, and shows the transport sections of the profile', async () => {
    const errors = vi.spyOn(console, 'error')
    const wrapper = await mountPane()
    const text = wrapper.text()
    expect(text).toContain('Plug and play')
    expect(text).toContain('Built-in simulator')
    expect(wrapper.find('[data-testid="hardware-status-line"]').text()).toBe('Ready to connect')
    expect(wrapper.find('[data-testid="hardware-no-data"]').exists()).toBe(true)
    expect(wrapper.find('[data-testid="hardware-discovery"]').exists()).toBe(false)
    expect(wrapper.find('[data-testid="hardware-port"]').exists()).toBe(false)
    expect(errors).not.toHaveBeenCalled()
    errors.mockRestore()
  })

  it('a Modbus profile shows its fields, the register discovery and its lower-cased channel table', async () => {
    localStorage.setItem('didadir.hardware.activeProfileId', 'preset:modbus_tcp')
    const { useSettings } = await import('../../src/modules/settings/index.js')
    await useSettings().set('hardware.activeProfileId', 'preset:modbus_tcp')
    const wrapper = await mountPane()
    expect(wrapper.find('[data-testid="hardware-modbus-host"]').exists()).toBe(true)
    expect(wrapper.find('[data-testid="hardware-discovery"]').exists()).toBe(true)
    expect(wrapper.find('[data-testid="hardware-channels"]').text()).toContain('BT')
    expect(wrapper.find('[data-testid="hardware-channel-role"]').text()).toContain('BT')
    await useSettings().set('hardware.activeProfileId', '')
  })

  it('a cleared number field says so and keeps its last number: nothing but a number reaches the core', async () => {
    const { useSettings } = await import('../../src/modules/settings/index.js')
    await useSettings().set('hardware.activeProfileId', 'preset:modbus_tcp')
    const tested = []
    const wrapper = await mountPane({
      hardware_test: ({ profile }) => (tested.push(JSON.parse(JSON.stringify(profile))), { ok: false, error: 'no answer', errorCode: 'timeout', samples: [] }),
    })
    const port = wrapper.find('[data-testid="hardware-modbus-port"] input')
    await port.setValue('')
    await flush()
    expect(wrapper.find('[data-testid="hardware-modbus-port"]').text()).toContain('Enter a number')
    await wrapper.find('[data-testid="hardware-connect-device"]').trigger('click')
    await flush()
    expect(tested.map((profile) => profile.modbus.tcpPort)).toEqual([502])

    await port.setValue('1502')
    await flush()
    expect(wrapper.find('[data-testid="hardware-modbus-port"]').text()).not.toContain('Enter a number')
    await wrapper.find('[data-testid="hardware-connect-device"]').trigger('click')
    await flush()
    expect(tested.map((profile) => profile.modbus.tcpPort)).toEqual([502, 1502])

    // Left empty, the field shows the number it still holds.
    await port.setValue('')
    await port.trigger('blur')
    await flush()
    expect(port.element.value).toBe('1502')
    await useSettings().set('hardware.activeProfileId', '')
  })

  it('a failing preset list still shows the own profiles and says what went wrong', async () => {
    const wrapper = await mountPane({ hardware_presets: () => Promise.reject('presets unavailable') })
    expect(wrapper.find('[data-testid="hardware-load-error"]').text()).toContain('presets unavailable')
  })
})
