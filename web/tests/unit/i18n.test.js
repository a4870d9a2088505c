import { beforeEach, describe, expect, it } from 'vitest'
import { i18n, rt, setLocale, t, tm } from '../../src/i18n/index.js'
import { useSettings } from '../../src/modules/settings/index.js'

describe('lookups', () => {
  beforeEach(() => setLocale('en-GB'))

  it('fills named placeholders', () => {
    expect(t('common.pagination.range', { from: 1, to: 50, total: 51 })).toBe('1–50 of 51')
  })

  it('a key missing in the current locale comes from en-GB; missing in both shows the key', async () => {
    i18n.global.mergeLocaleMessage('en-GB', { probe: { onlyInEnglish: 'Only in English' } })
    await setLocale('de-DE')
    expect(t('probe.onlyInEnglish')).toBe('Only in English')
    expect(t('no.such.key')).toBe('no.such.key')
  })

  it('tm answers lists that a component walks, rendered with rt', () => {
    const sections = tm('help.topics.quickstart.sections')
    expect(Array.isArray(sections)).toBe(true)
    const heading = sections[0].heading
    expect(typeof heading === 'string' ? heading : rt(heading)).toBe('Why the order matters')
  })

  it('setLocale switches texts, the document language and the stored choice', async () => {
    await setLocale('de-DE')
    expect(t('common.save')).toBe('Speichern')
    expect(document.documentElement.lang).toBe('de-DE')
    expect(useSettings().get('locale')).toBe('de-DE')
    expect(localStorage.getItem('didadir.locale')).toBe('de-DE')
  })

  it('an unsupported code changes nothing', async () => {
    await setLocale('en-US')
    await setLocale('xx-XX')
    expect(i18n.global.locale.value).toBe('en-US')
  })
})
