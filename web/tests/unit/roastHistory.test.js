import { afterAll, describe, expect, it } from 'vitest'
import { computed, isReactive, ref } from 'vue'
import { setLocale } from '../../src/i18n/index.js'
import {
  displayDate,
  formatDuration,
  latestCuppingScores,
  mergeRoastHistory,
  roastMatches,
  roastRowView,
  startedAtParts,
  storedRoastRow,
} from '../../src/modules/roasts/historyRows.js'

const summary = (over = {}) => ({
  localUuid: 'r-1',
  roastScheduleId: null,
  scheduleLocalUuid: null,
  beanName: 'Kochere',
  greenWeightKg: 12,
  roastedWeightKg: 10.2,
  weightLossPct: 15,
  totalSeconds: 725.6,
  startedAt: '2026-03-05T09:30:00',
  createdAt: 1_765_000_123_456,
  ...over,
})
const scheduleRow = (over = {}) => ({ num: 801, green: 'Kochere', weight: '12.0 kg', date: '2026-03-05', time: '08:00', status: 'done', ...over })

describe('the roast history joins stored roasts and finished schedule rows', () => {
  it('lists a roast of a schedule once, matched by cloud id, by local uuid before sync, and by local uuid after sync', () => {
    const cases = [
      { name: 'cloud id', roast: { roastScheduleId: 801 }, schedule: [scheduleRow({ status: 'roasted' })], ids: new Map() },
      {
        name: 'local schedule not yet in the cloud',
        roast: { scheduleLocalUuid: 'sched-uuid' },
        schedule: [scheduleRow({ num: -1001, localUuid: 'sched-uuid' })],
        ids: new Map(),
      },
      {
        name: 'local schedule since accepted by the cloud',
        roast: { scheduleLocalUuid: 'sched-uuid' },
        schedule: [scheduleRow({ num: 812 })],
        ids: new Map([['sched-uuid', 812]]),
      },
    ]
    for (const c of cases) {
      const rows = mergeRoastHistory({ summaries: [summary(c.roast)], schedule: c.schedule, scheduleCloudIds: c.ids })
      expect(rows.map((row) => row.localUuid), c.name).toEqual(['r-1'])
    }
    // The roast of a schedule accepted later takes the schedule's number, so its cuppings find it.
    const [synced] = mergeRoastHistory({ summaries: [summary({ scheduleLocalUuid: 'sched-uuid' })], scheduleCloudIds: new Map([['sched-uuid', 812]]) })
    expect(synced.num).toBe(812)
  })

  it('keeps finished schedule rows without a stored roast, drops unfinished ones, and sorts newest first', () => {
    const rows = mergeRoastHistory({
      summaries: [summary({ roastScheduleId: 801 })],
      schedule: [
        scheduleRow({ status: 'roasted' }),
        scheduleRow({ num: 802, status: 'done', date: '2026-03-06', time: '—', actualGreenKg: 12, actualRoastedKg: 10.3 }),
        scheduleRow({ num: 803, status: 'planned', date: '2026-03-07' }),
        scheduleRow({ num: 804, status: 'done', date: '2026-03-06', time: '07:00' }),
      ],
    })
    // A day's row without a start time leads that day.
    expect(rows.map((row) => row.num)).toEqual([802, 804, 801])
    expect(rows[0]).toMatchObject({ localUuid: null, outKg: 10.3, lossPct: 14.2, durationSeconds: null })
  })

  it('numbers a roast without a schedule below zero from when it was stored', () => {
    const [row] = mergeRoastHistory({ summaries: [summary({ createdAt: 1_765_000_123_456 })] })
    expect(row.num).toBe(-765_000_123_456 % 1_000_000_000)
    expect(row.num).toBeLessThan(0)
  })
})

describe('stored roast fields', () => {
  it.each([
    ['an ISO time', '2026-03-05T09:30:00', { date: '2026-03-05', time: '09:30' }],
    ['no start', null, { date: '—', time: '' }],
    ['a text that is no time but long enough', '2026-13-45 10:20', { date: '2026-13-45', time: '10:20' }],
    ['a short text that is no time', 'soon', { date: 'soon', time: '' }],
  ])('%s', (_, startedAt, expected) => {
    expect(startedAtParts(startedAt)).toEqual(expected)
  })

  it('takes the local calendar day of a UTC start near midnight', () => {
    const at = new Date(2026, 2, 5, 23, 50)
    expect(startedAtParts(at.toISOString())).toEqual({ date: '2026-03-05', time: '23:50' })
  })

  it.each([
    [725.6, '12:05'],
    [59, '0:59'],
    [0, '—'],
    [null, '—'],
  ])('duration %s reads %s', (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text)
  })
})

describe('cupping scores', () => {
  const cupping = (over) => ({ deleted_at: null, roast_schedule_id: 801, total_score: 84, cupping_date: '2026-03-06', updated_at: 1, ...over })

  it('takes the latest live cupping of a batch, by date then update, by cloud id or local schedule uuid', () => {
    const scores = latestCuppingScores([
      cupping({ total_score: 84, updated_at: 5 }),
      cupping({ total_score: 86.5, updated_at: 9 }),
      cupping({ total_score: 90, cupping_date: '2026-03-07', deleted_at: 123 }),
      cupping({ total_score: null, cupping_date: '2026-03-08' }),
      cupping({ roast_schedule_id: null, schedule_local_uuid: 'sched-uuid', total_score: 82.25 }),
    ])
    expect(scores.get(801)).toBe(86.5)
    expect(scores.get('sched-uuid')).toBe(82.25)

    const [row] = mergeRoastHistory({
      summaries: [summary({ scheduleLocalUuid: 'sched-uuid' })],
      cuppings: [cupping({ roast_schedule_id: null, schedule_local_uuid: 'sched-uuid', total_score: 82.25 })],
    })
    expect(row.score).toBe(82.25)
  })

  it('scores the stored roasts\' rows made before without scores as it scores rows it makes', () => {
    const summaries = [
      summary({ localUuid: 'a', roastScheduleId: 801 }),
      summary({ localUuid: 'b', scheduleLocalUuid: 'sched-uuid', startedAt: '2026-03-04T09:30:00' }),
      summary({ localUuid: 'c', scheduleLocalUuid: 'synced-uuid', startedAt: '2026-03-03T09:30:00' }),
      summary({ localUuid: 'd', startedAt: '2026-03-02T09:30:00' }),
    ]
    const scheduleCloudIds = new Map([['synced-uuid', 812]])
    const cuppings = [
      cupping({ total_score: 84 }),
      cupping({ roast_schedule_id: null, schedule_local_uuid: 'sched-uuid', total_score: 82.25 }),
      cupping({ roast_schedule_id: 812, total_score: 88 }),
    ]
    const stored = summaries.map((s) => storedRoastRow(s, new Map(), scheduleCloudIds.get(s.scheduleLocalUuid) ?? null))
    const made = mergeRoastHistory({ summaries, cuppings, scheduleCloudIds })
    const taken = mergeRoastHistory({ summaries, stored, cuppings, scheduleCloudIds })
    expect(taken.map((row) => [row.localUuid, row.num, row.score])).toEqual([
      ['a', 801, 84],
      ['b', made[1].num, 82.25],
      ['c', 812, 88],
      ['d', made[3].num, null],
    ])
    expect(taken.map((row) => ({ ...row }))).toEqual(made.map((row) => ({ ...row })))
    // A roast no cupping scores keeps the row it was given.
    expect(taken[3]).toBe(stored[3])
  })
})

describe('the table row', () => {
  it('shows dashes for missing values and the day in the page language', () => {
    const [history] = mergeRoastHistory({ summaries: [summary({ beanName: null, greenWeightKg: null, roastedWeightKg: null, weightLossPct: null })] })
    const view = roastRowView(history, 'en-GB')
    expect(view).toMatchObject({ batch: '—', coffee: '—', weightIn: '—', weightOut: '—', loss: '—', duration: '12:05', score: 0 })
    expect(view.date).toBe('Mar 5 2026 09:30')
    expect(displayDate('2026-03-05', '')).toBe('Mar 5 2026')
    expect(displayDate('yesterday', '08:00', 'en-GB')).toBe('yesterday 08:00')
    expect(displayDate('—', '', 'en-GB')).toBe('—')
  })

  // The texts are written when first read: read again after a change of language, they are in the
  // new one, and whatever shows them is told of the change.
  describe('in the language of the moment it is read', () => {
    afterAll(() => setLocale('en-GB'))

    it('writes its day, weights and loss again after a change of language', async () => {
      await setLocale('en-GB')
      const [history] = mergeRoastHistory({ summaries: [summary({ greenWeightKg: 12.5, roastedWeightKg: 10.25, weightLossPct: 18 })] })
      const view = ref(roastRowView(history, 'metric'))
      // Held in a ref, the row stays itself: thousands of rows are never wrapped one by one.
      expect(isReactive(view.value)).toBe(false)
      const shown = computed(() => [view.value.date, view.value.weightIn, view.value.weightOut, view.value.loss, view.value.duration])
      expect(shown.value).toEqual(['Mar 5 2026 09:30', '12.5 kg', '10.25 kg', '18.0%', '12:05'])
      await setLocale('de-DE')
      expect(shown.value).toEqual(['5. März 2026 09:30', '12,5 kg', '10,25 kg', '18,0\u00a0%', '12:05'])
      await setLocale('en-GB')
      expect(shown.value[1]).toBe('12.5 kg')
    })
  })

  it('filters by every chosen select and by the search in batch and coffee', () => {
    const row = { batch: 'B-17', coffee: 'Kochere', operator: 'Ana', machine: 'L12', profile: 'House' }
    expect(roastMatches(row, { search: '  b-17 koch ', machine: 'L12' })).toBe(true)
    expect(roastMatches(row, { search: 'ana' })).toBe(false)
    expect(roastMatches(row, { operator: 'Ben' })).toBe(false)
  })
})
