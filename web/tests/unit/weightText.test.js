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
    ['8,5 kg', 8.5],
    ['.5 kg', 0.5],
    ['about 12 kg, not 500 g', 12],
    ['0', 0],
    // A weight written in pounds (a roastery that plans in them) is pounds, never as many kilograms.
    ['33 lb', 14.96854821],
    ['33lbs', 14.96854821],
    ['2 pounds', 0.90718474],
    ['1 Lb', 0.45359237],
    // Ounces (a cloud batch of 12 oz, or 528 oz that is 33 lb), alone or after pounds as they are
    // written together, are ounces: never as many kilograms, and never the pounds without them.
    ['12 oz', 0.3401942775],
    ['528 oz', 14.96854821],
    ['12oz', 0.3401942775],
    ['1 ounce', 0.028349523125],
    ['8,5 Ounces', 0.2409709465625],
    ['1 lb 2 oz', 0.51029141625],
    ['1lb2oz', 0.51029141625],
    ['33 lbs 0 oz', 14.96854821],
    ['2 lb, 3 bags', 0.90718474],
  ])('%s reads as %s kg', (text, kg) => {
    expect(parseWeightKg(text)).toBeCloseTo(kg, 9)
  })

  // A unit that is none of the above is not guessed to be kilograms: the figure stays unknown.
  it.each([[null], [undefined], [''], ['—'], ['kg'], ['-3 kg'], ['2 bags'], ['12 stone'], ['12 кг'], ['3 x 5 kg'], ['12 ozs']])('%s reads as no weight', (text) => {
    expect(parseWeightKg(text)).toBeNull()
  })
})
