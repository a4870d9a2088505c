// The drop dialog's suggested roasted weight arrives after the stored roasts are read: a weight the
// roaster typed meanwhile is kept, and an answer for an earlier opening fills nothing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n, setLocale } from '../../src/i18n/index.js'
import DropDialog from '../../src/components/live/DropDialog.vue'

const reads = vi.hoisted(() => [])
vi.mock('../../src/native/index.js', async (original) => ({ ...(await original()), isDesktopShell: () => true }))
vi.mock('../../src/native/roasts.js', async (original) => ({
  ...(await original()),
  listStoredRoasts: () => new Promise((resolve) => reads.push(resolve)),
}))

const pastRoast = { profileName: 'House', beanName: 'Gesha', greenWeightKg: 12, weightLossPct: 15 }
const context = { targetGreenKg: 12, profileName: 'House', beanName: 'Gesha', batchNumber: 'B-1' }

let wrapper = null
// Kilograms unless a test chooses the pounds of en-US.
beforeEach(() => setLocale('en-GB'))
afterEach(() => {
  wrapper?.unmount()
  reads.length = 0
})
async function flush() {
  for (let i = 0; i < 6; i++) await nextTick()
  await new Promise((resolve) => setTimeout(resolve, 0))
}
const roastedInput = () => document.querySelector('[data-testid="drop-roasted"] input')

async function open() {
  wrapper = mount(DropDialog, { attachTo: document.body, props: { modelValue: true, context }, global: { plugins: [createVuetify({ components, directives }), i18n] } })
  await flush()
}

describe('DropDialog roasted weight suggestion', () => {
  it('fills the weight from the last matching roast when nothing was typed', async () => {
    await open()
    reads.shift()([pastRoast])
    await flush()
    expect(roastedInput().value).toBe('10.20')
  })

  it('keeps a weight typed while the stored roasts were read', async () => {
    await open()
    const input = roastedInput()
    input.value = '10.9'
    input.dispatchEvent(new Event('input'))
    await flush()
    reads.shift()([pastRoast])
    await flush()
    expect(roastedInput().value).toBe('10.9')
  })

  it('ignores the answer for an earlier opening', async () => {
    await open()
    await wrapper.setProps({ modelValue: false })
    await wrapper.setProps({ modelValue: true, context: { ...context, targetGreenKg: 20 } })
    await flush()
    expect(reads).toHaveLength(2)
    const twentyKilos = { ...pastRoast, greenWeightKg: 20 }
    reads.shift()([twentyKilos])
    await flush()
    expect(roastedInput().value).toBe('')
    reads.shift()([twentyKilos])
    await flush()
    expect(roastedInput().value).toBe('17.00')
  })
})

describe('DropDialog typed roasted weight', () => {
  const saveButton = () => document.querySelector('[data-testid="drop-save"]')
  const messages = () => [...document.querySelectorAll('[data-testid="drop-roasted"] .v-messages__message')].map((m) => m.textContent)

  // What the roaster typed is read in its own unit; one the dialog cannot read is said so and
  // saves nothing, never as many kilograms.
  it.each([
    ['10.2', 10.2, []],
    ['10,2 kg', 10.2, []],
    ['352 oz', 9.9790321, []],
    ['22 lb 8 oz', 10.2058283, []],
    ['10 bags', null, ['Give the weight in kg, g, lb or oz.']],
    ['10 кг', null, ['Give the weight in kg, g, lb or oz.']],
  ])('%s', async (typed, kg, errors) => {
    await open()
    reads.shift()([])
    await flush()
    const input = roastedInput()
    input.value = typed
    input.dispatchEvent(new Event('input'))
    await flush()
    expect(messages()).toEqual(errors)
    expect(saveButton().disabled).toBe(kg === null)
    if (kg === null) return
    saveButton().click()
    await flush()
    expect(wrapper.emitted('save')[0][0]).toBeCloseTo(kg, 5)
  })
})

describe('DropDialog in pounds', () => {
  const saveButton = () => document.querySelector('[data-testid="drop-save"]')
  const suffix = () => document.querySelector('[data-testid="drop-roasted"] .v-text-field__suffix')?.textContent.trim()

  it('shows the green in and suggests the roasted weight in pounds, and keeps what is typed in kilograms', async () => {
    await setLocale('en-US')
    await open()
    reads.shift()([pastRoast])
    await flush()
    // 12 kg in, 15 % lost: 10.2 kg out, which is 22.49 lb.
    expect(document.querySelector('[data-testid="drop-green-in"]').textContent.trim()).toBe('26.5 lb')
    expect(suffix()).toBe('lb')
    expect(roastedInput().value).toBe('22.49')
    const input = roastedInput()
    input.value = '22.5'
    input.dispatchEvent(new Event('input'))
    await flush()
    saveButton().click()
    await flush()
    expect(wrapper.emitted('save')[0][0]).toBeCloseTo(22.5 * 0.45359237, 9)
  })

  it('reads a weight typed with its unit in that unit', async () => {
    await setLocale('en-US')
    await open()
    reads.shift()([])
    await flush()
    const input = roastedInput()
    input.value = '10.2 kg'
    input.dispatchEvent(new Event('input'))
    await flush()
    saveButton().click()
    await flush()
    expect(wrapper.emitted('save')[0][0]).toBeCloseTo(10.2, 9)
  })
})
