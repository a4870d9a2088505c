import { describe, expect, it } from 'vitest'
import { reactive, readonly, ref } from 'vue'
import {
  liveChartEnd,
  boundScheduleNum,
  clampFader,
  overlayCurve,
  phaseSegments,
  finishedRoastTime,
  roastScheduleRows,
  roastedPrefill,
  sensorReadouts,
  targetAt,
  targetPoints,
} from '../../src/modules/live/roastViewData.js'

describe('drop dialog prefill', () => {
  const roasts = [
    { profileName: 'House', beanName: 'Kenya', greenWeightKg: 10.02, weightLossPct: 12 },
    { profileName: 'House', beanName: 'Kenya', greenWeightKg: 10, weightLossPct: 15 },
    { profileName: 'House', beanName: 'Kenya', greenWeightKg: 10, weightLossPct: 20 },
  ]
  it.each([
    ['the newest roast of the same profile, coffee and weight (10.02 kg is no match for 10)', { profileName: 'House', beanName: 'Kenya', greenKg: 10 }, '8.50'],
    ['a green weight 0.01 kg away still matches', { profileName: 'House', beanName: 'Kenya', greenKg: 10.01 }, '8.81'],
    ['another coffee finds nothing', { profileName: 'House', beanName: 'Brazil', greenKg: 10 }, ''],
    ['no green weight prefills nothing', { profileName: 'House', beanName: 'Kenya', greenKg: null }, ''],
  ])('%s', (_, batch, text) => {
    expect(roastedPrefill(roasts, batch)).toBe(text)
  })
})

describe('schedule rows beside the roast', () => {
  const row = (num, fields) => ({ num, green: 'Kenya', weight: '10.0 kg', date: '2026-12-14', time: '09:00', status: 'planned', weightState: 'pending', ...fields })
  it('shows the bound row and the day’s work: active first, finished (roasted or done) last, then by date and time', () => {
    const rows = [
      row(1, { status: 'done', time: '07:00' }),
      row(2, { weightState: 'weighed_out', time: '—' }),
      row(3, { weightState: 'weighed_out', time: '08:30' }),
      row(4, { status: 'active', time: '10:00' }),
      row(5, {}),
      row(-1001, {}),
      row(6, { status: 'cancelled', weightState: 'weighed_out' }),
      row(7, { status: 'roasted', date: '' }),
    ]
    expect(roastScheduleRows(rows, -1001).map((r) => r.num)).toEqual([4, 3, -1001, 2, 1, 7])
  })

  const stored = [
    { num: 812, localUuid: 'r-1', scheduleLocalUuid: null, durationSeconds: 611.7 },
    { num: -5551, localUuid: 'r-2', scheduleLocalUuid: 'sched-uuid', durationSeconds: 146.6 },
    { num: 900, localUuid: null, scheduleLocalUuid: null, durationSeconds: null, actualTime: '9:00' },
  ]
  it.each([
    ['the cloud’s actual time first', row(812, { status: 'done', actualTime: '10:05' }), '10:05'],
    ['a cloud batch’s stored roast, by its id', row(812, { status: 'roasted' }), '10:11'],
    ['a local batch’s stored roast, by its uuid', row(-1001, { status: 'roasted', localUuid: 'sched-uuid' }), '2:26'],
    ['no stored roast', row(-1002, { status: 'done', localUuid: 'other' }), null],
    ['a history row that is no stored roast', row(900, { status: 'done' }), null],
    ['a local number never matches a stored roast’s number', row(-5551, { status: 'done' }), null],
  ])('the roast time of a finished batch: %s', (_, schedule, time) => {
    expect(finishedRoastTime(schedule, stored)).toBe(time)
  })

  it.each([
    [{ scheduleNum: -1001, scheduleLocalUuid: '0f1e-uuid' }, -1001],
    [{ scheduleId: 812 }, 812],
    [{ scheduleLocalUuid: '-1001' }, -1001],
    [{ scheduleLocalUuid: '0f1e-uuid' }, null],
    [null, null],
  ])('the batch %j is row %s', (context, num) => {
    expect(boundScheduleNum(context)).toBe(num)
  })
})

describe('the live time axis', () => {
  it.each([
    ['no curve', [], 780],
    ['a short roast', [-60, 0, 300], 780],
    ['a roast past 13 minutes', [0, 600, 800], 840],
    ['a preheat of 20 minutes before the charge', [0, 1200.5], 1260],
  ])('%s', (_, timex, end) => {
    expect(liveChartEnd(timex)).toBe(end)
  })
})

describe('roast view values', () => {
  it.each([
    ['gas', 150, 100],
    ['drum', 150, 120],
    ['fan', -5, 0],
    ['fan', 'abc', 42],
    ['drum', '', 42],
  ])('typed %s %j is kept as %s', (key, value, kept) => {
    expect(clampFader(key, value, 42)).toBe(kept)
  })

  it('interpolates the target profile, holds it flat outside, and ignores unusable points', () => {
    const points = targetPoints(JSON.stringify({ samples: [{ t: 60, bt: 150 }, { t: 0, bt: 200 }, { t: 120, bt: 'x' }, { t: 120, bt: 180 }] }))
    expect(points.map((p) => p.t)).toEqual([0, 60, 120])
    expect([-10, 30, 90, 500].map((x) => targetAt(points, x))).toEqual([200, 175, 165, 180])
    expect(targetPoints('not json')).toBeNull()
    expect(targetPoints({ samples: [{ t: 1 }] })).toBeNull()
  })

  it('puts the setpoint in force on each manual lane and leaves machine-fed lanes alone', () => {
    const curve = { timex: [-5, 10, 95], target: [0, 0, 0], gas: [7, 7, 7], fan: [1, 1, 1], drum: [2, 2, 2] }
    overlayCurve(curve, { manualKeys: ['gas'], setpoints: [{ t: 0, gas: 40, fan: 0, drum: 0 }, { t: 90, gas: 55, fan: 0, drum: 0 }], manual: { gas: 30 }, points: null })
    expect(curve.gas).toEqual([30, 40, 55])
    expect(curve.fan).toEqual([1, 1, 1])
  })

  it('takes the setpoint in force at each time when the times fall back (a restarted feed)', () => {
    const timex = [-5, 10, 95, 20, 100, NaN, 100]
    const curve = { timex, target: timex.map(() => 0), gas: timex.map(() => 7), fan: timex.map(() => 1), drum: timex.map(() => 2) }
    const setpoints = [{ t: 0, gas: 40, fan: 10 }, { t: 90, gas: 55, fan: 20 }]
    overlayCurve(curve, { manualKeys: ['gas', 'fan'], setpoints, manual: { gas: 30, fan: 5 }, points: null })
    expect(curve.gas).toEqual([30, 40, 55, 40, 55, 30, 55])
    expect(curve.fan).toEqual([5, 10, 20, 10, 20, 5, 20])
    expect(curve.drum).toEqual(timex.map(() => 2))
  })

  it('reads setpoints and manual values handed in as reactive proxies; a setpoint without a lane keeps its manual value', () => {
    const timex = [-5, 10, 95, 120]
    const curve = { timex, target: timex.map(() => 0), gas: timex.map(() => 7), fan: timex.map(() => 1), drum: timex.map(() => 2) }
    const setpoints = readonly(ref([{ t: 0, gas: 40, fan: 10 }, { t: 90, gas: null, fan: 20 }, { t: 100, gas: 0 }]))
    overlayCurve(curve, { manualKeys: ['gas', 'fan'], setpoints: setpoints.value, manual: reactive({ gas: 30, fan: 5 }), points: null })
    expect(curve.gas).toEqual([30, 40, 30, 0])
    expect(curve.fan).toEqual([5, 10, 20, 5])
  })

  it.each([
    [{ drying: 240, maillard: 180, development: 80 }, [48, 36, 16], [true, true, true]],
    [{ drying: 300, maillard: 20, development: 0 }, [93.8, 6.3, 0], [true, false, false]],
    [{ drying: 192, maillard: 66, development: 66 }, [59.3, 20.4, 20.4], [true, true, true]],
    [{ drying: 0, maillard: 0, development: 0 }, [0, 0, 0], [false, false, false]],
  ])('phase bar for %j', (durations, pcts, labelled) => {
    const segments = phaseSegments(durations)
    expect(segments.map((s) => s.pct)).toEqual(pcts)
    expect(segments.map((s) => s.labelled)).toEqual(labelled)
  })

  it('shows one readout per known metric, the later channel winning, in the sample’s unit', () => {
    const readouts = sensorReadouts([
      { metric: 'inlet', value: 250.04, unit: 'C' },
      { metric: 'inlet', value: 480.26, unit: 'F' },
      { metric: 'humidity', value: 41, unit: 'C' },
      { metric: 'bt', value: 200, unit: 'C' },
    ])
    expect(readouts).toEqual([
      { metric: 'inlet', value: '480.3', unit: '°F' },
      { metric: 'humidity', value: '41.0', unit: '%' },
    ])
  })
})
