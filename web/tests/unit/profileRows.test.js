import { describe, expect, it } from 'vitest'
import { localProfileInput, mapCloudProfile, profileCurve, profileOutboxPayload } from '../../src/modules/profiles/profileRows.js'
import { chartEndSeconds, formatMinutesSeconds, formatProfileTemp, visibleProfiles } from '../../src/modules/profiles/profileTable.js'
import { formatTemp } from '../../src/modules/units/formatters.js'

const PULLED_AT = 1_760_000_000_000

describe('cloud profiles as the store reads them', () => {
  it.each([
    ['a charge temperature text', { target_charge_temperature: '205.5' }, { target_charge_temperature: 205.5 }],
    ['a temperature text without a number', { target_drop_temperature: 'n/a' }, { target_drop_temperature: null }],
    ['a fractional first-crack time', { target_first_crack_time_seconds: 585.5 }, { target_first_crack_time_seconds: 586 }],
    ['a time no column holds', { target_development_time_seconds: 1e308, target_agtron_whole: '55' }, { target_development_time_seconds: null, target_agtron_whole: null }],
    ['a description that is no text', { description: 42 }, { description: null }],
    ['a fractional development time', { target_development_time_seconds: 89.4 }, { target_development_time_seconds: 89 }],
    ['a fractional Agtron reading', { target_agtron_whole: 55.5 }, { target_agtron_whole: 56 }],
    ['no is_active', {}, { is_active: true }],
    ['is_active null', { is_active: null }, { is_active: true }],
    ['is_active 0', { is_active: 0 }, { is_active: false }],
    ['is_active false', { is_active: false }, { is_active: false }],
    ['a created_at that is no date', { created_at: 'yesterday' }, { created_at: PULLED_AT }],
    ['an empty deleted_at', { deleted_at: '' }, { deleted_at: null }],
    ['a curve given as an object', { curve_points: { samples: [] } }, { curve_points: { samples: [] } }],
    ['no curve', {}, { curve_points: null, machine_settings: null, compatible_roaster_ids: null }],
  ])('%s', (_, given, expected) => {
    expect(mapCloudProfile({ id: 3, name: 'House', ...given }, PULLED_AT)).toMatchObject(expected)
  })

  it('leaves absent whole-number targets absent and keeps the id and name', () => {
    const row = mapCloudProfile({ id: 3, name: 'House', updated_at: '2026-02-01T00:00:00Z' }, PULLED_AT)
    expect(row).toMatchObject({ id: 3, name: 'House', updated_at: Date.parse('2026-02-01T00:00:00Z') })
    expect('target_first_crack_time_seconds' in row).toBe(false)
  })
})

describe('a profile made here', () => {
  const profile = {
    name: 'Kochere profile',
    target_first_crack_time_seconds: 585.4,
    curve_points: { samples: [{ t: 0, bt: 200 }], setpoints: [], events: [] },
  }

  it('is stored with its JSON fields as text and its targets unrounded', () => {
    const input = localProfileInput(profile)
    expect(Object.keys(input)).toHaveLength(14)
    expect(input).toMatchObject({ name: 'Kochere profile', is_active: true, description: null, target_first_crack_time_seconds: 585.4 })
    expect(input.curve_points).toBe('{"samples":[{"t":0,"bt":200}],"setpoints":[],"events":[]}')
    expect(input.machine_settings).toBeNull()
  })

  it('goes to the cloud with its 14 keys in order and its JSON fields as values', () => {
    const payload = profileOutboxPayload({ ...profile, is_active: false })
    expect(Object.keys(payload)).toEqual([
      'name', 'description', 'is_active', 'default_green_weight', 'target_charge_temperature', 'target_drop_temperature',
      'target_development_time_seconds', 'target_first_crack_time_seconds', 'target_loss_percent', 'target_agtron_whole',
      'target_agtron_ground', 'compatible_roaster_ids', 'curve_points', 'machine_settings',
    ])
    expect(payload.is_active).toBe(false)
    expect(payload.target_first_crack_time_seconds).toBe(585.4)
    expect(payload.curve_points).toEqual(profile.curve_points)
  })
})

describe('profile screens', () => {
  it.each([
    [94.38949, 'celsius', '94 °C'],
    [121.28512, 'fahrenheit', '250 °F'],
    [null, 'celsius', '—'],
    [99999, 'celsius', '—'],
  ])('a target temperature of %s shows in %s as every temperature does', (value, unit, text) => {
    expect(formatProfileTemp(value, (c) => formatTemp(c, unit))).toBe(text)
  })

  it.each([
    ['a JSON text with samples', '{"samples":[{"t":1,"bt":90}],"events":[{"type":"drop","time_seconds":1}]}', 1],
    ['an object with samples', { samples: [{ t: 1 }] }, 1],
    ['a JSON text without samples', '{"events":[]}', null],
    ['an empty sample list', '{"samples":[]}', null],
    ['text that is not JSON', '{oops', null],
    ['nothing', null, null],
  ])('reads the curve of %s', (_, stored, samples) => {
    const curve = profileCurve(stored)
    expect(curve ? curve.samples.length : null).toBe(samples)
  })

  it.each([
    [585, '9:45'],
    [585.4, '9:45'],
    [599.6, '9:59'],
    [59, '0:59'],
    [null, '—'],
  ])('shows %s seconds as %s', (seconds, text) => {
    expect(formatMinutesSeconds(seconds)).toBe(text)
  })

  it('ends the time axis at 13 minutes or the next whole minute after the curve', () => {
    expect(chartEndSeconds(600)).toBe(780)
    expect(chartEndSeconds(800)).toBe(840)
    expect(chartEndSeconds(810)).toBe(840)
    expect(chartEndSeconds(811)).toBe(900)
  })

  it('lists newest first without a chosen sort, and filters by status and text', () => {
    const profiles = [
      { local_uuid: 'a', name: 'Alpha', description: null, is_active: true, created_at: 1, deleted_at: null },
      { local_uuid: 'b', name: 'beta', description: 'Washed Kenya', is_active: false, created_at: 3, deleted_at: null },
      { local_uuid: 'c', name: 'Gamma', description: null, is_active: true, created_at: 2, deleted_at: null },
    ]
    const ids = (filters) => visibleProfiles(profiles, { search: '', status: null, sort: null, ...filters }, 'en-GB').map((p) => p.local_uuid)
    expect(ids({})).toEqual(['b', 'c', 'a'])
    expect(ids({ sort: 'name' })).toEqual(['a', 'b', 'c'])
    expect(ids({ status: 'archived' })).toEqual(['b'])
    expect(ids({ status: 'active', search: ' GAM ' })).toEqual(['c'])
    expect(ids({ search: 'kenya' })).toEqual(['b'])
  })
})
