import { describe, expect, it } from 'vitest'
import {
  celsiusToFahrenheit,
  fahrenheitToCelsius,
  formatRoR,
  formatTemp,
  formatWeight,
  formatWeightLbOz,
} from '../../src/modules/units/formatters.js'
import { resolveTempUnit, resolveWeightUnit } from '../../src/modules/units/index.js'

describe('formatters', () => {
  it.each([
    ['formatTemp 100 °F', () => formatTemp(100, 'fahrenheit'), '212 °F'],
    ['formatTemp 100 °C', () => formatTemp(100, 'celsius'), '100 °C'],
    ['formatTemp decimals, no unit', () => formatTemp(21.25, 'celsius', { decimals: 1, unit: false }), '21.3'],
    ['formatTemp missing', () => formatTemp(null, 'celsius'), '—'],
    ['formatTemp NaN', () => formatTemp(NaN, 'fahrenheit'), '—'],
    ['formatTemp text', () => formatTemp('100', 'celsius'), '—'],
    ['formatRoR 10 °F', () => formatRoR(10, 'fahrenheit'), '18.0 °F/m'],
    ['formatRoR 10 °C', () => formatRoR(10, 'celsius'), '10.0 °C/m'],
    ['formatRoR missing', () => formatRoR(undefined, 'celsius'), '—'],
    ['formatWeight 999 g', () => formatWeight(999, 'metric'), '999 g'],
    ['formatWeight 1000 g', () => formatWeight(1000, 'metric'), '1.0 kg'],
    ['formatWeight decimals', () => formatWeight(12345, 'metric', { decimals: 2 }), '12.35 kg'],
    ['formatWeight 1 lb', () => formatWeight(453.59237, 'imperial'), '1.00 lb'],
    ['formatWeight 1000 g imperial', () => formatWeight(1000, 'imperial'), '2.2 lb'],
    ['formatWeight no unit', () => formatWeight(1000, 'imperial', { unit: false }), '2.2'],
    ['formatWeight missing', () => formatWeight(null, 'metric'), '—'],
    ['formatWeightLbOz 500 g', () => formatWeightLbOz(500), '1 lb 2 oz'],
    ['formatWeightLbOz 100 g', () => formatWeightLbOz(100), '3.5 oz'],
    // Rounded before the split: never "1 lb 16 oz".
    ['formatWeightLbOz 907 g', () => formatWeightLbOz(907), '2 lb 0 oz'],
    ['formatWeightLbOz 2 lb', () => formatWeightLbOz(907.18474), '2 lb 0 oz'],
    ['formatWeightLbOz missing', () => formatWeightLbOz(NaN), '—'],
  ])('%s', (_, run, expected) => {
    expect(run()).toBe(expected)
  })

  it('conversions round-trip', () => {
    expect(celsiusToFahrenheit(100)).toBe(212)
    expect(fahrenheitToCelsius(212)).toBe(100)
  })
})

describe('unit defaults follow the locale', () => {
  it.each([
    [null, 'en-US', 'fahrenheit', 'imperial'],
    [null, 'en-GB', 'celsius', 'metric'],
    ['other', 'en-US', 'fahrenheit', 'imperial'],
  ])('stored %s in %s', (stored, locale, temp, weight) => {
    expect(resolveTempUnit(stored, locale)).toBe(temp)
    expect(resolveWeightUnit(stored, locale)).toBe(weight)
  })

  it('a stored choice wins over the locale', () => {
    expect(resolveTempUnit('celsius', 'en-US')).toBe('celsius')
    expect(resolveWeightUnit('imperial', 'de-DE')).toBe('imperial')
  })
})
