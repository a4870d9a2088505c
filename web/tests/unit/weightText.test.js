import { describe, expect, it } from 'vitest'
import { parseWeightKg } from '../../src/modules/units/index.js'

describe('parseWeightKg', () => {
  it.each([
    ['12.0 kg', 12],
    ['12 kilograms', 12],
    ['12 Kilo', 12],
    ['3 kilos', 3],
    ['12', 12],
    ['12kg', 12],
    ['500 g', 0.5],
    ['500 gr', 0.5],
    ['500 grams', 0.5],
    ['250 Gram', 0.25],
    ['500g', 0.5],
    ['2 bags', 2],
    ['8,5 kg', 8.5],
    ['.5 kg', 0.5],
    ['about 12 kg, not 500 g', 12],
    ['0', 0],
    // A weight written in pounds (a roastery that plans in them) is pounds, never as many kilograms.
    ['33 lb', 14.96854821],
    ['33lbs', 14.96854821],
    ['2 pounds', 0.90718474],
    ['1 Lb', 0.45359237],
  ])('%s reads as %s kg', (text, kg) => {
    expect(parseWeightKg(text)).toBeCloseTo(kg, 9)
  })

  it.each([[null], [undefined], [''], ['—'], ['kg'], ['-3 kg']])('%s reads as no weight', (text) => {
    expect(parseWeightKg(text)).toBeNull()
  })
})
