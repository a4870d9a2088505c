import { describe, expect, it } from 'vitest'
import { channelValueUnit } from '../../src/modules/hardware/channelUnits.js'

describe('the unit of a raw channel value', () => {
  it.each([
    ['bean temperature', { metric: 'bt', unit: 'C' }, '°C'],
    ['exhaust in Fahrenheit', { metric: 'exhaust', unit: 'F' }, '°F'],
    ['gas', { metric: 'gas', unit: 'C' }, '%'],
    ['airflow, whatever the profile unit', { metric: 'airflow', unit: 'F' }, '%'],
    ['burner', { metric: 'burner' }, '%'],
    ['rate of rise', { metric: 'ror', unit: 'C' }, '°C/min'],
    ['pressure', { metric: 'pressure', unit: 'C' }, ''],
    ['a channel not yet mapped', { metric: null, unit: 'C' }, '°C'],
    ['a custom channel', { metric: 'custom', unit: 'F' }, '°F'],
  ])('%s', (_, row, unit) => {
    expect(channelValueUnit(row)).toBe(unit)
  })
})
