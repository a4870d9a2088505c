import { describe, expect, it } from 'vitest'
import {
  compareCandidates,
  developmentRatio,
  recordedEvents,
  roastCurve,
  roastPayload,
  totalRoastSeconds,
  turningPoint,
} from '../../src/modules/roasts/roastDetail.js'
import { profileTargets, proposedProfileName } from '../../src/modules/roasts/profileFromRoast.js'

const samples = (bts) => bts.map((bt, i) => ({ t: i * 10, bt }))
const ev = (type, time_seconds) => ({ type, time_seconds, timestamp_ms: 1 })

describe('a stored roast read for its detail', () => {
  it('has no events when none were recorded, and no curve without samples', () => {
    for (const payload of [{}, { events: [] }, { events: null }, null]) {
      expect(recordedEvents(payload)).toEqual([])
    }
    expect(roastCurve({ samples: [] }).curve).toBeNull()
    expect(roastPayload({ payload: '[1,2]' })).toBeNull()
    expect(roastPayload({ payload: '{bad' })).toBeNull()
    expect(roastPayload(null)).toBeNull()
  })

  it('draws to at least 13 minutes and half a minute past the last sample', () => {
    expect(roastCurve({ samples: samples([200, 150]) }).xMax).toBe(780)
    expect(roastCurve({ samples: [{ t: 0, bt: 200 }, { t: 900, bt: 210 }] }).xMax).toBe(960)
  })

  it.each([
    ['lowest early', [200, 120, 95, 110, 150, 180, 200], { t: 20, bt: 95 }],
    ['first of equal lowest', [200, 95, 95, 110, 150], { t: 10, bt: 95 }],
    ['lowest beyond 60 % of the samples', [200, 190, 180, 170, 160, 150, 140, 130, 120, 100], null],
    ['fewer than 3 samples', [200, 90], null],
  ])('turning point: %s', (_, bts, expected) => {
    expect(turningPoint(samples(bts))).toEqual(expected)
  })

  it('takes the turning point from the roast itself, never from the pre-roll before the charge', () => {
    // The drum heats from 85 °C before the charge; the beans bottom out at 92 °C 40 s in.
    const preRoll = [-30, -20, -10].map((t, i) => ({ t, bt: 85 + i }))
    const roast = [200, 150, 120, 100, 92, 95, 110, 130, 150, 170].map((bt, i) => ({ t: i * 10, bt }))
    expect(turningPoint([...preRoll, ...roast])).toEqual({ t: 40, bt: 92 })
    // Only the roast's own samples count towards the 3 needed.
    expect(turningPoint([...preRoll, { t: 0, bt: 200 }, { t: 10, bt: 90 }])).toBeNull()
  })

  it.each([
    ['charge, first crack and drop', [ev('charge', 0), ev('firstCrackStart', 585), ev('drop', 720)], 720, 18.8],
    ['no charge counts from 0', [ev('firstCrackStart', 600), ev('drop', 750)], 750, 20],
    ['a late charge', [ev('charge', 30), ev('firstCrackStart', 600), ev('drop', 750)], 720, 20.8],
    ['no drop: the last sample', [ev('charge', 0), ev('firstCrackStart', 600)], 90, null],
    ['no first crack', [ev('drop', 700)], 700, null],
    ['drop at charge', [ev('charge', 0), ev('firstCrackStart', 0), ev('drop', 0)], 0, null],
  ])('total time and development ratio: %s', (_, events, total, ratio) => {
    expect(totalRoastSeconds(events, samples([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]))).toBe(total)
    expect(developmentRatio(events)).toBe(ratio)
  })
})

describe('roasts to compare with', () => {
  const row = (uuid, over = {}) => ({ localUuid: uuid, coffee: 'Kochere', machine: 'L12', sortKey: `2026-03-${uuid.padStart(2, '0')}T08:00`, ...over })
  const history = [
    ...Array.from({ length: 12 }, (_, i) => row(String(i + 1))),
    row('20', { machine: 'P5' }),
    row('21', { coffee: 'Other' }),
    row('22', { localUuid: null }),
  ]

  it('offers the same coffee only, the ten newest on this machine, else the ten newest of any machine', () => {
    const onMachine = compareCandidates(row('1'), history, false)
    expect(onMachine.scope).toBe('machine')
    expect(onMachine.candidates).toHaveLength(12)
    expect(onMachine.shown.map((r) => r.localUuid)).toEqual(['12', '11', '10', '9', '8', '7', '6', '5', '4', '3'])
    const anyMachine = compareCandidates(row('1', { machine: '—' }), history, false)
    expect(anyMachine.scope).toBe('recent')
    expect(anyMachine.shown[0].localUuid).toBe('20')
    expect(compareCandidates(row('1'), history, true).shown).toHaveLength(12)
  })
})

describe('a profile made from a roast', () => {
  const roast = { id: '-42', coffee: 'Kochere', weightIn: '12.0 kg', loss: '15.5%' }

  it('takes its targets from the payload, ordered by time', () => {
    const targets = profileTargets(
      {
        samples: [{ t: 30, bt: 150 }, { t: 0, bt: 205 }, { t: 60, bt: null }, { t: 700, bt: 212.4 }],
        first_crack_start_seconds: 585.2,
        total_seconds: 700,
        green_weight_kg: 11.5,
        weight_loss_pct: 14.1,
      },
      roast,
    )
    expect(targets).toMatchObject({
      target_charge_temperature: 205,
      target_drop_temperature: 212.4,
      target_first_crack_time_seconds: 585,
      target_development_time_seconds: 700 - 585,
      default_green_weight: 11.5,
      target_loss_percent: 14.1,
    })
    expect(targets.curve_points).toEqual({ samples: expect.any(Array), setpoints: [], events: [] })
  })

  it('takes the charge temperature at the charge, not from the pre-roll before it', () => {
    const pre = [{ t: -39, bt: 94.4 }, { t: -20, bt: 92 }, { t: -1, bt: 90.6 }]
    const targets = profileTargets({ samples: [...pre, { t: 0, bt: 90.4 }, { t: 60, bt: 120 }, { t: 146, bt: 201 }] }, roast)
    expect([targets.target_charge_temperature, targets.target_drop_temperature]).toEqual([90.4, 201])
  })

  it('falls back to the row when the payload lacks weights, and has no curve without a payload', () => {
    expect(profileTargets({ drop_seconds: 500, first_crack_start_seconds: 600 }, roast)).toMatchObject({
      default_green_weight: 12,
      target_loss_percent: 15.5,
      target_development_time_seconds: null,
    })
    expect(profileTargets(null, { ...roast, weightIn: '500 g', loss: '—' })).toMatchObject({
      default_green_weight: 0.5,
      target_loss_percent: null,
      curve_points: null,
      target_charge_temperature: null,
    })
  })

  it('proposes a name from the coffee, else from the row id', () => {
    const words = { saved: 'Saved profile', ofCoffee: (c) => `${c} profile`, fromRow: (id) => `Profile from ${id}` }
    expect(proposedProfileName(roast, words)).toBe('Kochere profile')
    expect(proposedProfileName({ ...roast, coffee: '—' }, words)).toBe('Profile from -42')
    expect(proposedProfileName(null, words)).toBe('Saved profile')
  })
})
