// The green-bean catalogue rows, filters and the bean form's save values.
import { describe, expect, it } from 'vitest'
import {
  beanEditInput,
  beanFormFrom,
  beanInputFromForm,
  catalogueRows,
  emptyBeanForm,
  rowPasses,
  supplierChoiceValue,
} from '../../src/modules/greenBeans/beanCatalogue.js'
import { localPseudoId } from '../../src/modules/inventory/pseudoId.js'

const row = (local_uuid, id, data) => ({ local_uuid, id, data, sync_status: id === null ? 'pending_push' : 'synced' })
const suppliers = [row('s-cloud', 5, { name: 'Ana', company_name: 'Cerro Verde' }), row('s-local', null, { name: 'Local Co' })]

describe('catalogue rows', () => {
  const beans = [
    row('b-zeta', 7, { name: 'Zeta', country: 'ET', supplier_contact_id: 5 }),
    row('b-alpha', null, { name: 'Älpha', country: 'CO', process: 'Washed', didadir_local_supplier_uuid: 's-local' }),
    row('b-archived', 9, { name: 'Old', archived_at: '2025-01-01' }),
    row('b-orphan', 8, { supplier_contact_id: 99 }),
  ]
  const lots = [
    row('l1', 1, { bean_id: 7, weight_balance: 2500 }),
    row('l2', null, { didadir_local_bean_uuid: 'b-alpha', weight_balance: '1200' }),
    row('l3', 3, { bean_id: 7, weight_balance: 0 }),
    // A lot whose bean_id is a number never matches by local uuid.
    row('l4', 4, { bean_id: 70, didadir_local_bean_uuid: 'b-alpha', weight_balance: 500 }),
  ]
  const rows = catalogueRows({ beans, suppliers, lots }, 'en')

  it('lists beans that are not archived by name, with lots, stock and supplier', () => {
    expect(rows.map((r) => [r.bean.local_uuid, r.lotCount, r.onHandKg, r.supplierName])).toEqual([
      ['b-orphan', 0, 0, '—'],
      ['b-alpha', 1, 1.2, 'Local Co'],
      ['b-zeta', 2, 2.5, 'Cerro Verde'],
    ])
  })

  it.each([
    [{ search: '  CERRO ' }, ['b-zeta']],
    [{ search: 'washed' }, ['b-alpha']],
    [{ country: 'CO' }, ['b-alpha']],
    [{ supplier: 'Local Co', process: 'Washed' }, ['b-alpha']],
    [{ process: 'Natural' }, []],
    [{}, ['b-orphan', 'b-alpha', 'b-zeta']],
  ])('filters %j', (filters, expected) => {
    expect(rows.filter((r) => rowPasses(r, filters)).map((r) => r.bean.local_uuid)).toEqual(expected)
  })
})

describe('bean form', () => {
  it('saves a trimmed, upper-cased code, a local supplier by its uuid, and leaves empty fields out', () => {
    const form = {
      ...emptyBeanForm(),
      name: ' Gesha ',
      country: ' PA ',
      batch_prefix: '  egsh ',
      supplier: supplierChoiceValue(suppliers[1]),
      producer: '   ',
      altitude_min: '1650',
      sca_score: '',
    }
    expect(supplierChoiceValue(suppliers[1])).toBe(localPseudoId('s-local'))
    expect(beanInputFromForm(form, suppliers)).toEqual({
      name: 'Gesha',
      country: 'PA',
      batch_prefix: 'EGSH',
      supplier_contact_id: null,
      didadir_local_supplier_uuid: 's-local',
      altitude_min: 1650,
    })
  })

  it('edits without the code and starts from the stored supplier', () => {
    const stored = { name: 'B', country: 'KE', batch_prefix: 'KEN', supplier_contact_id: 5, producer: 'Coop' }
    const form = beanFormFrom(stored)
    expect(form.supplier).toBe(5)
    expect(beanFormFrom({ didadir_local_supplier_uuid: 's-local' }).supplier).toBe(localPseudoId('s-local'))
    form.producer = ''
    const input = beanInputFromForm({ ...form, batch_prefix: 'NEW' }, suppliers, { withCode: false })
    expect(input).toEqual({ name: 'B', country: 'KE', supplier_contact_id: 5, didadir_local_supplier_uuid: null })
  })

  it.each([
    ['an archived or not pulled cloud supplier', { supplier_contact_id: 41 }, { supplier_contact_id: 41, didadir_local_supplier_uuid: null }],
    ['a local supplier that is not listed', { didadir_local_supplier_uuid: 's-gone' }, { supplier_contact_id: null, didadir_local_supplier_uuid: 's-gone' }],
    ['a listed supplier', { supplier_contact_id: 5 }, { supplier_contact_id: 5, didadir_local_supplier_uuid: null }],
  ])('an edit of another field keeps %s', (_, supplier, expected) => {
    const stored = { name: 'B', country: 'KE', harvest_year: '2023/24', sca_score: 86.25, process: 'Carbonic', producer: 'Coop', ...supplier }
    const form = { ...beanFormFrom(stored), producer: 'New coop' }
    expect(beanEditInput(form, stored, suppliers)).toEqual({
      name: 'B',
      country: 'KE',
      producer: 'New coop',
      harvest_year: '2023/24',
      sca_score: 86.25,
      process: 'Carbonic',
      ...expected,
    })
  })

  it('an edit saves what the user changed, a cleared supplier and cleared fields included', () => {
    const stored = { name: 'B', country: 'KE', supplier_contact_id: 41, producer: 'Coop', altitude_min: 1800 }
    const form = { ...beanFormFrom(stored), supplier: null, producer: '', altitude_min: '1900', name: ' C ' }
    expect(beanEditInput(form, stored, suppliers)).toEqual({
      name: 'C',
      country: 'KE',
      supplier_contact_id: null,
      didadir_local_supplier_uuid: null,
      altitude_min: 1900,
    })
    const moved = { ...beanFormFrom(stored), supplier: supplierChoiceValue(suppliers[1]) }
    expect(beanEditInput(moved, stored, suppliers)).toMatchObject({ supplier_contact_id: null, didadir_local_supplier_uuid: 's-local' })
  })
})
