// Values a form cannot store are refused at their field with a sentence, and Save stays off: a
// bean's score, altitude and harvest year, a supplier's e-mail address, a machine's batch limits.
// The scheduling dialog names the machine limit a batch passed.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import { beanFormProblems, emptyBeanForm } from '../../src/modules/greenBeans/beanCatalogue.js'
import { machineFormProblems, formFromMachine } from '../../src/modules/machines/machineForm.js'
import { machineLimit } from '../../src/modules/schedule/roastPlan.js'
import BeanFormFields from '../../src/components/greenBeans/BeanFormFields.vue'
import AddSupplierDialog from '../../src/components/greenBeans/AddSupplierDialog.vue'

const inventory = vi.hoisted(() => ({ createSupplier: null }))
vi.mock('../../src/modules/inventory/index.js', () => ({ useInventory: () => inventory }))

let wrapper = null
afterEach(() => wrapper?.unmount())
const plugins = () => [createVuetify({ components, directives }), i18n]
async function flush() {
  for (let i = 0; i < 4; i++) await nextTick()
}

describe('bean form', () => {
  it.each([
    [{ sca_score: '120' }, { sca_score: 'greenBeans.invalid.score' }],
    [{ sca_score: '-1' }, { sca_score: 'greenBeans.invalid.score' }],
    [{ sca_score: '86.25' }, {}],
    [{ altitude_min: '1700', altitude_max: '1500' }, { altitude_max: 'greenBeans.invalid.altitudeOrder' }],
    [{ altitude_min: '1500', altitude_max: '1700' }, {}],
    [{ altitude_min: '1500' }, {}],
    [{ altitude_max: '90000' }, { altitude_max: 'greenBeans.invalid.altitude' }],
    [{ harvest_year: '20234' }, { harvest_year: 'greenBeans.invalid.year' }],
    [{ harvest_year: '3030' }, { harvest_year: 'greenBeans.invalid.year' }],
    [{ harvest_year: '1899' }, { harvest_year: 'greenBeans.invalid.year' }],
    [{ harvest_year: '2027' }, {}],
    [{ harvest_year: '2028' }, { harvest_year: 'greenBeans.invalid.year' }],
    [{ harvest_year: '2023/24' }, {}],
    [{}, {}],
  ])('%o is refused at %o', (fields, problems) => {
    expect(beanFormProblems({ ...emptyBeanForm(), ...fields }, new Date(2026, 11, 17))).toEqual(problems)
  })

  it('says the problem at the field itself', async () => {
    const form = ref({ ...emptyBeanForm(), name: 'Kenya', country: 'Kenya', sca_score: '120', altitude_min: '1700', altitude_max: '1500', harvest_year: '3030' })
    wrapper = mount(BeanFormFields, { attachTo: document.body, props: { modelValue: form.value, suppliers: [], pendingMarker: '' }, global: { plugins: plugins() } })
    await flush()
    expect(wrapper.get('[data-field="sca_score"]').text()).toContain('Enter a score from 0 to 100.')
    expect(wrapper.get('[data-field="altitude_max"]').text()).toContain('The maximum altitude cannot be below the minimum.')
    expect(wrapper.get('[data-field="altitude_min"]').text()).not.toContain('altitude')
    expect(wrapper.get('[data-field="harvest_year"]').text()).toContain(`Enter a harvest year from 1900 to ${new Date().getFullYear() + 1}.`)
  })
})

describe('supplier form', () => {
  it('refuses an address that cannot be one, and saves once it can', async () => {
    inventory.createSupplier = vi.fn(async () => ({ local_uuid: 'sup-1' }))
    wrapper = mount(AddSupplierDialog, { attachTo: document.body, props: { modelValue: false }, global: { plugins: plugins() } })
    await wrapper.setProps({ modelValue: true })
    await flush()
    const input = (id) => document.querySelector(`[data-testid="${id}"] input`)
    const type = async (id, text) => {
      input(id).value = text
      input(id).dispatchEvent(new Event('input'))
      await flush()
    }
    const save = () => document.querySelector('[data-testid="supplier-save"]')
    await type('supplier-name', 'Ana')
    await type('supplier-email', 'not-an-email')
    expect(document.querySelector('[data-testid="supplier-email"]').textContent).toContain('Enter an email address such as name@example.com.')
    expect(save().disabled).toBe(true)
    save().click()
    await flush()
    expect(inventory.createSupplier).not.toHaveBeenCalled()
    await type('supplier-email', ' ana@farm.example ')
    expect(save().disabled).toBe(false)
    save().click()
    await flush()
    expect(inventory.createSupplier).toHaveBeenCalledWith(expect.objectContaining({ office_email: 'ana@farm.example' }))
  })
})

describe('machine limits', () => {
  it.each([
    [{ min_batch_size_kg: 20, max_batch_size_kg: 5 }, { max_batch_size_kg: 'preferences.machines.maxBelowMin' }],
    [{ min_batch_size_kg: 2, max_batch_size_kg: 5 }, {}],
    [{ min_batch_size_kg: 2 }, {}],
  ])('a machine with %o is refused at %o', (machine, problems) => {
    expect(machineFormProblems(formFromMachine(machine, 'metric'))).toEqual(problems)
  })

  it.each([
    [{ optimal_capacity_kg: 15, max_batch_size_kg: 20, capacity_kg: 25 }, 15, 'Over the optimal batch for Roaster 15 (15 kg).'],
    [{ max_batch_size_kg: 5, capacity_kg: 25 }, 5, 'Over the maximum batch for Roaster 15 (5 kg).'],
    [{ capacity_kg: 25 }, 25, 'Over the capacity of Roaster 15 (25 kg).'],
  ])('a batch over %o is told the limit it passed', (machine, kg, sentence) => {
    const limit = machineLimit(machine)
    expect(limit.kg).toBe(kg)
    expect(i18n.global.t(limit.messageKey, { machine: 'Roaster 15', weight: `${kg} kg` })).toContain(sentence)
  })
})
