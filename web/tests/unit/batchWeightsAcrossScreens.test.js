import { describe, expect, it } from 'vitest'
import { planWeightTexts } from '../../src/modules/schedule/roastPlan.js'
import { batchWeightText } from '../../src/modules/schedule/liveStart.js'
import { roastedFigures } from '../../src/modules/print/jobCardLabel.js'
import { weightLossPct } from '../../src/modules/roasting/roastRecord.js'
import { roastRowView, scheduleHistoryRow, storedRoastRow } from '../../src/modules/roasts/historyRows.js'

const lot = (available) => ({ lot_id: 7, available_kg: available })

describe('the weights of a planned series', () => {
  it.each([
    ['2 × 12 kg', [{ lot: lot(50), weight: '12' }], '2', { total: '24.00', perRoast: '12.00', seriesTotal: '24.00', remainder: '26.00' }],
    ['4 × 12 kg', [{ lot: lot(50), weight: '12' }], '4', { total: '48.00', perRoast: '12.00', seriesTotal: '48.00', remainder: '2.00' }],
    ['one roast from two lots', [{ lot: lot(50), weight: '8' }, { lot: { ...lot(9), lot_id: 8 }, weight: '4.05' }], '3', { total: '12.05', roasts: 1 }],
  ])('%s: the total beside the summary is the same green', (_, allocations, roasts, expected) => {
    expect(planWeightTexts(allocations, roasts)).toMatchObject(expected)
  })
})

describe('a weighed batch reads its weighed weight on every screen', () => {
  it.each([
    [12.04, '12.04 kg'],
    [5.05, '5.05 kg'],
    [12, '12.0 kg'],
    [7.985, '7.985 kg'],
    [10.0000001, '10.0 kg'],
  ])('%s kg', (kg, text) => {
    const row = { num: 41, green: 'Kochere', weight: '12.0 kg', status: 'done', weightState: 'weighed_out', actualGreenKg: kg, actualRoastedKg: kg, date: '2026-03-05', time: '09:00' }
    const stored = roastRowView(storedRoastRow({ localUuid: 'u1', beanName: 'Kochere', greenWeightKg: kg, roastedWeightKg: kg, roastScheduleId: 41 }, new Map()))
    const fromSchedule = roastRowView(scheduleHistoryRow(row, new Map()))
    // Next-up card, the live side list and the job card; the history row of a roast stored here and
    // of one roasted elsewhere; the roasted weight on the job card and in the history.
    const jobCardRoasted = `${roastedFigures(row).roastedWeightKg} kg`
    expect([batchWeightText(row), stored.weightIn, fromSchedule.weightIn, stored.weightOut, fromSchedule.weightOut, jobCardRoasted]).toEqual(Array(6).fill(text))
  })

  it('falls back to the planned weight text until the batch is weighed', () => {
    expect(batchWeightText({ weight: '12.0 kg' })).toBe('12.0 kg')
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
