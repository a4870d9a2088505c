// Numbers read in the page language's marks wherever a person reads them; the plain form stays
// what is stored and typed.
import { afterAll, describe, expect, it } from 'vitest'
import { figureTextShown, numberText, percentText } from '../../src/i18n/figureText.js'
import { setLocale } from '../../src/i18n/index.js'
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
