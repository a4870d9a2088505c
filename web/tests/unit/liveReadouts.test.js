// The roast view's readouts against the page's real live intake: each tick's figures and each
// channel batch's sensors, and what a tick redraws.
import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { removeFakeBridge } from '../support/fakeBridge.js'
import { startHardwareIntake } from '../support/hardwareIntake.js'
import { liveSample } from '../support/liveSample.js'

let RoastReadouts
let i18n
let units
beforeEach(async () => {
  vi.resetModules()
  RoastReadouts = (await import('../../src/components/live/RoastReadouts.vue')).default
  i18n = (await import('../../src/i18n/index.js')).i18n
  units = (await import('../../src/modules/units/index.js')).useUnits()
})
afterEach(() => {
  removeFakeBridge()
  localStorage.clear()
})

const tick = (elapsedSeconds, btC) => liveSample({ elapsedSeconds, btC, etC: 230, rorCPerMin: 9.5 })
const channel = (metric, value) => ({ channelId: metric, metric, value, unit: 'C' })

describe('the live readouts', () => {
  it('follow ticks and channel batches, redrawing a changed figure in place and themselves only when the sensors shown change', async () => {
    const bridge = await startHardwareIntake()
    const wrapper = mount(RoastReadouts, { global: { plugins: [i18n] } })
    const text = (id) => wrapper.find(`[data-testid="${id}"] .readout-value__figure`).text()
    const sensors = () => wrapper.findAll('[data-testid^="sensor-"]').map((s) => [s.attributes('data-testid'), s.find('.readout-value__figure').text(), s.find('.readout__label').text()])

    bridge.emit('roast:tick', tick(1, 150.2))
    bridge.emit('hardware:samples', [channel('bt', 150.2), channel('inlet', 210.04), channel('exhaust', 180)])
    await vi.waitFor(() => expect(text('readout-bt')).toBe(units.formatTemp(150.2)))
    expect([text('readout-et'), text('readout-ror')]).toEqual([units.formatTemp(230), `${units.formatRoR(9.5, { unit: false })}${units.tempSymbol.value}/m`])
    expect(sensors()).toEqual([
      ['sensor-inlet', '210.0°C', i18n.global.t('roast.live.sensors.inlet')],
      ['sensor-exhaust', '180.0°C', i18n.global.t('roast.live.sensors.exhaust')],
    ])

    // From here on, count the readouts' own redraws.
    const instance = wrapper.vm.$
    const render = instance.render
    let draws = 0
    instance.render = function (...args) {
      draws += 1
      return render.apply(this, args)
    }
    const btNode = wrapper.find('[data-testid="readout-bt"] .readout-value__figure').element.firstChild
    const inletNode = wrapper.find('[data-testid="sensor-inlet"] .readout-value__figure').element.firstChild
    bridge.emit('roast:tick', tick(1.05, 151.6))
    bridge.emit('hardware:samples', [channel('bt', 151.6), channel('inlet', 211.26), channel('exhaust', 180)])
    await vi.waitFor(() => expect(text('readout-bt')).toBe(units.formatTemp(151.6)))
    expect(sensors().map(([id, figure]) => [id, figure])).toEqual([
      ['sensor-inlet', '211.3°C'],
      ['sensor-exhaust', '180.0°C'],
    ])
    expect(btNode.nodeValue).toBe(units.formatTemp(151.6))
    expect(inletNode.nodeValue).toBe('211.3°C')
    expect(draws).toBe(0)

    // A sensor that stops reporting leaves the readouts.
    bridge.emit('hardware:samples', [channel('bt', 151.6), channel('inlet', 211.3)])
    await vi.waitFor(() => expect(sensors().map(([id]) => id)).toEqual(['sensor-inlet']))
    expect(draws).toBe(1)
    wrapper.unmount()
  })
})
