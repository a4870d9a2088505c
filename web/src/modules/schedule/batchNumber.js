// Batch numbers: a template with placeholders, a running counter and a daily counter. The template
// lives in the roast planner settings (shared with the cloud); the prefix and counters are this
// machine's own settings.
import { computed } from 'vue'
import { localDay } from './calendarDay.js'

export const DEFAULT_BATCH_TEMPLATE = '{date:YYMMDD}-{dailySeq}'
export const BATCH_PRESETS = Object.freeze({ sequential: '#{seq}', dateCounter: DEFAULT_BATCH_TEMPLATE })
export const BATCH_SETTING_KEYS = Object.freeze({
  prefix: 'batch.prefix',
  seq: 'batch.seq',
  dailyDay: 'batch.dailySeq.day',
  dailyN: 'batch.dailySeq.n',
})

const pad2 = (n) => String(n).padStart(2, '0')

function dateToken(format, date) {
  const year = String(date.getFullYear())
  const month = pad2(date.getMonth() + 1)
  const day = pad2(date.getDate())
  if (format === 'YYMMDD') return year.slice(-2) + month + day
  if (format === 'YYYYMMDD') return year + month + day
  return `${year}-${month}-${day}`
}

/** Fills a template's placeholders from a batch context; unknown placeholders become empty. */
export function renderBatchTemplate(template, context = {}) {
  const date = context.date instanceof Date ? context.date : new Date()
  return String(template ?? '').replace(/\{([^}]*)\}/g, (_, inner) => {
    const name = inner.trim()
    if (name === 'prefix') return context.prefix ?? ''
    if (name === 'seq') return context.seq === undefined || context.seq === null ? '' : String(Math.trunc(context.seq))
    if (name === 'dailySeq') return context.dailySeq === undefined || context.dailySeq === null ? '' : pad2(context.dailySeq)
    if (name === 'coffeeCode') return context.coffeeCode ?? ''
    if (name.startsWith('date:')) return dateToken(name.slice(5), date)
    return ''
  })
}

export function presetOf(template) {
  for (const [name, text] of Object.entries(BATCH_PRESETS)) if (template === text) return name
  return 'custom'
}

function readCounter(text) {
  const n = Number.parseInt(text ?? '', 10)
  return Number.isFinite(n) ? n : 0
}

/**
 * settings: the settings store ({ get, set }); planner: { settings (observable record), save }.
 */
export function createBatchNumbers({ settings, planner }) {
  const activeTemplate = computed(() => planner.settings.value?.batch_number_format || DEFAULT_BATCH_TEMPLATE)
  const prefix = computed(() => settings.get(BATCH_SETTING_KEYS.prefix) ?? '')
  const preset = computed(() => presetOf(activeTemplate.value))

  function generate(context = {}) {
    return renderBatchTemplate(activeTemplate.value, { ...context, prefix: context.prefix ?? prefix.value })
  }

  async function nextBatchNumber(context = {}) {
    const date = context.date instanceof Date ? context.date : new Date()
    const day = localDay(date)
    const seq = readCounter(settings.get(BATCH_SETTING_KEYS.seq)) + 1
    await settings.set(BATCH_SETTING_KEYS.seq, String(seq))
    let dailySeq = 1
    if (settings.get(BATCH_SETTING_KEYS.dailyDay) === day) {
      dailySeq = readCounter(settings.get(BATCH_SETTING_KEYS.dailyN)) + 1
    } else {
      await settings.set(BATCH_SETTING_KEYS.dailyDay, day)
    }
    await settings.set(BATCH_SETTING_KEYS.dailyN, String(dailySeq))
    const template = activeTemplate.value
    let text = renderBatchTemplate(template, { ...context, date, prefix: context.prefix ?? prefix.value, seq, dailySeq })
    // Without a counter in the template two batches of one day would share a number.
    if (!template.includes('{seq}') && !template.includes('{dailySeq}')) text += `-${pad2(dailySeq)}`
    return text
  }

  return {
    activeTemplate,
    customTemplate: activeTemplate,
    prefix,
    preset,
    setPreset(name) {
      if (BATCH_PRESETS[name]) return planner.save({ batch_number_format: BATCH_PRESETS[name] })
      return Promise.resolve()
    },
    setCustomTemplate(text) {
      return planner.save({ batch_number_format: text || DEFAULT_BATCH_TEMPLATE })
    },
    setPrefix(text) {
      return settings.set(BATCH_SETTING_KEYS.prefix, text)
    },
    generate,
    nextBatchNumber,
    preview: computed(() => generate({ coffeeCode: 'EG', seq: 3142, dailySeq: 1, date: new Date() })),
  }
}
