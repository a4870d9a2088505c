import { afterEach, describe, expect, it } from 'vitest'
import { setLocale } from '../../src/i18n/index.js'
import { processChoices, processName } from '../../src/modules/greenBeans/processNames.js'

describe('processName', () => {
  afterEach(() => setLocale('en-GB'))

  it.each([
    ['de-DE', 'Washed', 'Gewaschen'],
    ['ja-JP', 'washed', 'ウォッシュト'],
    ['de-DE', 'Wet-hulled', 'Nass geschält'],
    ['en-GB', 'Pulped natural', 'Pulped natural'],
    ['de-DE', 'Carbonic maceration', 'Carbonic maceration'],
    ['de-DE', '—', '—'],
  ])('in %s, %s reads %s', async (locale, stored, shown) => {
    await setLocale(locale)
    expect(processName(stored)).toBe(shown)
  })

  it('a choice keeps the stored word as its value', async () => {
    await setLocale('de-DE')
    expect(processChoices(['Natural', 'Washed'])).toEqual([
      { value: 'Natural', title: 'Natur' },
      { value: 'Washed', title: 'Gewaschen' },
    ])
  })
})
