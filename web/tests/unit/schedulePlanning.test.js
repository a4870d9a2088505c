import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { createBatchNumbers, renderBatchTemplate } from '../../src/modules/schedule/batchNumber.js'
import { planBatchTimes } from '../../src/modules/schedule/planBatchTimes.js'
import { inDateScope, localDay } from '../../src/modules/schedule/calendarDay.js'

function memorySettings(initial = {}) {
  const values = { ...initial }
  return { values, get: (key) => values[key] ?? null, set: async (key, value) => void (values[key] = String(value)) }
}

function batchNumbers(template, stored = {}) {
  const planner = { settings: ref({ batch_number_format: template }), saved: [], save: async (patch) => planner.saved.push(patch) }
  const settings = memorySettings(stored)
  return { settings, planner, numbers: createBatchNumbers({ settings, planner }) }
}

const dec = (day) => new Date(2026, 11, day, 10, 30)

describe('batch templates', () => {
  it.each([
    ['#{seq}', { seq: 41 }, '#41'],
    ['{date:YYMMDD}-{dailySeq}', { dailySeq: 3, date: dec(13) }, '261213-03'],
    ['{prefix}{coffeeCode}-{date:YYYYMMDD}', { prefix: 'R', coffeeCode: 'EG', date: dec(13) }, 'REG-20261213'],
    ['{date:DD/MM}', { date: dec(5) }, '2026-12-05'],
    ['{ seq }-{dailySeq}', { seq: 7, dailySeq: 12 }, '7-12'],
    ['{lotName}', { seq: 1 }, ''],
    ['{seq}', {}, ''],
  ])('%s with %o gives %s', (template, context, text) => {
    expect(renderBatchTemplate(template, context)).toBe(text)
  })

})

describe('nextBatchNumber', () => {
  it('counts per day and restarts whenever the day differs from the previous call', async () => {
    const { numbers, settings } = batchNumbers('{dailySeq}/{seq}', { 'batch.seq': '40' })
    const got = []
    for (const day of [13, 13, 14, 13]) got.push(await numbers.nextBatchNumber({ date: dec(day) }))
    expect(got).toEqual(['01/41', '02/42', '01/43', '01/44'])
    expect(settings.values['batch.dailySeq.day']).toBe('2026-12-13')
  })

  it('appends the daily counter to a template without one', async () => {
    const { numbers } = batchNumbers('LOT')
    expect(await numbers.nextBatchNumber({ date: dec(13) })).toBe('LOT-01')
    expect(await numbers.nextBatchNumber({ date: dec(13) })).toBe('LOT-02')
  })

  it('uses the stored prefix unless the context brings one, and falls back to the default template', async () => {
    const { numbers } = batchNumbers('', { 'batch.prefix': 'HR' })
    expect(numbers.activeTemplate.value).toBe('{date:YYMMDD}-{dailySeq}')
    expect(numbers.preset.value).toBe('dateCounter')
    const { numbers: prefixed } = batchNumbers('{prefix}{seq}', { 'batch.prefix': 'HR' })
    expect(await prefixed.nextBatchNumber({ date: dec(1) })).toBe('HR1')
    expect(prefixed.generate({ prefix: 'X', seq: 9 })).toBe('X9')
    expect(prefixed.preset.value).toBe('custom')
  })

  it('saves presets and custom templates through the planner settings', async () => {
    const { numbers, planner } = batchNumbers('#{seq}')
    await numbers.setPreset('dateCounter')
    await numbers.setPreset('custom')
    await numbers.setCustomTemplate('')
    expect(planner.saved).toEqual([
      { batch_number_format: '{date:YYMMDD}-{dailySeq}' },
      { batch_number_format: '{date:YYMMDD}-{dailySeq}' },
    ])
  })
})

describe('planBatchTimes', () => {
  const base = { startHHMM: '08:00', count: 3, roastMinutes: 20, cooldownMinutes: 5, warmupMinutes: 0, roasters: 1, allowOverlap: false }
  const lunch = [{ name: 'Lunch', start: '08:40', end: '09:00' }]

  it.each([
    ['a break moves the third roast', { breaks: lunch, dayEndHHMM: '09:00' }, ['08:00', '08:25', '09:00'], '09:20', true],
    ['two roasters take turns', { breaks: lunch, dayEndHHMM: '09:00', roasters: 2 }, ['08:00', '08:00', '08:25'], '08:45', false],
    ['overlap drops the cooldown', { allowOverlap: true, dayEndHHMM: '17:00' }, ['08:00', '08:20', '08:40'], '09:00', false],
    ['warm-up delays the first roast', { warmupMinutes: 15, count: 2 }, ['08:15', '08:40'], '09:00', false],
    ['back-to-back breaks are both skipped', { count: 2, breaks: [{ start: '08:25', end: '08:30' }, { start: '08:30', end: '08:45' }] }, ['08:00', '08:45'], '09:05', false],
    ['a break that ends before it starts is ignored', { count: 2, breaks: [{ start: '08:40', end: '08:10' }] }, ['08:00', '08:25'], '08:45', false],
    ['a series past midnight wraps', { startHHMM: '23:30', count: 3, dayEndHHMM: '23:59' }, ['23:30', '23:55', '00:20'], '00:40', true],
    ['no roast length repeats the start', { roastMinutes: 0 }, ['08:00', '08:00', '08:00'], '08:00', false],
    ['an unreadable start repeats the text', { startHHMM: 'soon', count: 2 }, ['soon', 'soon'], 'soon', false],
    ['H:MM reads as a time', { startHHMM: '7:05', count: 1 }, ['07:05'], '07:25', false],
  ])('%s', (_, overrides, times, ends, overruns) => {
    const plan = planBatchTimes({ ...base, breaks: [], dayEndHHMM: '', ...overrides })
    expect(plan).toEqual({ times, endsHHMM: ends, overrunsDay: overruns })
  })

  it('plans nothing for a count of zero', () => {
    expect(planBatchTimes({ ...base, count: 0 })).toEqual({ times: [], overrunsDay: false, endsHHMM: '08:00' })
  })
})

describe('date scopes', () => {
  // A Monday.
  const monday = new Date(2026, 11, 14, 9)
  it.each([
    ['2026-12-14', { all: true, today: true, tomorrow: false, week: true }],
    ['2026-12-15', { all: true, today: false, tomorrow: true, week: true }],
    ['2026-12-20', { all: true, today: false, tomorrow: false, week: true }],
    ['2026-12-21', { all: true, today: false, tomorrow: false, week: false }],
    ['2026-12-13', { all: true, today: false, tomorrow: false, week: false }],
    ['', { all: true, today: false, tomorrow: false, week: false }],
  ])('%s', (date, expected) => {
    for (const [scope, inside] of Object.entries(expected)) expect(inDateScope(date, scope, monday)).toBe(inside)
  })

  it('names the local day where it differs from the UTC one', () => {
    const zone = process.env.TZ
    process.env.TZ = 'Pacific/Auckland'
    try {
      const noonUtc = new Date(Date.UTC(2026, 11, 31, 12, 0))
      expect(localDay(noonUtc)).toBe('2027-01-01')
      expect(renderBatchTemplate('{date:YYMMDD}', { date: noonUtc })).toBe('270101')
      expect(inDateScope('2027-01-01', 'today', noonUtc)).toBe(true)
    } finally {
      if (zone === undefined) delete process.env.TZ
      else process.env.TZ = zone
    }
  })
})
