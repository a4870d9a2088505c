// The inventory table's rows and filters, and what the receive, edit and write-off forms send.
import { describe, expect, it } from 'vitest'
import {
  beanChoices,
  canReceive,
  columnChoices,
  emptyReceiveForm,
  filterRows,
  inventoryRows,
  lotEditChanged,
  lotEditForm,
  lotEditPatch,
  lotEditRebased,
  lotTitle,
  receiveInput,
  rowFilter,
  searchableRows,
  typedKg,
  writeoffAllowed,
  writeoffExceeds,
} from '../../src/modules/inventory/inventoryRows.js'
import { localPseudoId } from '../../src/modules/inventory/pseudoId.js'

const row = (local_uuid, id, data) => ({ local_uuid, id, data })

const suppliers = [row('s-cloud', 5, { name: 'Ana', company_name: 'Cerro Verde' }), row('s-local', null, { name: 'Local Co' })]
const beans = [
  row('b-zeta', 7, { name: 'Zeta', country: 'Ethiopia', process: 'Washed', supplier_contact_id: 5 }),
  row('b-alpha', null, { name: 'Älpha', country: 'Colombia', process: 'Natural', didadir_local_supplier_uuid: 's-local' }),
  row('b-archived', 9, { name: 'Old', country: 'Kenya', archived_at: '2025-01-01' }),
]
const locations = [row('loc-1', 31, { name: 'Rack A' }), row('loc-new', null, { name: 'Not in the cloud yet' })]
const lots = [
  row('l-cloud', 1, { bean_id: 7, weight_balance: 2500, lot_number: 'ET-9', warehouse_location_id: 31 }),
  row('l-local', null, { didadir_local_bean_uuid: 'b-alpha', weight_balance: '1200' }),
  row('l-empty', 3, { bean_id: 7, weight_balance: 0 }),
  // A numeric bean id that no bean has names no bean, even with a matching local uuid beside it.
  row('l-orphan', 4, { bean_id: 70, didadir_local_bean_uuid: 'b-alpha', weight_balance: 500 }),
  row('l-archived-bean', 5, { bean_id: 9, weight_balance: 100, warehouse_location_id: 99 }),
]
const rows = inventoryRows({ beans, suppliers, locations, lots }, 'en')
const shown = (list) => list.map((r) => r.key)

describe('inventory rows', () => {
  it('lists lots with coffee on hand, local ones first, then by bean name, with names joined', () => {
    expect(rows.map((r) => [r.key, r.beanName, r.country, r.supplierName, r.lotNumber, r.locationName, r.onHandKg, r.isLocalOnly])).toEqual([
      ['l-local', 'Älpha', 'Colombia', 'Local Co', '—', '—', 1.2, true],
      ['l-orphan', '—', '—', '—', '—', '—', 0.5, false],
      ['l-archived-bean', 'Old', 'Kenya', '—', '—', '—', 0.1, false],
      ['l-cloud', 'Zeta', 'Ethiopia', 'Cerro Verde', 'ET-9', 'Rack A', 2.5, false],
    ])
  })

  it('offers each column\'s values without the dash, in locale order', () => {
    expect(columnChoices(rows, 'country', 'en')).toEqual(['Colombia', 'Ethiopia', 'Kenya'])
    expect(columnChoices(rows, 'locationName', 'en')).toEqual(['Rack A'])
  })

  it.each([
    [{ search: '  ET-9 ' }, ['l-cloud']],
    [{ search: 'cerro' }, ['l-cloud']],
    [{ search: 'rack a' }, ['l-cloud']],
    [{ search: 'local co' }, ['l-local']],
    [{ country: 'Ethiopia', process: 'Washed' }, ['l-cloud']],
    [{ country: 'Ethiopia', process: 'Natural' }, []],
    [{ supplierName: 'Local Co' }, ['l-local']],
    [{ locationName: 'Rack A', search: 'zeta' }, ['l-cloud']],
    [{ search: '', country: null }, ['l-local', 'l-orphan', 'l-archived-bean', 'l-cloud']],
  ])('filters %j', (filters, expected) => {
    expect(shown(rows.filter(rowFilter(filters)))).toEqual(expected)
    expect(shown(filterRows(searchableRows(rows), filters))).toEqual(expected)
  })

  // The search over the rows' joined texts finds the rows a comparison row by row finds: a match
  // never runs from one row's text into the next, and a row matched twice is listed once.
  it.each([
    ['bc', []],
    ['ab', ['1', '3']],
    ['a', ['1', '3']],
    ['d', ['2', '3', '6']],
    ['x', ['5', '6']],
    ['b\u0000c', []],
    ['\u0000', ['5']],
    ['abab', ['3']],
    ['cd ab', []],
    ['zz', []],
  ])('searches the joined texts for %j as row by row', (search, expected) => {
    const texts = ['ab', 'cd', 'abab cd', '', 'y\u0000x', 'xd']
    const plain = texts.map((haystack, i) => ({ key: String(i + 1), haystack, country: 'Kenya' }))
    expect(shown(plain.filter(rowFilter({ search })))).toEqual(expected)
    expect(shown(filterRows(searchableRows(plain), { search }))).toEqual(expected)
    expect(shown(filterRows(searchableRows(plain), { search, country: 'Peru' }))).toEqual([])
  })
})

describe('lot dialog', () => {
  it('titles a lot by its number, else by the start of its local uuid', () => {
    expect(lotTitle('Zeta', lots[0], 'Lot ')).toBe('Zeta · Lot ET-9')
    expect(lotTitle('—', row('a1b2c3d4-0000', null, { lot_number: '' }), 'Lot ')).toBe('— · Lot a1b2c3')
  })

  it('sends the edited details, empty ones as null, and sees a change only where there is one', () => {
    const data = { lot_number: 'A-1', notes: null }
    const form = lotEditForm(data)
    expect(form).toEqual({ lotNumber: 'A-1', location: null, notes: '' })
    expect(lotEditChanged(form, data)).toBe(false)
    expect(lotEditChanged({ ...form, location: 31 }, data)).toBe(true)
    expect(lotEditPatch({ lotNumber: '', location: 31, notes: '' })).toEqual({ lot_number: null, warehouse_location_id: 31, notes: null })
  })

  it.each([
    // what the form was filled from, what the user has, what is stored now → the form, told?
    ['typed notes, relabelled elsewhere', { lotNumber: 'A', location: 3, notes: '' }, { lotNumber: 'A', location: 3, notes: 'typed' }, { lotNumber: 'B', location: 3, notes: '' }, { lotNumber: 'B', location: 3, notes: 'typed' }, true],
    ['the same field typed and changed elsewhere', { lotNumber: 'A', location: null, notes: '' }, { lotNumber: 'mine', location: null, notes: '' }, { lotNumber: 'theirs', location: null, notes: '' }, { lotNumber: 'mine', location: null, notes: '' }, true],
    ['nothing typed, changed elsewhere', { lotNumber: 'A', location: null, notes: '' }, { lotNumber: 'A', location: undefined, notes: '' }, { lotNumber: 'A', location: 7, notes: 'n' }, { lotNumber: 'A', location: 7, notes: 'n' }, true],
    ['this form saved', { lotNumber: 'A', location: null, notes: '' }, { lotNumber: 'A', location: null, notes: 'saved' }, { lotNumber: 'A', location: null, notes: 'saved' }, { lotNumber: 'A', location: null, notes: 'saved' }, false],
  ])('a change of the open lot (%s) keeps what the user typed', (_name, filledFrom, form, stored, after, told) => {
    expect(lotEditRebased(form, filledFrom, stored)).toEqual({ form: after, elsewhere: told })
  })

  // 12.5 kg on hand; the balance may be overshot by a gram, never more.
  it.each([
    ['2.5', 12500, true, false],
    ['12.5', 12500, true, false],
    ['12.501', 12500, true, false],
    ['12.5011', 12500, false, true],
    ['13', 12500, false, true],
    // In kilograms 2.675 + 0.001 falls a hair short of 2.676; in grams it does not.
    ['2.676', 2675, true, false],
    ['0', 12500, false, false],
    ['', 12500, false, false],
    ['-1', 12500, false, false],
  ])('writing off %s kg from %d g: allowed %s, over the balance %s', (typed, balance, allowed, over) => {
    const kg = typedKg(typed)
    expect(writeoffAllowed(kg, balance)).toBe(allowed)
    expect(writeoffExceeds(kg, balance)).toBe(over)
  })
})

describe('receive form', () => {
  const choices = beanChoices(beans, { untitled: 'Untitled bean', pendingMarker: 'pending sync' })

  it('offers beans that are not archived; one made offline by its pseudo id, marked pending', () => {
    expect(choices.map(({ value, title, subtitle }) => ({ value, title, subtitle }))).toEqual([
      { value: 7, title: 'Zeta', subtitle: 'Ethiopia' },
      { value: localPseudoId('b-alpha'), title: 'Älpha', subtitle: 'Colombia · pending sync' },
    ])
  })

  it.each([
    ['12.5', 7, { bean_id: 7, didadir_local_bean_uuid: null, weight_grams: 12500 }],
    ['1.1', 7, { bean_id: 7, didadir_local_bean_uuid: null, weight_grams: 1100 }],
    ['0.3', localPseudoId('b-alpha'), { bean_id: null, didadir_local_bean_uuid: 'b-alpha', weight_grams: 300 }],
  ])('%s kg of bean %d becomes exact grams and the bean reference', (weightKg, bean, expected) => {
    const form = { ...emptyReceiveForm('2026-12-14'), bean, weightKg, lotNumber: '  ', notes: ' two bags ' }
    expect(canReceive(form)).toBe(true)
    expect(receiveInput(form, choices)).toEqual({
      ...expected,
      received_date: '2026-12-14',
      warehouse_location_id: null,
      notes: 'two bags',
    })
  })

  it.each([
    [{ bean: null, weightKg: '5' }],
    [{ bean: 7, weightKg: '' }],
    [{ bean: 7, weightKg: '0' }],
    [{ bean: 7, weightKg: '-2' }],
  ])('cannot receive %j', (fields) => {
    expect(canReceive({ ...emptyReceiveForm(), ...fields })).toBe(false)
  })
})
