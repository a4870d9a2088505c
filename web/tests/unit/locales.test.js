import { describe, expect, it } from 'vitest'
import { LOCALE_CODES, pickLocale, SUPPORTED_LOCALES } from '../../src/i18n/locales.js'

describe('pickLocale', () => {
  it.each([
    ['de-AT, nothing stored', { language: 'de-AT' }, 'de-DE'],
    ['es-MX', { language: 'es-MX' }, 'es-419'],
    ['pt-PT stays', { language: 'pt-PT' }, 'pt-PT'],
    ['pt alone', { language: 'pt' }, 'pt-BR'],
    ['en-us is not an exact match', { language: 'en-us' }, 'en-GB'],
    ['exact match', { language: 'fi-FI' }, 'fi-FI'],
    ['preferred languages in order', { language: 'zh-CN', languages: ['zh-CN', 'fr-CA'] }, 'fr-FR'],
    ['a supported preferred language as itself', { language: 'zh-CN', languages: ['ko', 'es-ES', 'de'] }, 'es-ES'],
    ['nothing matches', { language: 'zh-CN', languages: ['ko-KR'] }, 'en-GB'],
    ['nothing known at all', {}, 'en-GB'],
    ['stored choice wins', { stored: 'ja-JP', language: 'de-DE' }, 'ja-JP'],
    ['unsupported stored choice ignored', { stored: 'xx-YY', language: 'nl-BE' }, 'nl-NL'],
    ['stored choice is case-sensitive', { stored: 'de-de', language: 'it-IT' }, 'it-IT'],
  ])('%s', (_, input, expected) => {
    expect(pickLocale(input)).toBe(expected)
  })

  it('lists the 18 locales in order, en-GB first', () => {
    expect(LOCALE_CODES).toHaveLength(18)
    expect(LOCALE_CODES[0]).toBe('en-GB')
    expect(LOCALE_CODES.at(-1)).toBe('pt-PT')
    expect(SUPPORTED_LOCALES.find((l) => l.code === 'es-419')).toMatchObject({ flag: '🌎', englishName: 'Spanish (Latin America)' })
  })
})
