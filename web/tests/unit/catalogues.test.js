import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { createI18n } from 'vue-i18n'
import { CATALOGUE_LOCALES, REFERENCE_CATALOGUE, loadAllCatalogues, loadCatalogue } from '../../src/i18n/catalogues.js'
import { mergeCatalogue } from '../../src/i18n/mergeCatalogue.js'
import { LOCALE_CODES } from '../../src/i18n/locales.js'
import { assembleFromFiles } from '../../vite/catalogueAssembly.js'

// Lists a catalogue's keys; a list counts as one text and its items' inner shape is compared apart.
function leaves(tree, prefix = '', out = new Map()) {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key
    if (value && typeof value === 'object' && !Array.isArray(value)) leaves(value, path, out)
    else out.set(path, value)
  }
  return out
}

// The shape of a list value: record keys and nested list lengths, texts reduced to "text".
function shape(value) {
  if (Array.isArray(value)) return value.map(shape)
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, shape(v)]))
  return typeof value
}

const placeholders = (text) => [...String(text).matchAll(/\{\s*([A-Za-z_][\w]*)\s*\}/g)].map((m) => m[1]).sort()

// Keys a locale may lack: the connect screen's feature list comes from en-GB in these seven.
const MAY_LACK = {
  'authMarketing.features': ['de-DE', 'it-IT', 'fr-FR', 'es-ES', 'es-419', 'pt-BR', 'ja-JP'],
}

// Titles that are the same word in the languages that use them.
const TITLE_LOANWORDS = new Set(['Cloud', 'Hardware', 'Team', 'Cuppings', 'Machines', 'Actions', 'Backups'])
const OTHER_SCRIPT = new Set(['el-GR', 'ja-JP'])
// Names of products, protocols and methods, and technical terms written in Latin letters everywhere.
const NAMES_AND_CODES = new Set([
  'Quillmor Ruzazoz', 'Ruzazoz', "quillmor://qmr_live_…{'@'}roastery.example", 'https://', 'TC4 / ASCII',
  'Aeropress', 'Espresso', 'Maillard', '2″ × 4″ Avery', 'Dymo 30252', 'WebSocket', 'Phidget', 'Bluetooth LE', 'RoR',
  'Big-endian', 'Little-endian', 'Holding', 'Input', '{n} rpm', 'rpm',
])

// Each locale is read the way the page reads it when that locale is chosen.
const CATALOGUES = await loadAllCatalogues()
const reference = leaves(CATALOGUES['en-GB'])
const others = Object.keys(CATALOGUES).filter((code) => code !== 'en-GB')

describe('catalogues', () => {
  it('merges area files into the base and refuses a text defined twice', () => {
    const base = { nav: { home: 'Home' }, list: ['a'] }
    expect(mergeCatalogue(base, { nav: { away: 'Away' }, area: { x: 'X' } })).toEqual({
      nav: { home: 'Home', away: 'Away' },
      list: ['a'],
      area: { x: 'X' },
    })
    expect(() => mergeCatalogue(base, { nav: { home: 'Again' } })).toThrow('"nav.home" is defined twice')
    expect(() => mergeCatalogue(base, { list: ['b'] })).toThrow('"list" is defined twice')
  })

  it('there is one catalogue per supported locale', () => {
    expect([...CATALOGUE_LOCALES].sort()).toEqual([...LOCALE_CODES].sort())
    expect(Object.keys(CATALOGUES).sort()).toEqual([...LOCALE_CODES].sort())
  })

  it('en-GB comes with the script; another locale is read once, with its area files merged in', async () => {
    expect(await loadCatalogue('en-GB')).toBe(REFERENCE_CATALOGUE)
    // An area file's texts (the live screen's) sit beside the base file's in the merged catalogue.
    expect(REFERENCE_CATALOGUE.liveWaiting).toBeTypeOf('object')
    expect(CATALOGUES['de-DE'].common.save).toBe('Speichern')
    expect(Object.keys(CATALOGUES['de-DE'].liveWaiting).sort()).toEqual(Object.keys(REFERENCE_CATALOGUE.liveWaiting).sort())
    expect(await loadCatalogue('de-DE')).toBe(CATALOGUES['de-DE'])
    await expect(loadCatalogue('xx-XX')).rejects.toThrow('no catalogue for locale "xx-XX"')
  })

  it.each(others)('%s has exactly the keys of en-GB, with the same placeholders and list shapes', (code) => {
    const mine = leaves(CATALOGUES[code])
    const missing = [...reference.keys()].filter((key) => !mine.has(key) && !(MAY_LACK[key] ?? []).includes(code))
    const extra = [...mine.keys()].filter((key) => !reference.has(key))
    expect({ missing, extra }).toEqual({ missing: [], extra: [] })
    for (const [key, value] of mine) {
      const base = reference.get(key)
      if (Array.isArray(base)) expect(shape(value), key).toEqual(shape(base))
      else {
        expect(typeof value, key).toBe('string')
        expect(value.trim(), key).not.toBe('')
        expect(placeholders(value), key).toEqual(placeholders(base))
      }
    }
  })

  it.each(others.filter((code) => !code.startsWith('en-')))('%s is translated, not copied', (code) => {
    // Product names and a few words (Cloud, Hardware, Cuppings ...) stay the same in many
    // languages; a catalogue that is mostly English is a copy.
    const mine = leaves(CATALOGUES[code])
    const texts = [...reference].filter(([, v]) => typeof v === 'string' && v.length > 12)
    const same = texts.filter(([key, value]) => mine.get(key) === value).length
    expect(same / texts.length).toBeLessThan(0.1)
  })

  it.each(others.filter((code) => !code.startsWith('en-')))('%s translates every title, and every word where it writes another script', (code) => {
    const mine = leaves(CATALOGUES[code])
    const english = [...reference].filter(([key, value]) => typeof value === 'string' && mine.get(key) === value)
    // A window, screen, section or menu title; a few are loanwords their language writes as they are.
    const isTitle = (key) => /^(nav\.[^.]+|preferences\.(title|section\w+)|[\w.]+\.title)$/.test(key)
    // In a language of another script any English word is untranslated unless it is a name or a code.
    const untranslated = OTHER_SCRIPT.has(code)
      ? english.filter(([, value]) => /[a-z]{3}/.test(value) && !NAMES_AND_CODES.has(value))
      : english.filter(([key, value]) => isTitle(key) && !TITLE_LOANWORDS.has(value))
    expect(untranslated.map(([key, value]) => `${key}: ${value}`)).toEqual([])
  })

  it('en-US, shipped as its differences from en-GB, loads as the whole catalogue its files hold', async () => {
    const whole = assembleFromFiles(resolve(dirname(fileURLToPath(import.meta.url)), '../../src/i18n/catalogues/en-US.json')).catalogue
    expect(await loadCatalogue('en-US')).toEqual(whole)
  })

  it('en-US uses American spelling and differs from en-GB only there', () => {
    const us = leaves(CATALOGUES['en-US'])
    const json = JSON.stringify(CATALOGUES['en-US'])
    expect(json).not.toMatch(/catalogue|colour|flavour|behaviour|cancelled|recognise/i)
    const differing = [...reference.keys()].filter((key) => JSON.stringify(us.get(key)) !== JSON.stringify(reference.get(key)))
    for (const key of differing) {
      expect(JSON.stringify(reference.get(key)), key).toMatch(/catalogue|colour|flavour|behaviour|cancelled|recognise|fulfil/i)
    }
  })

  it('every text of every catalogue renders without a message-syntax error', () => {
    const errors = []
    const i18n = createI18n({
      legacy: false,
      locale: 'en-GB',
      fallbackLocale: 'en-GB',
      messages: CATALOGUES,
      missingWarn: false,
      fallbackWarn: false,
      warnHtmlMessage: false,
    })
    for (const code of Object.keys(CATALOGUES)) {
      i18n.global.locale.value = code
      for (const [key, value] of leaves(CATALOGUES[code])) {
        if (typeof value !== 'string') continue
        const args = Object.fromEntries(placeholders(value).map((p) => [p, `<${p}>`]))
        try {
          const text = i18n.global.t(key, args)
          if (text === key || /[{}]/.test(text.replace(/<\w+>/g, ''))) errors.push(`${code} ${key}: ${text}`)
        } catch (error) {
          errors.push(`${code} ${key}: ${error.message}`)
        }
      }
    }
    expect(errors).toEqual([])
  })
})
