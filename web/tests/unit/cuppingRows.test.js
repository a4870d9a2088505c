import { afterEach, describe, expect, it } from 'vitest'
import {
  cuppingOutboxPayload,
  initialCuppingForm,
  latestCuppingOf,
  localCuppingInput,
  localDateText,
  mapCloudCupping,
  prefillFrom,
} from '../../src/modules/cuppings/cuppingRows.js'
import { cuppingMatches, formatCuppingDate } from '../../src/modules/cuppings/cuppingTable.js'
import { cuppingFieldsForRoast, localScheduleUuidOf, roastChoices } from '../../src/modules/cuppings/roastChoices.js'

const PULLED_AT = 1_760_000_000_000
const originalTz = process.env.TZ

afterEach(() => {
  process.env.TZ = originalTz
})

describe('cloud cuppings as the store reads them', () => {
  it('reads score texts as numbers, unreadable ones as null, and keeps other fields as given', () => {
    const row = mapCloudCupping(
      {
        id: 7,
        roast_schedule_id: 12,
        coffee_name_snapshot: 'Kochere',
        cupping_date: '2026-03-05',
        flavor: '8.25',
        body: 'smooth',
        acidity: 7.5,
        total_score: '84.5',
        defect_taints: 1,
        flavor_descriptors: ['cherry'],
        updated_at: '2026-03-05T10:00:00Z',
        unknown: 'dropped',
      },
      PULLED_AT,
    )
    expect(row).toMatchObject({ id: 7, roast_schedule_id: 12, flavor: 8.25, body: null, acidity: 7.5, total_score: 84.5, defect_taints: 1 })
    expect(row.flavor_descriptors).toEqual(['cherry'])
    expect(row.updated_at).toBe(Date.parse('2026-03-05T10:00:00Z'))
    expect(row.unknown).toBeUndefined()
  })

  it.each([
    ['a whole number', 3, 3],
    ['a fraction', 2.5, 3],
    ['a number no column holds', 1e308, null],
    ['minus that', -1e308, null],
    ['a text', '4', null],
    ['an object', { n: 1 }, null],
  ])('reads a count or reference of %s as the store holds it', (_, value, expected) => {
    const row = mapCloudCupping({ id: 1, defect_taints: value, bean_id: value, roast_schedule_id: value }, PULLED_AT)
    expect([row.defect_taints, row.bean_id, row.roast_schedule_id]).toEqual([expected, expected, expected])
  })

  it('reads a text field that is not a text as absent', () => {
    const row = mapCloudCupping({ id: 1, notes: 42, coffee_name_snapshot: ['x'], cupping_date: null, brew_method: 'v60' }, PULLED_AT)
    expect([row.notes, row.coffee_name_snapshot, row.cupping_date, row.brew_method]).toEqual([null, null, null, 'v60'])
  })

  it.each([
    ['absent', undefined, PULLED_AT, null],
    ['empty', '', PULLED_AT, null],
    ['not a date', 'soon', PULLED_AT, PULLED_AT],
    ['a date', '2026-01-02T03:04:05Z', Date.parse('2026-01-02T03:04:05Z'), Date.parse('2026-01-02T03:04:05Z')],
  ])('a time that is %s', (_, value, created, deleted) => {
    const row = mapCloudCupping({ id: 1, created_at: value, deleted_at: value }, PULLED_AT)
    expect(row.created_at).toBe(created)
    expect(row.deleted_at).toBe(deleted)
  })
})

describe('a cupping made here', () => {
  const cupping = {
    ...initialCuppingForm('2026-03-05'),
    roast_schedule_id: null,
    schedule_local_uuid: '6f1c2d4e-8a9b-4c0d-9e1f-2a3b4c5d6e7f',
    coffee_name_snapshot: 'Kochere',
    total_score: 12,
    flavor_descriptors: ['cherry', 'cocoa'],
  }

  it('is stored with the total computed here and the descriptors as JSON text', () => {
    const input = localCuppingInput(cupping)
    expect(Object.keys(input)).toHaveLength(24)
    expect(input.total_score).toBe(82.5)
    expect(input.flavor_descriptors).toBe('["cherry","cocoa"]')
    expect(input.schedule_local_uuid).toBe(cupping.schedule_local_uuid)
    expect(input.bean_id).toBeNull()
  })

  it('goes to the cloud with its 22 keys, no total, and the local schedule to resolve', () => {
    const payload = cuppingOutboxPayload(cupping)
    const keys = Object.keys(payload)
    expect(keys.slice(0, 22)).toEqual([
      'roast_schedule_id', 'bean_id', 'cupper_user_id', 'coffee_name_snapshot', 'cupper_name_snapshot',
      'roast_label_snapshot', 'cupping_date', 'brew_method', 'fragrance_aroma', 'flavor', 'aftertaste', 'acidity',
      'body', 'balance', 'uniformity', 'clean_cup', 'sweetness', 'overall', 'defect_taints', 'defect_faults',
      'notes', 'flavor_descriptors',
    ])
    expect(payload.flavor_descriptors).toEqual(['cherry', 'cocoa'])
    expect(payload.didadir_local_schedule_uuid).toBe(cupping.schedule_local_uuid)
    // A cupping of a cloud schedule names it by id and carries nothing else.
    expect(Object.keys(cuppingOutboxPayload({ ...cupping, roast_schedule_id: 44 }))).toHaveLength(22)
  })

  it('is dated by the local calendar, not the UTC one', () => {
    process.env.TZ = 'Pacific/Kiritimati' // UTC+14
    expect(localDateText(new Date('2026-03-05T12:00:00Z'))).toBe('2026-03-06')
    process.env.TZ = 'Pacific/Pago_Pago' // UTC−11
    expect(localDateText(new Date('2026-03-05T08:00:00Z'))).toBe('2026-03-04')
  })
})

describe('prefill from the latest earlier cupping of a roast', () => {
  it('takes the one dated last, then updated last, among live cuppings of that roast', () => {
    const cuppings = [
      { local_uuid: 'a', roast_schedule_id: 5, cupping_date: '2026-03-05', updated_at: 2000, flavor: 8, deleted_at: null },
      { local_uuid: 'b', roast_schedule_id: 5, cupping_date: '2026-03-05', updated_at: 3000, flavor: 9, notes: 'later', deleted_at: null },
      { local_uuid: 'c', roast_schedule_id: 5, cupping_date: '2026-03-06', updated_at: 1000, deleted_at: 99 },
      { local_uuid: 'd', roast_schedule_id: 6, cupping_date: '2026-04-01', updated_at: 1000, deleted_at: null },
    ]
    const latest = latestCuppingOf(cuppings, 5)
    expect(latest.local_uuid).toBe('b')
    expect(prefillFrom(latest)).toEqual({ flavor: 9, defect_taints: 0, defect_faults: 0, brew_method: null, notes: 'later' })
    expect(latestCuppingOf(cuppings, 7)).toBeNull()
  })
})

describe('the roast picker', () => {
  // History rows, newest first: a stored roast of a cloud schedule, a stored roast of a schedule
  // the cloud has not accepted yet, a stored roast without a schedule, and a batch roasted on
  // another station that only the cloud's schedule knows.
  const history = [
    { num: 41, localUuid: 'r1', green: 'Kochere', batchNumber: 'B-12', operator: 'Ana', date: '2026-03-05' },
    { num: -1002, localUuid: 'r2', scheduleLocalUuid: 's-2', green: '—', batchNumber: '—', date: '—' },
    { num: -567_890_123, localUuid: 'r3', green: 'Huila', date: 'later' },
    { num: 812, localUuid: null, green: 'Kenya AA', batchNumber: 'C-812', operator: 'Ben', date: '2026-03-04', status: 'done' },
  ]

  it('offers the whole history: titles each roast and numbers roasts without a cloud schedule at or below zero', () => {
    const choices = roastChoices(history, 'Roast')
    expect(choices.map((c) => [c.value, c.title])).toEqual([
      [41, 'Kochere · B-12 · 2026-03-05 · Ana'],
      [-1002, 'Roast · #-1002'],
      [-567_890_123, 'Huila · #-567890123 · later'],
      [812, 'Kenya AA · C-812 · 2026-03-04 · Ben'],
    ])
    const many = Array.from({ length: 130 }, (_, i) => ({ num: 1000 - i, green: 'Kenya AA' }))
    expect(roastChoices(many, 'Roast').map((c) => c.value)).toEqual(many.slice(0, 100).map((r) => r.num))
  })

  it('gives a local roast no cloud schedule id but names its unsynced schedule', () => {
    const [cloud, local, unscheduled, elsewhere] = roastChoices(history, 'Roast')
    expect(cuppingFieldsForRoast(cloud)).toEqual({ roast_schedule_id: 41, coffee_name_snapshot: 'Kochere', roast_label_snapshot: 'B-12' })
    expect(cuppingFieldsForRoast(local)).toEqual({ roast_schedule_id: null, coffee_name_snapshot: null, roast_label_snapshot: null })
    expect([cloud, local, unscheduled, elsewhere].map((c) => c.scheduleLocalUuid)).toEqual([null, 's-2', null, null])
    expect(cuppingFieldsForRoast(elsewhere)).toEqual({ roast_schedule_id: 812, coffee_name_snapshot: 'Kenya AA', roast_label_snapshot: 'C-812' })
    const schedules = [{ local_num: -1001, local_uuid: 'u-1' }, { local_num: -1002, local_uuid: 'u-2' }]
    expect(localScheduleUuidOf(-1002, schedules)).toBe('u-2')
    expect(localScheduleUuidOf(41, schedules)).toBeNull()
    expect(localScheduleUuidOf(-1003, schedules)).toBeNull()
  })
})

describe('cuppings table', () => {
  it('shows a calendar date as day, month and year and anything else as it is', () => {
    expect(formatCuppingDate('2026-03-05')).toBe('Mar 5 2026')
    expect(formatCuppingDate('05/03/2026')).toBe('05/03/2026')
    expect(formatCuppingDate(null)).toBe('—')
  })

  it('filters by score, date window, names and search text', () => {
    const now = new Date(2026, 2, 10, 15, 0).getTime()
    const rows = [
      { local_uuid: 'a', coffee_name_snapshot: 'Kochere', cupper_name_snapshot: 'Ana', total_score: 86, cupping_date: '2026-03-10', notes: 'jasmine' },
      { local_uuid: 'b', coffee_name_snapshot: 'Huila', cupper_name_snapshot: 'Ben', total_score: null, cupping_date: null },
      { local_uuid: 'c', coffee_name_snapshot: 'Huila', cupper_name_snapshot: 'Ana', total_score: 84.99, cupping_date: '2026-03-01', roast_schedule_id: 77 },
    ]
    const passing = (filters) => rows.filter((r) => cuppingMatches(r, { search: '', ...filters }, now)).map((r) => r.local_uuid)
    expect(passing({ minScore: 85 })).toEqual(['a'])
    expect(passing({ days: 7 })).toEqual(['a'])
    expect(passing({ days: 30 })).toEqual(['a', 'c'])
    expect(passing({ coffee: 'Huila', cupper: 'Ana' })).toEqual(['c'])
    expect(passing({ search: '  JASMINE ' })).toEqual(['a'])
    expect(passing({ search: '#77' })).toEqual(['c'])
    expect(passing({})).toEqual(['a', 'b', 'c'])
  })
})
