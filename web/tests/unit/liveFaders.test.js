// The roast view's machine faders against the page's real live intake: a fader shows the value the
// machine feeds, and is asked to look again only when that value changes, not at every tick.
import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import { removeFakeBridge } from '../support/fakeBridge.js'
import { sendTickAt, startHardwareIntake } from '../support/hardwareIntake.js'

let RoastFader
let bridge
let i18n
let samples
beforeEach(async () => {
  vi.resetModules()
  i18n = (await import('../../src/i18n/index.js')).i18n
  bridge = await startHardwareIntake()
  RoastFader = (await import('../../src/components/live/RoastFader.vue')).default
  samples = (await import('../../src/modules/live/liveSamples.js')).liveSampleState().samples
})
afterEach(() => {
  removeFakeBridge()
  localStorage.clear()
})

// A reading at `elapsedSeconds`, applied once the page's next frame has come.
const tickAt = (elapsedSeconds, fields) => sendTickAt(bridge, samples, elapsedSeconds, { btC: 150 + elapsedSeconds, ...fields })

describe('a machine fader', () => {
  it('shows the fed value and hears of the ticks only when the value changes', async () => {
    const wrapper = mount(RoastFader, {
      props: { machineKey: 'gas', label: 'Gas', modelValue: 30 },
      global: { plugins: [createVuetify({ components, directives }), i18n] },
    })
    const field = () => wrapper.find('input[type="number"]').element.value
    const fed = () => wrapper.find('[data-testid="fader-gas"]').attributes('data-fed')
    const slider = () => wrapper.findComponent({ name: 'VSlider' }).props('modelValue')
    expect([fed(), field(), slider()]).toEqual(['false', '30', 30])

    await tickAt(1, { gasPct: 70 })
    await vi.waitFor(() => expect([fed(), field(), slider()]).toEqual(['true', '70', 70]))
    // From here on, count how often the fader is asked to look again (before anything is compared).
    const effect = wrapper.vm.$.effect
    const scheduler = effect.scheduler
    let asked = 0
    effect.scheduler = (...args) => {
      asked += 1
      return scheduler(...args)
    }
    for (let at = 2; at <= 6; at += 1) await tickAt(at, { gasPct: 70 })
    expect(asked).toBe(0)

    await tickAt(7, { gasPct: 69 })
    await vi.waitFor(() => expect([field(), slider()]).toEqual(['69', 69]))
    const afterChange = asked
    expect(afterChange).toBeGreaterThan(0)
    for (let at = 7.5; at <= 7.75; at += 0.05) await tickAt(at, { gasPct: 69 })
    expect(asked).toBe(afterChange)
    // A tick without the value: the fader is manual again and shows the roaster's setting.
    await tickAt(8, { gasPct: null })
    await vi.waitFor(() => expect([fed(), field(), slider()]).toEqual(['false', '30', 30]))
    wrapper.unmount()
  })

  it('keeps no hidden loading bar in its field: a fader never loads, and a kept bar is restyled in every frame of the roast', async () => {
    const wrapper = mount(RoastFader, {
      props: { machineKey: 'fan', label: 'Fan', modelValue: 40 },
      global: { plugins: [createVuetify({ components, directives }), i18n] },
    })
    const field = wrapper.find('[data-testid="fader-input-fan"]')
    expect(field.find('input[type="number"]').exists()).toBe(true)
    expect(field.findAll('.v-progress-linear')).toHaveLength(0)
    expect(wrapper.findAllComponents({ name: 'VProgressLinear' })).toHaveLength(0)
    wrapper.unmount()
  })

  it('opened while the machine feeds its settings, shows the same figure as its slider from the start', async () => {
    await tickAt(1, { gasPct: 73, fanPct: 40 })
    const mountFader = (machineKey) =>
      mount(RoastFader, {
        props: { machineKey, label: machineKey, modelValue: 0 },
        global: { plugins: [createVuetify({ components, directives }), i18n] },
      })
    for (const [key, value] of [['gas', 73], ['fan', 40]]) {
      const wrapper = mountFader(key)
      expect([wrapper.find('input[type="number"]').element.value, wrapper.findComponent({ name: 'VSlider' }).props('modelValue')]).toEqual([String(value), value])
      wrapper.unmount()
    }
  })
})
