// Cloud figures no roastery can mean read as the dash on every screen that shows them, never as
// exponent text; plausible ones read as before.
import { describe, expect, it } from 'vitest'
import { formatScore } from '../../src/modules/cuppings/cuppingScore.js'
import { FIGURE_RANGES } from '../../src/modules/figures.js'
import { oneDecimalKg, pricePerKg, scoreText, wholeKg } from '../../src/modules/marketplace/marketplaceListings.js'
import { formatMinutesSeconds, formatWithUnit } from '../../src/modules/profiles/profileTable.js'

describe('absurd cloud figures', () => {
  it.each([
    ['a charge temperature', (v) => formatWithUnit(v, '°C', 0, FIGURE_RANGES.temperatureC), 205.4, '205°C'],
    ['a target loss', (v) => formatWithUnit(v, '%', null, FIGURE_RANGES.percent), 14.5, '14.5%'],
    ['a green weight', (v) => formatWithUnit(v, ' kg'), 12, '12 kg'],
    ['a first-crack time', formatMinutesSeconds, 585, '9:45'],
    ['a cupping score', formatScore, 86.25, '86.25'],
    ['a listing score', scoreText, 87.3, '87.3'],
    ['a listing weight', wholeKg, 60, '60 kg'],
    ['an own listing weight', oneDecimalKg, 2.5, '2.5 kg'],
    ['a price', pricePerKg, 9.5, '9.50/kg'],
  ])('%s', (_, format, plausible, shown) => {
    expect(format(plausible)).toBe(shown)
    for (const absurd of [1e308, -1e308, 1e21, Infinity, NaN]) expect(format(absurd)).toMatch(/^—/)
  })
})
