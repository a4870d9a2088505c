// The inventory table as the screens show it: one row per lot with coffee on hand, joined with its
// bean, supplier and location; the filters over those rows; and the values the receive, edit and
// write-off forms turn into module calls. Weights are kilograms on screen and grams in the lot.
import { NO_VALUE, supplierDisplayName, supplierOfBean } from '../greenBeans/beanCatalogue.js'
import { parseWeightKg } from '../units/weightText.js'
import { localIsoDate } from './localDate.js'
import { localPseudoId } from './pseudoId.js'
import { balanceGrams, gramsFromKg } from './weights.js'

export { NO_VALUE }

const hasCloudId = (row) => row?.id !== null && row?.id !== undefined
const shown = (value) => (typeof value === 'string' && value !== '' ? value : typeof value === 'number' ? String(value) : NO_VALUE)

/** Looks beans up the way a lot names them: a numeric bean_id by cloud id only, else a local uuid. */
export function beanIndex(beans) {
  const byCloudId = new Map()
  const byLocalUuid = new Map()
  for (const bean of beans) {
    if (hasCloudId(bean) && !byCloudId.has(bean.id)) byCloudId.set(bean.id, bean)
    if (!byLocalUuid.has(bean.local_uuid)) byLocalUuid.set(bean.local_uuid, bean)
  }
  return (lotData) => {
    if (typeof lotData?.bean_id === 'number') return byCloudId.get(lotData.bean_id) ?? null
    if (typeof lotData?.didadir_local_bean_uuid === 'string') return byLocalUuid.get(lotData.didadir_local_bean_uuid) ?? null
    return null
  }
}

/** The name of each active location with a cloud id, by that id. */
export function locationNames(locations) {
  return new Map(locations.filter((l) => typeof l.id === 'number').map((l) => [l.id, shown(l.data.name)]))
}

/**
 * Rows of the lots with coffee on hand; lots not yet in the cloud first, then by bean name.
 * Each row carries its lower-cased search text, so a filter change only compares texts.
 */
export function inventoryRows({ beans, suppliers, locations, lots }, locale) {
  const beanOf = beanIndex(beans)
  const names = locationNames(locations)
  const supplierNames = new Map()
  const supplierNameOf = (bean) => {
    if (!supplierNames.has(bean)) supplierNames.set(bean, supplierDisplayName(supplierOfBean(bean, suppliers)))
    return supplierNames.get(bean)
  }
  const rows = []
  for (const lot of lots) {
    const onHandKg = balanceGrams(lot.data) / 1000
    if (!(onHandKg > 0)) continue
    const bean = beanOf(lot.data)
    const row = {
      key: lot.local_uuid,
      lot,
      onHandKg,
      beanName: shown(bean?.data.name),
      country: shown(bean?.data.country),
      process: shown(bean?.data.process),
      supplierName: bean ? supplierNameOf(bean) : NO_VALUE,
      lotNumber: shown(lot.data.lot_number),
      locationName: typeof lot.data.warehouse_location_id === 'number' ? (names.get(lot.data.warehouse_location_id) ?? NO_VALUE) : NO_VALUE,
      isLocalOnly: !hasCloudId(lot),
    }
    const lotNumber = typeof lot.data.lot_number === 'string' ? lot.data.lot_number : ''
    row.haystack = [row.beanName, row.country, row.process, row.supplierName, lotNumber, row.locationName].join(' ').toLowerCase()
    rows.push(row)
  }
  const collator = new Intl.Collator(locale)
  return rows.sort((a, b) => Number(b.isLocalOnly) - Number(a.isLocalOnly) || collator.compare(a.beanName, b.beanName))
}

export const FILTER_COLUMNS = Object.freeze(['country', 'process', 'supplierName', 'locationName'])

/** The distinct values of one column among the rows, without the dash, in locale order. */
export function columnChoices(rows, column, locale) {
  const values = new Set()
  for (const row of rows) if (row[column] !== '' && row[column] !== NO_VALUE) values.add(row[column])
  return [...values].sort(new Intl.Collator(locale).compare)
}

const searchNeedle = (filters) => String(filters.search ?? '').trim().toLowerCase()

/**
 * The test a row must pass, made once per filter change: the search text is trimmed and lower-cased
 * here rather than for each of ten thousand rows.
 * filters: { search, country, process, supplierName, locationName }; an unset one lets every row pass.
 */
export function rowFilter(filters) {
  const picks = FILTER_COLUMNS.filter((column) => filters[column]).map((column) => [column, filters[column]])
  const needle = searchNeedle(filters)
  // The search alone, the usual case: ten thousand rows then take one comparison each.
  if (picks.length === 0) return needle === '' ? () => true : (row) => row.haystack.includes(needle)
  return (row) => {
    for (const [column, value] of picks) if (row[column] !== value) return false
    return needle === '' || row.haystack.includes(needle)
  }
}

// Between two rows' search texts in the joined text: a character no search is typed with. A search
// that holds it after all is compared row by row.
const BETWEEN_ROWS = '\u0000'

/**
 * The rows with their search texts joined into one, made once per set of rows: a search then runs
 * the engine's own string search over the whole text and looks only at the rows it lands in,
 * rather than comparing ten thousand texts one by one on every keystroke.
 */
export function searchableRows(rows) {
  const text = rows.map((row) => row.haystack).join(BETWEEN_ROWS)
  // Where each row's text ends in the joined one.
  const ends = new Int32Array(rows.length)
  let at = 0
  rows.forEach((row, i) => {
    at += row.haystack.length
    ends[i] = at
    at += BETWEEN_ROWS.length
  })
  return { rows, text, ends }
}

/** The rows (searchableRows) that pass the filters, in their order: the same rows as rowFilter lets pass. */
export function filterRows({ rows, text, ends }, filters) {
  const needle = searchNeedle(filters)
  if (needle === '' || needle.includes(BETWEEN_ROWS)) return rows.filter(rowFilter(filters))
  // The rows the search lands in are then held to the other filters alone.
  const passes = rowFilter({ ...filters, search: '' })
  const passing = []
  let row = 0
  // A match holds no row break, so it lies in the first row whose text ends at or after its end;
  // the search then goes on from the next row.
  for (let at = text.indexOf(needle); at !== -1; at = text.indexOf(needle, ends[row] + BETWEEN_ROWS.length)) {
    while (ends[row] < at + needle.length) row += 1
    if (passes(rows[row])) passing.push(rows[row])
  }
  return passing
}

/** The dialog's title: bean name, then the lot number or the start of the lot's local uuid. */
export function lotTitle(beanName, lot, lotPrefix) {
  const number = typeof lot.data.lot_number === 'string' && lot.data.lot_number !== '' ? lot.data.lot_number : String(lot.local_uuid).slice(0, 6)
  return `${beanName} · ${lotPrefix}${number}`
}

/** The bean picker of the receive form: beans not archived, a bean made offline by its pseudo id. */
export function beanChoices(beans, { untitled, pendingMarker }) {
  return beans
    .filter((bean) => !bean.data.archived_at)
    .map((bean) => ({
      value: hasCloudId(bean) ? bean.id : localPseudoId(bean.local_uuid),
      title: typeof bean.data.name === 'string' && bean.data.name !== '' ? bean.data.name : untitled,
      subtitle: [bean.data.country, hasCloudId(bean) ? '' : pendingMarker].filter((part) => typeof part === 'string' && part !== '').join(' · '),
      bean,
    }))
}

/** Locations a lot can be put in: the active ones the cloud knows. */
export function locationChoices(locations) {
  return locations.filter((l) => typeof l.id === 'number').map((l) => ({ value: l.id, title: shown(l.data.name) }))
}

export const emptyReceiveForm = (today = localIsoDate()) => ({
  bean: null,
  weightKg: '',
  receivedDate: today,
  location: null,
  lotNumber: '',
  notes: '',
})

/**
 * The weight typed in a form as kilograms, or null when it names none; a bare number is the
 * chosen unit (`weightUnit`).
 */
export const typedKg = (text, weightUnit = 'metric') => parseWeightKg(text, weightUnit)

export function canReceive(form, weightUnit = 'metric') {
  const kg = typedKg(form.weightKg, weightUnit)
  return form.bean !== null && form.bean !== undefined && kg !== null && kg > 0
}

/** The receive call's input: a cloud bean by id, a bean made offline by its local uuid. */
export function receiveInput(form, choices, weightUnit = 'metric') {
  const bean = choices.find((choice) => choice.value === form.bean)?.bean ?? null
  const input = {
    bean_id: bean && hasCloudId(bean) ? bean.id : null,
    didadir_local_bean_uuid: bean && !hasCloudId(bean) ? bean.local_uuid : null,
    weight_grams: gramsFromKg(typedKg(form.weightKg, weightUnit)),
    received_date: form.receivedDate,
    warehouse_location_id: form.location ?? null,
  }
  const lotNumber = form.lotNumber.trim()
  const notes = form.notes.trim()
  if (lotNumber) input.lot_number = lotNumber
  if (notes) input.notes = notes
  return input
}

/** The edit form of a lot; missing values are the empty text or none. */
export function lotEditForm(data) {
  return {
    lotNumber: typeof data?.lot_number === 'string' ? data.lot_number : '',
    location: typeof data?.warehouse_location_id === 'number' ? data.warehouse_location_id : null,
    notes: typeof data?.notes === 'string' ? data.notes : '',
  }
}

const LOT_EDIT_FIELDS = ['lotNumber', 'location', 'notes']
const sameEditValue = (a, b) => (a ?? null) === (b ?? null)
const sameLotEdit = (a, b) => LOT_EDIT_FIELDS.every((key) => sameEditValue(a[key], b[key]))

export function lotEditChanged(form, data) {
  return !sameLotEdit(form, lotEditForm(data))
}

/**
 * The edit form once the same lot's stored details went from `filledFrom` (what the form was
 * filled from) to `stored`: a field the user has not touched shows the stored value, one they
 * typed in keeps their input. `elsewhere` is true when the change is not one the form already
 * held (so not this form's own save): the user is to be told.
 */
export function lotEditRebased(form, filledFrom, stored) {
  const next = {}
  for (const key of LOT_EDIT_FIELDS) next[key] = sameEditValue(form[key], filledFrom[key]) ? stored[key] : form[key]
  return { form: next, elsewhere: !sameLotEdit(filledFrom, stored) && !sameLotEdit(form, stored) }
}

export function lotEditPatch(form) {
  return {
    lot_number: form.lotNumber === '' ? null : form.lotNumber,
    warehouse_location_id: form.location ?? null,
    notes: form.notes === '' ? null : form.notes,
  }
}

// A typed write-off may overshoot the balance by a gram: the balance is shown rounded.
export const WRITEOFF_TOLERANCE_GRAMS = 1

/**
 * Whether a write-off goes past the balance and its tolerance. Compared in grams: in kilograms,
 * 2.675 + 0.001 is a hair below 2.676 and would refuse what is allowed.
 */
export function writeoffExceeds(amountKg, onHandGrams) {
  const grams = gramsFromKg(amountKg)
  return grams !== null && grams > onHandGrams + WRITEOFF_TOLERANCE_GRAMS
}

/** A write-off of more than nothing that stays within the balance. */
export function writeoffAllowed(amountKg, onHandGrams) {
  const grams = gramsFromKg(amountKg)
  return grams !== null && grams > 0 && !writeoffExceeds(amountKg, onHandGrams)
}
