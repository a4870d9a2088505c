import { describe, expect, it } from 'vitest'
import { allocationKg, defaultWeight, planWeightTexts } from '../../src/modules/schedule/roastPlan.js'
import { batchWeightText } from '../../src/modules/schedule/liveStart.js'
import { roastedFigures } from '../../src/modules/print/jobCardLabel.js'
import { weightLossPct } from '../../src/modules/roasting/roastRecord.js'
import { roastRowView, scheduleHistoryRow, storedRoastRow } from '../../src/modules/roasts/historyRows.js'

const lot = (available) => ({ lot_id: 7, available_kg: available })

describe('the weights of a planned series', () => {
  it.each([
    ['2 × 12 kg', [{ lot: lot(50), weight: '12' }], '2', 'metric', { total: '24.00 kg', perRoast: '12.00 kg', seriesTotal: '24.00 kg', remainder: '26.00 kg' }],
    ['4 × 12 kg', [{ lot: lot(50), weight: '12' }], '4', 'metric', { total: '48.00 kg', perRoast: '12.00 kg', seriesTotal: '48.00 kg', remainder: '2.00 kg' }],
    ['one roast from two lots', [{ lot: lot(50), weight: '8' }, { lot: { ...lot(9), lot_id: 8 }, weight: '4.05' }], '3', 'metric', { total: '12.05 kg', roasts: 1 }],
    // Typed in pounds: 26.5 lb per roast from a lot of 50 kg (110.23 lb).
    ['4 × 26.5 lb', [{ lot: lot(50), weight: '26.5', weightUnit: 'imperial' }], '4', 'imperial', { total: '106.00 lb', perRoast: '26.50 lb', seriesTotal: '106.00 lb', remainder: '4.23 lb' }],
  ])('%s: the total beside the summary is the same green', (_, allocations, roasts, weightUnit, expected) => {
    expect(planWeightTexts(allocations, roasts, weightUnit)).toMatchObject(expected)
  })
})

describe("a machine's best batch as a new allocation's weight", () => {
  it.each([
    ['metric', '15.00'],
    ['imperial', '33.07'],
  ])('in %s it reads %s and, left so, is the best batch itself', (weightUnit, text) => {
    const start = defaultWeight([{ optimal_capacity_kg: 15 }], weightUnit)
    expect(start).toEqual({ kg: 15, text })
    const allocation = { lot: lot(50), weight: start.text, weightUnit, startKg: start.kg, startText: start.text }
    expect(allocationKg(allocation)).toBe(15)
    // Typed over, it is what was typed, in the allocation's unit.
    expect(allocationKg({ ...allocation, weight: '33' })).toBeCloseTo(weightUnit === 'imperial' ? 33 * 0.45359237 : 33, 12)
  })
})

describe('a weighed batch reads its weighed weight on every screen', () => {
  it.each([
    [12.04, '12.04 kg', '26.54 lb'],
    [5.05, '5.05 kg', '11.13 lb'],
    [12, '12.0 kg', '26.5 lb'],
    [7.985, '7.985 kg', '17.604 lb'],
    [10.0000001, '10.0 kg', '22.0 lb'],
    // Weighed in pounds.
    [33 * 0.45359237, '14.969 kg', '33.0 lb'],
  ])('%s kg', (kg, metric, imperial) => {
    const row = { num: 41, green: 'Kochere', weight: '12.0 kg', status: 'done', weightState: 'weighed_out', actualGreenKg: kg, actualRoastedKg: kg, date: '2026-03-05', time: '09:00' }
    for (const [weightUnit, text] of [['metric', metric], ['imperial', imperial]]) {
      const stored = roastRowView(storedRoastRow({ localUuid: 'u1', beanName: 'Kochere', greenWeightKg: kg, roastedWeightKg: kg, roastScheduleId: 41 }, new Map()), weightUnit)
      const fromSchedule = roastRowView(scheduleHistoryRow(row, new Map()), weightUnit)
      // Next-up card, the live side list and the job card; the history row of a roast stored here and
      // of one roasted elsewhere; the roasted weight on the job card and in the history.
      const shown = [batchWeightText(row, weightUnit), stored.weightIn, fromSchedule.weightIn, stored.weightOut, fromSchedule.weightOut, roastedFigures(row, weightUnit).roastedWeight]
      expect(shown, weightUnit).toEqual(Array(6).fill(text))
    }
  })

  it('falls back to the planned weight until the batch is weighed, in the chosen unit', () => {
    expect(batchWeightText({ weight: '12.0 kg' }, 'metric')).toBe('12.0 kg')
    expect(batchWeightText({ weight: '12.0 kg' }, 'imperial')).toBe('26.5 lb')
    expect(batchWeightText({ weight: '33 lb' }, 'imperial')).toBe('33 lb')
    expect(batchWeightText({ weight: '33 lb' }, 'metric')).toBe('15.0 kg')
  })
})

describe('a roast loss reads the same on every screen', () => {
  it.each([
    [8, 6.74, '15.8'],
    [12, 10.2, '15.0'],
    [10.02, 8.5, '15.2'],
    [12.04, 10.32, '14.3'],
  ])('%s kg in, %s kg out', (green, roasted, text) => {
    const row = { num: 7, green: 'Kochere', weight: `${green} kg`, status: 'done', weightState: 'weighed_out', actualGreenKg: green, actualRoastedKg: roasted }
    const stored = roastRowView(storedRoastRow({ localUuid: 'u', greenWeightKg: green, roastedWeightKg: roasted, weightLossPct: weightLossPct(green, roasted) }, new Map()))
    // The weigh-out's figure as it is stored, the history of a roast stored here and of one
    // roasted elsewhere, and the job card.
    expect([stored.loss, roastRowView(scheduleHistoryRow(row, new Map())).loss, `${roastedFigures(row).roastLossPct}%`]).toEqual(Array(3).fill(`${text}%`))
  })
})
