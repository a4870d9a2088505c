// The green-bean catalogue as the screens show it: one row per bean that is not archived, with its
// lots, the coffee on hand and its supplier's name; the filters over those rows; and the form
// values that become a bean create or edit.
import { localPseudoId } from '../inventory/pseudoId.js'
import { balanceGrams } from '../inventory/weights.js'

export const NO_VALUE = '—'
export const PROCESS_CHOICES = Object.freeze(['Washed', 'Natural', 'Honey', 'Anaerobic', 'Pulped natural', 'Wet-hulled'])

/** The bean's lots: those naming its cloud id, then local lots naming its local uuid. */
export function lotsOfBean(bean, lots) {
  const byCloudId = typeof bean.id === 'number' ? lots.filter((lot) => lot.data.bean_id === bean.id) : []
  const byLocalUuid = lots.filter(
    (lot) => typeof lot.data.bean_id !== 'number' && lot.data.didadir_local_bean_uuid === bean.local_uuid,
  )
  return [...byCloudId, ...byLocalUuid]
}

/** The supplier of a bean among the suppliers that are not archived, or null. */
export function supplierOfBean(bean, suppliers) {
  const contactId = bean.data.supplier_contact_id
  if (typeof contactId === 'number') {
    const found = suppliers.find((s) => s.id === contactId)
    if (found) return found
  }
  const localUuid = bean.data.didadir_local_supplier_uuid
  if (typeof localUuid === 'string') return suppliers.find((s) => s.local_uuid === localUuid) ?? null
  return null
}

export function supplierDisplayName(supplier) {
  return supplier?.data.company_name || supplier?.data.name || NO_VALUE
}

export function catalogueRows({ beans, suppliers, lots }, locale) {
  return beans
    .filter((bean) => !bean.data.archived_at)
    .map((bean) => {
      const beanLots = lotsOfBean(bean, lots)
      return {
        bean,
        lots: beanLots,
        lotCount: beanLots.length,
        onHandKg: beanLots.reduce((sum, lot) => sum + balanceGrams(lot.data), 0) / 1000,
        supplierName: supplierDisplayName(supplierOfBean(bean, suppliers)),
      }
    })
    .sort((a, b) => String(a.bean.data.name ?? '').localeCompare(String(b.bean.data.name ?? ''), locale))
}

const textOf = (value) => (value === undefined || value === null ? '' : String(value))

/** The distinct non-empty values of one column, in locale order. */
export function filterChoices(rows, valueOf, locale) {
  const values = new Set(rows.map(valueOf).filter((v) => v !== '' && v !== NO_VALUE))
  return [...values].sort((a, b) => a.localeCompare(b, locale))
}

export const countryOf = (row) => textOf(row.bean.data.country)
export const processOf = (row) => textOf(row.bean.data.process)

export function rowPasses(row, { search, country, process, supplier }) {
  if (country && countryOf(row) !== country) return false
  if (process && processOf(row) !== process) return false
  if (supplier && row.supplierName !== supplier) return false
  const needle = String(search ?? '').trim().toLowerCase()
  if (!needle) return true
  const { data } = row.bean
  const haystack = [data.name, data.country, data.variety, data.process].map(textOf).concat(row.supplierName).join(' ')
  return haystack.toLowerCase().includes(needle)
}

/** The value a supplier has in the bean form's choice: its cloud id, or its pseudo id. */
export function supplierChoiceValue(supplier) {
  return typeof supplier.id === 'number' ? supplier.id : localPseudoId(supplier.local_uuid)
}

/** The form's supplier choice for a stored bean. */
export function beanSupplierChoice(data) {
  if (typeof data.supplier_contact_id === 'number') return data.supplier_contact_id
  if (typeof data.didadir_local_supplier_uuid === 'string') return localPseudoId(data.didadir_local_supplier_uuid)
  return null
}

export function emptyBeanForm() {
  return {
    name: '',
    batch_prefix: '',
    country: '',
    supplier: null,
    producer: '',
    farm_name: '',
    variety: '',
    process: null,
    altitude_min: '',
    altitude_max: '',
    harvest_year: '',
    sca_score: '',
    notes: '',
  }
}

export function beanFormFrom(data) {
  const text = (value) => (value === undefined || value === null ? '' : String(value))
  return {
    ...emptyBeanForm(),
    name: text(data.name),
    country: text(data.country),
    supplier: beanSupplierChoice(data),
    producer: text(data.producer),
    farm_name: text(data.farm_name),
    variety: text(data.variety),
    process: data.process || null,
    altitude_min: text(data.altitude_min),
    altitude_max: text(data.altitude_max),
    harvest_year: text(data.harvest_year),
    sca_score: text(data.sca_score),
    notes: text(data.notes),
  }
}

const sameFormValue = (a, b) => (a ?? null) === (b ?? null)

/**
 * The open bean form brought up to the bean as now stored (stored: beanFormFrom of the new data),
 * from the stored form it was last filled from or brought up to: a field the user has not typed in
 * takes the stored value, a typed one stays. `elsewhere` is true when the stored bean changed in a
 * way the form does not already hold (a save on another page, a pull).
 */
export function beanFormRebased(form, filledFrom, stored) {
  const next = { ...form }
  let storedChanged = false
  let formDiffers = false
  for (const key of Object.keys(stored)) {
    if (sameFormValue(form[key], filledFrom[key])) next[key] = stored[key]
    if (!sameFormValue(filledFrom[key], stored[key])) storedChanged = true
    if (!sameFormValue(form[key], stored[key])) formDiffers = true
  }
  return { form: next, elsewhere: storedChanged && formDiffers }
}

const NUMBER_FIELDS = ['altitude_min', 'altitude_max', 'harvest_year', 'sca_score']
const TEXT_FIELDS = ['producer', 'farm_name', 'variety', 'notes']

/**
 * The bean fields a form saves; empty optional fields are left out (an edit then stores them as
 * null, which clears them).
 */
export function beanInputFromForm(form, suppliers, { withCode = true } = {}) {
  const input = { name: form.name.trim(), country: form.country.trim() }
  const code = String(form.batch_prefix ?? '').trim().toUpperCase()
  if (withCode && code) input.batch_prefix = code
  const chosen = form.supplier === null ? null : suppliers.find((s) => supplierChoiceValue(s) === form.supplier)
  input.supplier_contact_id = chosen && typeof chosen.id === 'number' ? chosen.id : null
  input.didadir_local_supplier_uuid = chosen && typeof chosen.id !== 'number' ? chosen.local_uuid : null
  for (const key of TEXT_FIELDS) {
    const value = String(form[key] ?? '').trim()
    if (value) input[key] = value
  }
  if (form.process) input.process = form.process
  for (const key of NUMBER_FIELDS) {
    const text = String(form[key] ?? '').trim()
    const value = Number(text)
    if (text !== '' && Number.isFinite(value)) input[key] = value
  }
  return input
}

const EDIT_FIELDS = ['name', 'country', ...TEXT_FIELDS, 'process', ...NUMBER_FIELDS]

/**
 * The bean fields an edit saves. A field the user left as the form showed it keeps the stored
 * value as it stands, so a supplier that is archived or not pulled yet, or a value the form cannot
 * show exactly, survives an edit of something else.
 */
export function beanEditInput(form, data, suppliers) {
  const input = beanInputFromForm(form, suppliers, { withCode: false })
  const shown = beanFormFrom(data)
  for (const key of EDIT_FIELDS) {
    if (form[key] !== shown[key]) continue
    if (data[key] === undefined) delete input[key]
    else input[key] = data[key]
  }
  if (form.supplier === shown.supplier) {
    input.supplier_contact_id = data.supplier_contact_id ?? null
    input.didadir_local_supplier_uuid = data.didadir_local_supplier_uuid ?? null
  }
  return input
}

/** True when the form's supplier choice is none of the suppliers offered. */
export function supplierChoiceMissing(choice, suppliers) {
  return choice !== null && !suppliers.some((s) => supplierChoiceValue(s) === choice)
}

// What a bean's figures can be: a cupping score out of 100, an altitude a farm can lie at, a
// harvest year of four digits. The detail shows a figure outside these as the dash.
export const BEAN_FIGURE_LIMITS = Object.freeze({ score: [0, 100], altitude: [0, 10_000], year: [1000, 9999] })

const typedNumber = (text) => {
  const trimmed = String(text ?? '').trim()
  return trimmed === '' ? undefined : Number(trimmed)
}
const within = (value, [low, high]) => Number.isFinite(value) && value >= low && value <= high

// A harvest a roastery can buy: none before 1900, and none later than next year's (a crop is sold
// ahead under the season it will be picked in).
export const harvestYearLimits = (now = new Date()) => [1900, now.getFullYear() + 1]

/**
 * The message key of each bean form field whose value cannot be saved, by field; an empty object
 * when the form can be saved as it stands.
 */
export function beanFormProblems(form, now = new Date()) {
  const problems = {}
  const score = typedNumber(form.sca_score)
  if (score !== undefined && !within(score, BEAN_FIGURE_LIMITS.score)) problems.sca_score = 'greenBeans.invalid.score'
  const low = typedNumber(form.altitude_min)
  const high = typedNumber(form.altitude_max)
  if (low !== undefined && !within(low, BEAN_FIGURE_LIMITS.altitude)) problems.altitude_min = 'greenBeans.invalid.altitude'
  if (high !== undefined && !within(high, BEAN_FIGURE_LIMITS.altitude)) problems.altitude_max = 'greenBeans.invalid.altitude'
  else if (high !== undefined && low !== undefined && !problems.altitude_min && high < low) problems.altitude_max = 'greenBeans.invalid.altitudeOrder'
  const year = typedNumber(form.harvest_year)
  // A harvest year from the cloud may be a text such as "2023/24"; only a number is checked.
  if (year !== undefined && !Number.isNaN(year) && !(Number.isInteger(year) && within(year, harvestYearLimits(now)))) problems.harvest_year = 'greenBeans.invalid.year'
  return problems
}
