import { beforeEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import ChartSection from '../../src/components/preferences/sections/ChartSection.vue'
import { useSettings } from '../../src/modules/settings/index.js'
import { useRorSettings } from '../../src/chart/useRorSettings.js'
import { useOptionalEvents } from '../../src/chart/useOptionalEvents.js'
import { useChartLanes } from '../../src/chart/useChartLanes.js'
import { CHART_COLOR_GROUPS, CHART_COLOR_KEYS, useChartColors } from '../../src/chart/useChartColors.js'

const settings = useSettings()
const KEYS = [
  'ror.preset',
  'ror.spanOverride',
  'ror.optimalPostRoast',
  'ror.smoothCurves',
  'events.firstCrackEnd',
  'events.secondCrackStart',
  'events.secondCrackEnd',
  'events.coolingEnd',
  'lanes.gas',
  'lanes.fan',
  'lanes.drum',
  'colors.bt',
  'colors.target',
]

// Outside the application window the store lives in memory and local storage only.
beforeEach(async () => {
  localStorage.clear()
  for (const key of KEYS) await settings.set(key, '')
  localStorage.clear()
})

describe('useRorSettings', () => {
  it.each([
    [undefined, true],
    ['', true],
  ])('a switch stored as %j reads as %s', async (stored, on) => {
    if (stored !== undefined) await settings.set('ror.smoothCurves', stored)
    if (stored !== undefined) await settings.set('ror.optimalPostRoast', stored)
    const ror = useRorSettings()
    expect([ror.smoothCurves.value, ror.optimalPostRoast.value]).toEqual([on, on])
  })

  it('clicking the chosen preset card again puts a custom span back to the preset', async () => {
    const ror = useRorSettings()
    await ror.setPreset('smooth')
    await ror.setSpanOverride(12)
    const wrapper = mount(ChartSection, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    await nextTick()
    await wrapper.get('[data-preset="smooth"]').trigger('click')
    await nextTick()
    expect([ror.preset.value, ror.deltaSpanSeconds.value, ror.spanIsCustom.value]).toEqual(['smooth', 30, false])
    await wrapper.get('[data-preset="responsive"]').trigger('keydown', { key: 'Enter' })
    expect(ror.preset.value).toBe('responsive')
    wrapper.unmount()
  })

  it('defaults to balanced with both switches on', async () => {
    await settings.set('ror.optimalPostRoast', 'x')
    const ror = useRorSettings()
    await settings.set('ror.optimalPostRoast', '')
    expect(ror.preset.value).toBe('balanced')
    expect(ror.deltaSpanSeconds.value).toBe(15)
    expect(ror.smoothWindow.value).toBe(7)
    expect(ror.spanIsCustom.value).toBe(false)
    expect([ror.spanMin, ror.spanMax]).toEqual([3, 30])
  })

  it.each([
    [2, '3'],
    [31, '30'],
    [14.6, '15'],
    [null, ''],
  ])('span override %s is stored as %j', async (value, stored) => {
    await useRorSettings().setSpanOverride(value)
    expect(settings.get('ror.spanOverride')).toBe(stored)
  })

  it('an override changes the span only; a preset choice clears it', async () => {
    const ror = useRorSettings()
    await ror.setPreset('smooth')
    await ror.setSpanOverride(12)
    expect([ror.deltaSpanSeconds.value, ror.smoothWindow.value, ror.spanIsCustom.value]).toEqual([12, 11, true])
    await ror.setSpanOverride(30)
    expect(ror.spanIsCustom.value).toBe(false)
    await ror.setPreset('responsive')
    expect(settings.get('ror.spanOverride')).toBe('')
    expect([ror.deltaSpanSeconds.value, ror.smoothWindow.value]).toEqual([8, 5])
  })

  it.each([
    ['an unknown preset reads as balanced', 'ror.preset', 'fast', (r) => r.preset.value, 'balanced'],
    ['an unreadable override counts as none', 'ror.spanOverride', 'abc', (r) => r.deltaSpanSeconds.value, 15],
    ['a switch stored "false" is off', 'ror.smoothCurves', 'false', (r) => r.smoothCurves.value, false],
    ['a switch stored as anything else is on', 'ror.optimalPostRoast', 'yes', (r) => r.optimalPostRoast.value, true],
    ['a switch stored "true" is on', 'ror.optimalPostRoast', 'true', (r) => r.optimalPostRoast.value, true],
  ])('%s', async (_, key, value, read, expected) => {
    await settings.set(key, value)
    expect(read(useRorSettings())).toBe(expected)
  })

  it('the switch setters store "true" or "false"', async () => {
    const ror = useRorSettings()
    await ror.setSmoothCurves(false)
    await ror.setOptimalPostRoast(true)
    expect([settings.get('ror.smoothCurves'), settings.get('ror.optimalPostRoast')]).toEqual(['false', 'true'])
  })
})

describe('useOptionalEvents', () => {
  it('all four are off by default', () => {
    const events = useOptionalEvents()
    expect(events.visibleEvents.value).toEqual(['charge', 'dryEnd', 'firstCrackStart', 'drop'])
    expect(events.optionalKeys).toEqual(['firstCrackEnd', 'secondCrackStart', 'secondCrackEnd', 'coolingEnd'])
  })

  it('toggling places each button in roast order', async () => {
    const events = useOptionalEvents()
    await events.toggle('firstCrackEnd')
    expect(events.visibleEvents.value).toEqual(['charge', 'dryEnd', 'firstCrackStart', 'firstCrackEnd', 'drop'])
    await events.toggle('coolingEnd')
    expect(events.visibleEvents.value.at(-1)).toBe('coolingEnd')
    expect(events.coolingEnd.value).toBe(true)
    await events.toggle('firstCrackEnd')
    expect(settings.get('events.firstCrackEnd')).toBe('false')
    expect(events.isOn('firstCrackEnd')).toBe(false)
  })
})

describe('useChartLanes', () => {
  it('lanes show unless stored "false" and the count follows', async () => {
    const lanes = useChartLanes()
    await settings.set('lanes.drum', 'garbage')
    expect(lanes.visibleCount.value).toBe(3)
    await lanes.setLane('gas', false)
    expect(settings.get('lanes.gas')).toBe('false')
    expect([lanes.gas.value, lanes.visibleCount.value]).toEqual([false, 2])
  })
})

describe('useChartColors', () => {
  it('eleven keys in three groups', () => {
    expect(CHART_COLOR_KEYS).toHaveLength(11)
    expect(Object.values(CHART_COLOR_GROUPS).flat()).toEqual(CHART_COLOR_KEYS)
  })

  it('a stored colour counts only when it begins with "#"; reset brings the default back', async () => {
    const colors = useChartColors()
    await colors.setColor('bt', 'red')
    expect(colors.bt.value).toBe('#ff7a45')
    expect(colors.isCustom('bt')).toBe(false)
    await colors.setColor('bt', '#123456')
    expect([colors.bt.value, colors.isCustom('bt')]).toEqual(['#123456', true])
    await colors.setColor('target', '#8a8a8a')
    expect(colors.isCustom('target')).toBe(false)
    await colors.resetColor('bt')
    expect(settings.get('colors.bt')).toBe('')
    expect(colors.bt.value).toBe('#ff7a45')
  })
})
