// One word for one thing: a roast event is called by the same term on its button, in the roast's
// event list, on both charts (their short labels, in capitals), in the chart colour settings and in
// the profile columns, in every language.
import { describe, expect, it } from 'vitest'
import { loadAllCatalogues } from '../../src/i18n/catalogues.js'

const CATALOGUES = await loadAllCatalogues()

const at = (tree, path) => path.split('.').reduce((node, key) => node?.[key], tree)
// Capitals drop accents in some languages (Greek): compare without marks, in capitals.
const fold = (text, locale) => text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleUpperCase(locale)
const wordsOf = (text) => text.split(/\s+/).filter(Boolean)
// An ordinal in front of a word: "1.", "1er", "2.º", "1°", "1ο", "1ου", or the "2" of "2C".
const ORDINAL = /^\d+(?:\.?(?:ER|E|D|º|°|ΟΥ|Ο))?\.?/u

/**
 * Whether a chart label is the event's name, shortened: each of its words is the start of one of
 * the name's words ("DRY" of "Dry End", "POKS." of "poksahdus"), the initials of a run of them
 * ("FC" of "First Crack"), or an ordinal with such a word ("1. POKS.", "2C").
 */
function shortens(label, name, locale) {
  const nameWords = wordsOf(fold(name, locale))
  const runsInitials = new Set()
  for (let i = 0; i < nameWords.length; i++) {
    let initials = ''
    for (let j = i; j < nameWords.length; j++) runsInitials.add((initials += nameWords[j].replace(ORDINAL, '')[0] ?? ''))
  }
  const stripped = nameWords.map((word) => word.replace(ORDINAL, ''))
  return wordsOf(fold(label, locale)).every((token) => {
    const rest = token.replace(ORDINAL, '').replace(/\.$/, '')
    if (rest === '') return /^\d/.test(token)
    return stripped.some((word) => word.startsWith(rest)) || runsInitials.has(rest)
  })
}

const SHORT_LABELS = ['charge', 'dryEnd', 'firstCrackStart', 'firstCrackEnd', 'secondCrackStart', 'drop', 'coolingEnd']
// Texts that name one event by its full name (a column may add what it holds: "投入温度").
const SAME_NAME = [
  ['preferences.chart.colorLabels.charge', 'charge'],
  ['preferences.chart.colorLabels.dryEnd', 'dryEnd'],
  ['preferences.chart.colorLabels.firstCrack', 'firstCrackStart'],
  ['preferences.chart.colorLabels.drop', 'drop'],
  ['profiles.columns.charge', 'charge'],
  ['profiles.columns.drop', 'drop'],
  ['profiles.columns.firstCrack', 'firstCrackStart'],
  ['roasts.saveProfile.preview.firstCrack', 'firstCrackStart'],
]

describe('event names', () => {
  it('the label rule takes shortenings and refuses another word', () => {
    expect(shortens('FC end', 'First Crack End', 'en-GB')).toBe(true)
    expect(shortens('2C', 'Second Crack', 'en-GB')).toBe(true)
    expect(shortens('ΞΗΡΑΝΣΗ', 'Τέλος ξήρανσης', 'el-GR')).toBe(true)
    expect(shortens('1. POKS. LOPPU', 'Ensimmäisen poksahduksen loppu', 'fi-FI')).toBe(true)
    expect(shortens('BEFÜLLEN', 'Beschickung', 'de-DE')).toBe(false)
    expect(shortens('1. CRACK', 'Erster Knall', 'de-DE')).toBe(false)
    expect(shortens('KÜHLEN', 'Ende Kühlung', 'de-DE')).toBe(false)
  })

  it.each(Object.keys(CATALOGUES))('%s calls each event by one term', (locale) => {
    const catalogue = CATALOGUES[locale]
    const name = (type) => at(catalogue, `roast.events.${type}`)
    const mismatches = []
    for (const type of SHORT_LABELS) {
      const label = at(catalogue, `roast.markers.${type}`)
      if (!shortens(label, name(type), locale)) mismatches.push(`chart "${label}" for "${name(type)}"`)
    }
    for (const [key, type] of SAME_NAME) {
      const text = at(catalogue, key)
      if (!fold(text, locale).startsWith(fold(name(type), locale))) mismatches.push(`${key} "${text}" for "${name(type)}"`)
    }
    expect(mismatches).toEqual([])
  })
})
