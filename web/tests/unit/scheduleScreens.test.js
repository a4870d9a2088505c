import { describe, expect, it } from 'vitest'
import { computed, reactive, ref } from 'vue'
import * as plan from '../../src/modules/schedule/roastPlan.js'
import { appliedFilters, filterChoices, filterScheduleRows, rowTone, ageOf } from '../../src/modules/schedule/scheduleFilters.js'
import { roastLossPct, weighDifference } from '../../src/modules/schedule/weighing.js'
import { confirmedKg, groupByCoffee, rowsToWeigh, weighSummary } from '../../src/modules/schedule/weighingList.js'
import { batchLabelFor, roastedFigures } from '../../src/modules/print/jobCardLabel.js'
import { labelDims, labelScale, readPreset } from '../../src/modules/print/printSettings.js'
import { nextWeighedBatch, startRequestFor } from '../../src/modules/schedule/liveStart.js'

const monday = new Date(2026, 11, 14, 9)
const row = (num, fields = {}) => ({ num, green: 'Kenya', weight: '12.0 kg', date: '2026-12-14', time: '09:00', status: 'planned', weightState: 'pending', ...fields })

describe('weighing a batch', () => {
  it.each([
    [8.1, 8.0, '+0.10 kg', false],
    [8.3, 8.0, '+0.30 kg', true],
    [7.9, 8.0, '-0.10 kg', false],
    [0.56, 0.5, '+0.06 kg', true],
    [0.55, 0.5, '+0.05 kg', false],
    [8.0, 8.0, '+0.00 kg', false],
  ])('actual %s against %s is %s', (actual, scheduled, text, beyond) => {
    expect(weighDifference(actual, scheduled)).toMatchObject({ text, beyond })
  })

  it('tells the difference in pounds when pounds are chosen, judged by the same tolerance', () => {
    expect(weighDifference(8.1, 8.0, 'imperial')).toMatchObject({ text: '+0.22 lb', beyond: false })
    expect(weighDifference(8.3, 8.0, 'imperial')).toMatchObject({ text: '+0.66 lb', beyond: true })
  })

  it.each([
    [10, 8.55, 14.5],
    [12, 10.2, 15],
    [10, 10.2, -2],
    [0, 5, null],
  ])('green %s, roasted %s loses %s %%', (green, roasted, pct) => {
    expect(roastLossPct(green, roasted)).toBe(pct)
  })
})

describe('schedule table filters', () => {
  const rows = [
    row(-1001, { batchNumber: '261214-01', operator: 'Ana', status: 'done' }),
    row(-1002, { status: 'cancelled', date: '2026-12-15' }),
    row(812, { status: 'roasted', operator: ' Bo ', date: '2026-12-21' }),
    row(813, { date: '', green: 'Brazil', operator: '—' }),
  ]
  const nums = (filters) => filterScheduleRows(rows, { search: '', scope: 'all', showCompleted: true, ...filters }, monday).map((r) => r.num)

  it.each([
    [{}, [-1001, -1002, 812, 813]],
    [{ showCompleted: false }, [812, 813]],
    [{ scope: 'today' }, [-1001]],
    [{ scope: 'week' }, [-1001, -1002]],
    [{ scope: 'tomorrow' }, [-1002]],
    [{ search: ' 261214 ' }, [-1001]],
    [{ search: 'BRAZ' }, [813]],
    [{ operator: 'Ana' }, [-1001]],
  ])('%o', (filters, expected) => {
    expect(nums(filters)).toEqual(expected)
  })

  it('a keystroke leaves the applied filters alone until the list takes the search; any other filter applies at once', () => {
    const filters = reactive({ search: '', scope: 'all', operator: null, machine: null, profile: null, showCompleted: true })
    const searchForList = ref('')
    const applied = computed(() => appliedFilters(filters, searchForList.value))
    const first = applied.value
    filters.search = 'ken'
    expect(applied.value).toBe(first)
    searchForList.value = 'ken'
    expect(applied.value).toEqual({ ...filters, search: 'ken' })
    const withSearch = applied.value
    filters.operator = 'Ana'
    expect(applied.value).not.toBe(withSearch)
    expect(filterScheduleRows(rows, applied.value, monday).map((r) => r.num)).toEqual([-1001])
  })

  it('searches a row replaced by a changed copy by its new texts', () => {
    const search = (list, text) => filterScheduleRows(list, { search: text, scope: 'all', showCompleted: true }, monday).map((r) => r.num)
    expect(search(rows, 'kenya')).toEqual([-1001, -1002, 812])
    const changed = [{ ...rows[0], green: 'Rwanda' }, ...rows.slice(1)]
    expect(search(changed, 'kenya')).toEqual([-1002, 812])
    expect(search(changed, 'rwanda')).toEqual([-1001])
  })

  it('offers trimmed, distinct choices without placeholders', () => {
    expect(filterChoices(rows, 'operator', 'en-GB')).toEqual(['Ana', 'Bo'])
  })

  it.each([
    [row(1, { date: '2026-12-13' }), 'tone-overdue'],
    [row(1, { weightState: 'weighed_out', date: '2026-12-16' }), 'tone-ready'],
    [row(1), 'tone-today'],
    [row(1, { date: '2026-12-20' }), 'tone-ahead-planning'],
    [row(1, { status: 'active', date: '2026-12-01' }), null],
    [row(1, { date: '' }), null],
  ])('tone of %o', (r, tone) => {
    expect(rowTone(r, '2026-12-14')).toBe(tone)
  })

  it.each([
    [59_999, { key: 'schedule.agoSeconds', n: 59 }],
    [60_000, { key: 'schedule.agoMinutes', n: 1 }],
    [3 * 3600_000 + 5, { key: 'schedule.agoHours', n: 3 }],
    [50 * 3600_000, { key: 'schedule.agoDays', n: 2 }],
    [-5000, { key: 'schedule.agoSeconds', n: 0 }],
  ])('cache age %s ms', (age, expected) => {
    expect(ageOf(1_000_000, 1_000_000 + age)).toEqual(expected)
  })
})

describe('planning roasts from lots', () => {
  const lotA = { lot_id: 31, local_uuid: null, mirror_local_uuid: 'm-a', bean_name: 'Kenya', coffee_code: 'KE', available_kg: 50 }
  const lotB = { lot_id: -77, local_uuid: 'l-b', mirror_local_uuid: 'l-b', bean_name: '', lot_number: 'B7', available_kg: 4 }
  const alloc = (lot, weight) => ({ key: 'a', lot, weight })

  it('a 50 kg lot makes four 12 kg roasts and leaves 2 kg', () => {
    const allocations = [alloc(lotA, '12')]
    expect(plan.roastsPossible(plan.primaryAllocation(allocations))).toBe(4)
    expect(plan.roastsUsed(allocations, '9')).toBe(4)
    expect(plan.roastsUsed(allocations, '2')).toBe(2)
    expect(plan.remainderKg(allocations[0], 2)).toBe(26)
    expect(plan.remainderKg(allocations[0], 4)).toBe(2)
  })

  it.each([
    ['10.0005', false],
    ['10.002', true],
  ])('%s kg against 10 kg on hand is over stock: %s', (weight, over) => {
    expect(plan.isOverStock(alloc({ ...lotA, available_kg: 10 }, weight))).toBe(over)
  })

  it('the optimal capacity limits before the largest batch', () => {
    const machine = { optimal_capacity_kg: 15, max_batch_size_kg: 20, min_batch_size_kg: 3 }
    expect(plan.overMachineLimit(machine, 15.5)).toBe(true)
    expect(plan.overMachineLimit({ max_batch_size_kg: 20 }, 15.5)).toBe(false)
    expect(plan.underMachineMinimum(machine, 2)).toBe(true)
    expect(plan.underMachineMinimum(machine, 0)).toBe(false)
  })

  it('a blend names each lot in the body and reserves each share locally', () => {
    const allocations = [alloc(lotA, '8'), alloc(lotB, '4'), alloc(null, '')]
    expect(plan.roastsUsed(allocations, '5')).toBe(1)
    expect(plan.writesLocally(allocations, true)).toBe(true)
    expect(plan.writesLocally([alloc(lotA, '8')], true)).toBe(false)
    const body = plan.cloudBody({ allocations, date: '2026-12-14', time: null, batchNumber: '', machine: null, operator: null, profile: null })
    expect(body).toMatchObject({
      green_weight_kg: 12,
      scheduled_time: null,
      dry_inventory_id: 31,
      allocations: [
        { dry_inventory_id: 31, weight_kg: 8 },
        { didadir_local_dry_inventory_uuid: 'l-b', weight_kg: 4 },
      ],
    })
    expect(body).not.toHaveProperty('batch_number')
    expect(plan.localInput(body, lotA)).toMatchObject({ dry_inventory_id: 31, dry_inventory_local_uuid: 'm-a', bean_name_snapshot: 'Kenya', green_weight_kg: 12 })
    expect(plan.localAllocations(allocations)).toEqual([
      { dry_inventory_local_uuid: 'm-a', weight_kg: 8 },
      { dry_inventory_local_uuid: 'l-b', weight_kg: 4 },
    ])
    expect(plan.beanNameSnapshot(lotB)).toBe('Lot B7')
  })
})

describe('the start of a series', () => {
  const at = (h, m, s = 0) => new Date(2026, 11, 14, h, m, s)
  it.each([
    ['a chosen time', { time: '10:30', plannerStart: '08:00', date: '2026-12-14', now: at(14, 0) }, '10:30'],
    ['the planner start, later today', { time: '', plannerStart: '15:00', date: '2026-12-14', now: at(14, 0) }, '15:00'],
    ['the next quarter hour once the planner start has passed', { time: '', plannerStart: '08:00', date: '2026-12-14', now: at(14, 0, 30) }, '14:15'],
    ['now, on a quarter hour', { time: '', plannerStart: '08:00', date: '2026-12-14', now: at(14, 0) }, '14:00'],
    ['the next quarter hour without a planner start', { time: '', plannerStart: null, date: '2026-12-14', now: at(9, 47) }, '10:00'],
    ['the planner start on another day', { time: '', plannerStart: '08:00', date: '2026-12-15', now: at(14, 0) }, '08:00'],
    ['now itself in the last quarter of the day', { time: '', plannerStart: '08:00', date: '2026-12-14', now: at(23, 50) }, '23:50'],
  ])('%s', (_, input, start) => {
    expect(plan.seriesStart(input)).toBe(start)
  })
})

describe('weighing list', () => {
  const rows = [
    row(1, { green: 'Kenya', time: '10:00', weight: '500 g' }),
    row(2, { green: 'Kenya', time: '08:00', operator: 'Ana' }),
    row(3, { green: 'Brazil', weightState: 'weighed_out' }),
    row(4, { green: 'Brazil', date: '2026-12-15', weight: '2 bags' }),
    row(5, { green: 'Colombia', date: '', weight: 'tbd' }),
    row(6, { green: 'Ethiopia', date: '', weight: '12 oz' }),
    row(7, { green: 'Ethiopia', date: '', weight: '1 lb 2 oz' }),
    row(8, { green: 'Brazil', date: '', weight: '5.0 kg' }),
  ]

  it('lists planned, pending rows in scope, grouped by coffee with totals', () => {
    const today = rowsToWeigh(rows, { scope: 'today' }, monday)
    expect(today.map((r) => r.num)).toEqual([1, 2])
    expect(groupByCoffee(today, 'en-GB')).toEqual([{ coffee: 'Kenya', rows: [rows[1], rows[0]], totalKg: 12.5 }])
    const all = groupByCoffee(rowsToWeigh(rows, { scope: 'all' }, monday), 'en-GB')
    // Ounces add up as ounces; a batch in no known unit ("2 bags") leaves its group without a
    // total rather than one short by that batch.
    expect(all.map((g) => [g.coffee, g.totalKg])).toEqual([['Brazil', null], ['Colombia', null], ['Ethiopia', 0.85], ['Kenya', 12.5]])
    expect(rowsToWeigh(rows, { scope: 'week', operator: 'Ana' }, monday).map((r) => r.num)).toEqual([2])
  })

  it('counts the summary over the scope, whatever the choices hide', () => {
    expect(weighSummary(rows, 'today', monday)).toEqual({ count: 3, weighed: 1 })
  })

  it.each([['12.3456', 12.346], ['0', null], ['abc', null], ['', null], ['-1', null], ['8,5', 8.5]])('confirming %s gives %s', (text, kg) => {
    expect(confirmedKg(text)).toBe(kg)
  })

  it.each([
    // Pounds are rounded as pounds: 33.5 lb is 33.5 lb, not the grams nearest to it.
    ['33.5', null, 33.5],
    ['12.3456', null, 12.346],
    // A field left at its target confirms the target itself.
    ['33', 33 * 0.45359237, 33],
  ])('confirming %s in pounds keeps %s lb', (text, targetKg, pounds) => {
    expect(confirmedKg(text, 'imperial', targetKg)).toBeCloseTo(pounds * 0.45359237, 12)
  })
})

describe('job cards', () => {
  it.each([
    [{ 'print.labelPreset': 'a4' }, { width: 101.6, height: 152.4 }],
    [{ 'print.labelPreset': 'dymo_30252' }, { width: 28.6, height: 88.9 }],
    [{ 'print.labelPreset': 'custom', 'print.customWidthMm': '0', 'print.customHeightMm': '70' }, { width: 101.6, height: 70 }],
    [{ 'print.labelPreset': 'custom', 'print.customWidthMm': 'wide' }, { width: 101.6, height: 152.4 }],
  ])('stored %o gives a label of %o', (stored, dims) => {
    expect(labelDims((key) => stored[key] ?? null)).toEqual(dims)
  })

  it('scales type with the label width within bounds', () => {
    expect(labelScale(28.6)).toBe(0.55)
    expect(labelScale(200)).toBe(1.4)
    expect(readPreset('thermal_4x4')).toBe('thermal_4x4')
  })

  it.each([
    [{ status: 'done', actualGreenKg: 12, actualRoastedKg: 10.2 }, 'metric', { roasted: true, roastedWeight: '10.2 kg', roastLossPct: '15.0' }],
    [{ status: 'done', actualGreenKg: 12, actualRoastedKg: 10.2 }, 'imperial', { roasted: true, roastedWeight: '22.5 lb', roastLossPct: '15.0' }],
    [{ status: 'roasted' }, 'imperial', { roasted: true, roastedWeight: '', roastLossPct: '' }],
    [{ status: 'roasted', weight: '12.5 kg', actualRoastedKg: 10 }, 'metric', { roasted: true, roastedWeight: '10.0 kg', roastLossPct: '20.0' }],
    [{ status: 'planned' }, 'metric', { roasted: false, roastedWeight: '', roastLossPct: '' }],
  ])('roasted figures of %o in %s', (fields, weightUnit, figures) => {
    expect(roastedFigures(row(1, fields), weightUnit)).toEqual(figures)
  })

  it('labels a row without a batch number from the template, else by its number', () => {
    expect(batchLabelFor(row(5, { batchNumber: 'B-9' }), () => 'x')).toBe('B-9')
    expect(batchLabelFor(row(-1004), (ctx) => `${ctx.date.getDate()}-${ctx.dailySeq}`)).toBe('14-1004')
    expect(batchLabelFor(row(7), () => '')).toBe('#7')
  })
})

describe('what the live roast is handed', () => {
  it('sends a local schedule by its uuid and the weighed or planned weight as target', () => {
    const local = row(-1003, { localUuid: 'u-1', weight: '500 grams', batchNumber: 'B1' })
    expect(startRequestFor(local)).toMatchObject({ scheduleId: null, scheduleLocalUuid: 'u-1', targetGreenKg: 0.5, batchNumber: 'B1' })
    expect(startRequestFor(row(812, { actualGreenKg: 12.1 }))).toMatchObject({ scheduleId: 812, scheduleLocalUuid: null, targetGreenKg: 12.1, profileName: null })
  })

  it('finds the earliest weighed batch that has not started', () => {
    const rows = [
      row(1, { weightState: 'weighed_out', date: '2026-12-15', time: '08:00' }),
      row(2, { weightState: 'weighed_out', time: '—' }),
      row(3, { weightState: 'weighed_out', time: '07:00' }),
      row(4, { weightState: 'weighed_out', status: 'active', date: '2026-12-01' }),
    ]
    expect(nextWeighedBatch(rows).num).toBe(3)
    expect(nextWeighedBatch([])).toBeNull()
  })
})

describe('print settings', () => {
  it('keep a custom size only when it is a positive number, and turn the QR code off only for "false"', async () => {
    const { usePrintSettings } = await import('../../src/modules/print/printSettings.js')
    const print = usePrintSettings()
    for (const text of ['0', '-3', 'wide', '']) await print.setCustomWidth(text)
    expect(print.customWidthMm.value).toBe(101.6)
    await print.setCustomWidth('80')
    await print.setPreset('custom')
    expect(print.dims.value).toEqual({ width: 80, height: 152.4 })
    await print.setIncludeQr(false)
    expect(print.includeQr.value).toBe(false)
    await print.setIncludeQr(true)
    expect(print.includeQr.value).toBe(true)
  })
})
