import { beforeEach, describe, expect, it, vi } from 'vitest'
import { watch } from 'vue'
import { loadCatalogue } from '../../src/i18n/catalogues.js'
import { i18n, localeReady, rt, setLocale, t, tm } from '../../src/i18n/index.js'
import { frameworkMessagesOf } from '../../src/plugins/frameworkLocales.js'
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

  it('follows a language stored elsewhere without storing it again', async () => {
    const settings = useSettings()
    // The page follows once it has started in its own language.
    await settings.loadAll()
    await localeReady
    await setLocale('en-GB')
    const set = vi.spyOn(settings, 'set')
    settings.takeStored('locale', 'fi-FI')
    await vi.waitFor(() => expect(t('common.save')).toBe('Tallenna'))
    expect(document.documentElement.lang).toBe('fi-FI')
    settings.takeStored('locale', 'xx-XX')
    await setLocale('en-GB')
    expect(i18n.global.locale.value).toBe('en-GB')
    expect(set.mock.calls).toEqual([['locale', 'en-GB']])
    set.mockRestore()
  })

  it('an unsupported code changes nothing', async () => {
    await setLocale('en-US')
    await setLocale('xx-XX')
    expect(i18n.global.locale.value).toBe('en-US')
  })
})

// The framework's Slovenian texts arrive only when the test lets them: later than the catalogue.
const slovenian = vi.hoisted(() => {
  let arrive
  const arrived = new Promise((ok) => (arrive = ok))
  return { arrive, arrived }
})
vi.mock('vuetify/lib/locale/sl.js', async () => {
  await slovenian.arrived
  return { default: { close: 'Zapri' } }
})

describe("the component framework's texts", () => {
  beforeEach(() => setLocale('en-GB'))

  // The page hands the framework its texts when the locale changes: they must be in by then, or
  // its words would show in English until they arrive.
  it.each([
    ['de-DE', 'Schließen'],
    ['fr-FR', 'Fermer'],
    ['ja-JP', '閉じる'],
    ['pt-PT', 'Fechar'],
    ['es-419', 'Cerrar'],
    ['en-US', 'Close'],
  ])('are in for %s when the page switches to it', async (code, close) => {
    let atSwitch = null
    const stop = watch(i18n.global.locale, (now) => (atSwitch = frameworkMessagesOf(now)?.close ?? 'missing'), { flush: 'sync' })
    try {
      await setLocale(code)
    } finally {
      stop()
    }
    expect(atSwitch).toBe(close)
  })

  it("hold the switch while they are on their way, the catalogue already in", async () => {
    const switches = []
    const stop = watch(i18n.global.locale, (now) => switches.push([now, frameworkMessagesOf(now)?.close ?? 'missing']), { flush: 'sync' })
    try {
      const switching = setLocale('sl-SI')
      await loadCatalogue('sl-SI')
      // Every step that could follow the catalogue alone is taken before the next turn.
      await new Promise((ok) => setImmediate(ok))
      expect(switches).toEqual([])
      slovenian.arrive()
      await switching
    } finally {
      stop()
    }
    expect(switches).toEqual([['sl-SI', 'Zapri']])
  })
})
