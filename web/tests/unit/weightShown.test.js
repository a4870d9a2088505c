import { describe, expect, it } from 'vitest'
import { kgFromEntry, plannedWeightShown, weighedShown, weightEntryText, weightShown } from '../../src/modules/units/index.js'
import { parseWeightKg } from '../../src/modules/units/weightText.js'

describe('a weight kept in kilograms, shown in the chosen unit', () => {
  it.each([
    [12, 'metric', 1, '12.0 kg'],
    [12, 'imperial', 1, '26.5 lb'],
    [14.96854821, 'imperial', 1, '33.0 lb'],
    [50, 'imperial', 2, '110.23 lb'],
    [null, 'imperial', 1, '—'],
    [1e300, 'imperial', 1, '—'],
  ])('%s kg in %s with %s decimals reads %s', (kg, unit, decimals, text) => {
    expect(weightShown(kg, unit, decimals)).toBe(text)
  })

  it.each([
    // Weighed on a kilogram scale: the pounds show as many decimals as the kilograms were weighed to.
    [12.04, '12.04 kg', '26.54 lb'],
    [12, '12.0 kg', '26.5 lb'],
    [7.985, '7.985 kg', '17.604 lb'],
    [10.0000001, '10.0 kg', '22.0 lb'],
    // Weighed in pounds: the pounds read as typed, never the kilograms' decimals carried over.
    [26.5 * 0.45359237, '12.020 kg', '26.5 lb'],
    [33 * 0.45359237, '14.969 kg', '33.0 lb'],
    // Kept as grams to the milligram (a lot's balance), still the pounds that were typed.
    [Math.round(26.55 * 0.45359237 * 1e6) / 1e6, '12.043 kg', '26.55 lb'],
  ])('weighed %s kg reads %s and %s', (kg, metric, imperial) => {
    expect(weighedShown(kg, 'metric')).toBe(metric)
    expect(weighedShown(kg, 'imperial')).toBe(imperial)
  })

  it.each([
    ['8.0 kg', '8.0 kg', '17.6 lb'],
    ['500 g', '500 g', '1.1 lb'],
    ['33 lb', '15.0 kg', '33 lb'],
    ['12 oz', '0.3 kg', '12 oz'],
    ['2 bags', '2 bags', '2 bags'],
  ])('the planned weight %s reads %s and %s', (text, metric, imperial) => {
    expect(plannedWeightShown(text, 'metric')).toBe(metric)
    expect(plannedWeightShown(text, 'imperial')).toBe(imperial)
  })
})

describe('a weight typed in the chosen unit, kept in kilograms', () => {
  it.each([
    ['33', 'imperial', 14.96854821],
    ['33 lb', 'imperial', 14.96854821],
    ['15', 'metric', 15],
    // A unit typed with the number is that unit, whatever the choice.
    ['15 kg', 'imperial', 15],
    ['500 g', 'imperial', 0.5],
    ['2 lb', 'metric', 0.90718474],
    ['26,5', 'imperial', 12.020197805],
    ['', 'imperial', null],
    ['heavy', 'imperial', null],
  ])('%s in %s keeps %s kg', (text, unit, kg) => {
    if (kg === null) expect(kgFromEntry(text, unit)).toBeNull()
    else expect(kgFromEntry(text, unit)).toBeCloseTo(kg, 9)
  })

  it.each([12.04, 10.32, 14.96854821, 0.1, 7.985, 123.456789])('%s kg opened and saved untouched is kept exactly', (kg) => {
    for (const unit of ['metric', 'imperial']) {
      const shown = weightEntryText(kg, unit)
      expect(kgFromEntry(shown, unit, kg)).toBe(kg)
      // Re-saved again and again, from what the field showed, it never walks away.
      let kept = kg
      for (let i = 0; i < 5; i += 1) kept = kgFromEntry(weightEntryText(kept, unit), unit, kept)
      expect(kept).toBe(kg)
    }
  })

  it('a field opened in pounds shows the pounds, and a changed one keeps what was typed', () => {
    expect(weightEntryText(12.04, 'imperial')).toBe('26.544')
    expect(weightEntryText(12.04, 'metric')).toBe('12.04')
    expect(kgFromEntry('27', 'imperial', 12.04)).toBeCloseTo(27 * 0.45359237, 12)
    // Typed pounds come back as the same pounds, even without the field's start.
    expect(weightEntryText(kgFromEntry('26.5', 'imperial'), 'imperial')).toBe('26.5')
  })

  it('a bare number read without a chosen unit is still kilograms', () => {
    expect(parseWeightKg('12')).toBe(12)
    expect(parseWeightKg('12', 'imperial')).toBeCloseTo(5.44310844, 9)
  })
})
