// Numbers read in the page language's marks wherever a person reads them; the plain form stays
// what is stored and typed.
import { afterAll, describe, expect, it } from 'vitest'
import { figureTextShown, numberText, percentText } from '../../src/i18n/figureText.js'
import { setLocale } from '../../src/i18n/index.js'
import { LOCALE_CODES } from '../../src/i18n/locales.js'
import { formatRoR, formatTemp, formatWeight, formatWeightLbOz } from '../../src/modules/units/formatters.js'

const NBSP = '\u00a0'

describe('numbers in the reader language', () => {
  it.each([
    // locale, 12345.25 to one decimal, 12 to one decimal, 15 % to one decimal
    ['en-GB', '12,345.3', '12.0', '15.0%'],
    ['en-US', '12,345.3', '12.0', '15.0%'],
    ['de-DE', '12.345,3', '12,0', `15,0${NBSP}%`],
    ['fr-FR', `12${'\u202f'}345,3`, '12,0', `15,0${NBSP}%`],
    ['ja-JP', '12,345.3', '12.0', '15.0%'],
    ['fi-FI', `12${NBSP}345,3`, '12,0', `15,0${NBSP}%`],
    ['el-GR', '12.345,3', '12,0', '15,0%'],
    ['lv-LV', `12${NBSP}345,3`, '12,0', '15,0%'],
  ])('%s', (locale, grouped, decimal, percent) => {
    expect(numberText(12345.25, 1, locale)).toBe(grouped)
    expect(numberText(12, 1, locale)).toBe(decimal)
    expect(percentText(15, 1, locale)).toBe(percent)
  })

  it('rounds halves away from zero as the figure is written, and keeps no decimals it is not asked for', () => {
    for (const [value, decimals] of [[21.25, 1], [-0.04, 1], [2.5, 0], [0.125, 2], [12.04, 1]]) {
      expect(numberText(value, decimals, 'en-GB')).toBe(value.toFixed(decimals))
      expect(numberText(value, decimals, 'de-DE')).toBe(value.toFixed(decimals).replace('.', ','))
    }
    // The figure as written, 1.005, not the binary value just under it that the plain form rounds.
    expect(numberText(1.005, 2, 'en-GB')).toBe('1.01')
    expect(numberText(14.5, null, 'de-DE')).toBe('14,5')
    for (const missing of [null, undefined, NaN, Infinity, '12']) expect(numberText(missing, 1, 'de-DE')).toBe('')
    expect(percentText(null, 1, 'de-DE')).toBe('')
  })

  it('writes a figure that comes again, or one that reads as an earlier one, as the locale writes it afresh', () => {
    // Halves as written and as the binary value just under or over them, figures that round to a
    // signed zero, zero of either sign, and figures beside the bounds of the texts kept.
    const edges = [1.005, 1.0049999, 1.0050001, 2.675, 21.25, 0.5, 1.5, -0.5, -2.5, 0.05, 0.15, 0.45, -0.04, -0.4, -0.0004, 0, -0, 1e-7, -1e-7, 999999.95, 999999.4, 1e6 + 0.5, 123456.7891, -99.9999]
    // A curve's figures near each other, some the same, read in an order that comes back to them.
    let seed = 11
    const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647
    const sweep = Array.from({ length: 1500 }, (_, i) => {
      const base = (i % 300) - 100 + Math.floor(next() * 8) / 8
      return [base, base + next() * 0.2 - 0.1, Math.round(base * 100) / 100, -base / 7][i % 4]
    })
    for (const locale of LOCALE_CODES) {
      for (const decimals of [0, 1, 2, 3, null]) {
        const fresh = new Intl.NumberFormat(locale, decimals === null ? { maximumFractionDigits: 20 } : { minimumFractionDigits: decimals, maximumFractionDigits: decimals })
        const wrong = [...edges, ...sweep, ...edges].filter((value) => numberText(value, decimals, locale) !== fresh.format(value))
        expect(wrong.map((value) => [value, numberText(value, decimals, locale), fresh.format(value)]), `${locale}, ${decimals} decimals`).toEqual([])
      }
    }
  })

  it.each([
    ['12.0 kg', 'de-DE', '12,0 kg'],
    ['12.05 kg', 'ja-JP', '12.05 kg'],
    ['1200 kg', 'de-DE', '1.200 kg'],
    ['8 kg', 'de-DE', '8 kg'],
    ['2 bags', 'de-DE', '2 bags'],
    ['about 12.5 kg', 'de-DE', 'about 12.5 kg'],
    ['12.5kg', 'de-DE', '12.5kg'],
    ['—', 'de-DE', '—'],
  ])('a kept weight text %j reads %j in %s', (text, locale, shown) => {
    expect(figureTextShown(text, locale)).toBe(shown)
  })
})

describe('the unit formatters follow the page language', () => {
  afterAll(() => setLocale('en-GB'))

  it.each([
    ['en-GB', '205.4 °C', '17.3 °C/m', '12.0 kg', '999 g', '1.1 oz'],
    ['de-DE', '205,4 °C', '17,3 °C/m', '12,0 kg', '999 g', '1,1 oz'],
    ['ja-JP', '205.4 °C', '17.3 °C/m', '12.0 kg', '999 g', '1.1 oz'],
  ])('%s', async (locale, temp, ror, kg, grams, ounces) => {
    await setLocale(locale)
    expect(formatTemp(205.4, 'celsius', { decimals: 1 })).toBe(temp)
    expect(formatRoR(17.3, 'celsius')).toBe(ror)
    expect(formatWeight(12000, 'metric')).toBe(kg)
    expect(formatWeight(999, 'metric')).toBe(grams)
    expect(formatWeightLbOz(31)).toBe(ounces)
  })
})
