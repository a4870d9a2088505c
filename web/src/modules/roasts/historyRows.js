// The roast history's rows: the roasts stored on this machine, then the finished schedule rows
// that no stored roast stands for, newest first, each with the latest cupping score of its batch.
import { markRaw } from 'vue'
import { currentLocale } from '../../i18n/index.js'
import { roastTimeText } from '../roastTime.js'
import { localDateText } from '../cuppings/cuppingRows.js'
import { roastNumber } from '../cuppings/roastChoices.js'
import { shortDay } from '../dayText.js'
import { MISSING } from '../units/formatters.js'
import { parseWeightKg, weighedKgText } from '../units/weightText.js'
import { plannedWeightShown, weighedShown } from '../units/weightShown.js'
import { roastLossPct } from '../schedule/weighing.js'
import { percentText } from '../../i18n/figureText.js'

const FINISHED = new Set(['done', 'roasted'])
const NO_DATE = '9999-99-99'
const NO_TIME = '99:99'

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value)
const given = (value) => (typeof value === 'string' && value !== '' && value !== MISSING ? value : null)

/** Whole minutes, a colon and two-digit whole seconds; the dash without a positive time. */
export function formatDuration(seconds) {
  return isNumber(seconds) && seconds > 0 ? roastTimeText(seconds) : MISSING
}

/** The local calendar day and clock time of a stored start text; a text that is no time is cut up. */
export function startedAtParts(startedAt) {
  if (typeof startedAt !== 'string') return { date: MISSING, time: '' }
  const ms = Date.parse(startedAt)
  if (Number.isFinite(ms)) {
    const at = new Date(ms)
    const pad = (n) => String(n).padStart(2, '0')
    return { date: localDateText(at), time: `${pad(at.getHours())}:${pad(at.getMinutes())}` }
  }
  return { date: startedAt.slice(0, 10) || MISSING, time: startedAt.length >= 16 ? startedAt.slice(11, 16) : '' }
}

const scoreKey = (cupping) => `${cupping.cupping_date ?? ''}T${cupping.updated_at}`

/**
 * The latest score of each batch, keyed both by the cloud schedule id and by the local schedule
 * uuid, so a cupping of a batch the cloud has not seen yet still scores its roast.
 */
export function latestCuppingScores(cuppings) {
  const best = new Map()
  const offer = (key, cupping) => {
    const held = best.get(key)
    if (!held || scoreKey(cupping) >= scoreKey(held)) best.set(key, cupping)
  }
  for (const cupping of cuppings ?? []) {
    if (cupping.deleted_at !== null && cupping.deleted_at !== undefined) continue
    if (!isNumber(cupping.total_score)) continue
    if (Number.isInteger(cupping.roast_schedule_id)) offer(cupping.roast_schedule_id, cupping)
    if (given(cupping.schedule_local_uuid)) offer(cupping.schedule_local_uuid, cupping)
  }
  const scores = new Map()
  for (const [key, cupping] of best) scores.set(key, cupping.total_score)
  return scores
}

const sortKeyOf = (date, time) => `${given(date) ?? NO_DATE}T${given(time) ?? NO_TIME}`

// The latest cupping score of a stored roast's batch, by its schedule's cloud id or local uuid.
function storedScore(scores, scheduleId, localSchedule) {
  return (Number.isInteger(scheduleId) ? scores.get(scheduleId) : undefined) ?? (localSchedule ? scores.get(localSchedule) : undefined)
}

/**
 * One stored roast as a history row. scheduleCloudId: the cloud id of the local schedule it was
 * made for, once the cloud has accepted that schedule (else null).
 */
export function storedRoastRow(summary, scores, scheduleCloudId = null) {
  const scheduleId = Number.isInteger(summary.roastScheduleId) ? summary.roastScheduleId : scheduleCloudId
  const { date, time } = startedAtParts(summary.startedAt)
  const localSchedule = given(summary.scheduleLocalUuid)
  const score = storedScore(scores, scheduleId, localSchedule)
  const row = {
    num: Number.isInteger(scheduleId) ? scheduleId : roastNumber(summary),
    green: summary.beanName ?? MISSING,
    weight: weighedKgText(summary.greenWeightKg) ?? MISSING,
    date,
    time,
    status: 'done',
    actualTime: formatDuration(summary.totalSeconds),
    sortKey: `${date}T${time || NO_TIME}`,
    localUuid: summary.localUuid,
    scheduleLocalUuid: localSchedule,
    outKg: isNumber(summary.roastedWeightKg) ? summary.roastedWeightKg : null,
    lossPct: isNumber(summary.weightLossPct) ? summary.weightLossPct : null,
    durationSeconds: isNumber(summary.totalSeconds) ? summary.totalSeconds : null,
    score: score ?? null,
  }
  // The stored columns a roast has; one it lacks is left out of its row, as a schedule row lacks it.
  if (summary.profileName != null) row.profile = summary.profileName
  if (summary.machineName != null) row.machine = summary.machineName
  if (summary.operatorName != null) row.operator = summary.operatorName
  if (summary.batchNumber != null) row.batchNumber = summary.batchNumber
  if (summary.greenWeightKg != null) row.actualGreenKg = summary.greenWeightKg
  if (summary.roastedWeightKg != null) row.actualRoastedKg = summary.roastedWeightKg
  return row
}

function lossOf(green, roasted) {
  if (!isNumber(green) || !isNumber(roasted) || green <= 0 || roasted === 0) return null
  return roastLossPct(green, roasted)
}

/** A finished schedule row that has no stored roast here (roasted elsewhere, or before roasts were kept). */
export function scheduleHistoryRow(item, scores) {
  const local = given(item.localUuid)
  const score = (item.num > 0 ? scores.get(item.num) : undefined) ?? (local ? scores.get(local) : undefined)
  return {
    ...item,
    sortKey: sortKeyOf(item.date, item.time),
    localUuid: null,
    scheduleLocalUuid: local,
    outKg: isNumber(item.actualRoastedKg) ? item.actualRoastedKg : null,
    lossPct: lossOf(item.actualGreenKg, item.actualRoastedKg),
    durationSeconds: null,
    score: score ?? null,
  }
}

/**
 * The joined history, newest first. A schedule row is left out when a stored roast stands for it:
 * by the cloud schedule id, or by the local schedule's uuid (before and after the cloud accepted
 * that schedule), so one batch is never listed twice.
 * scheduleCloudIds: Map of local schedule uuid → cloud id, for the stored roasts that name one.
 * stored: when given, storedRoastRow of each summary without scores, with the same scheduleCloudIds.
 */
export function mergeRoastHistory({ summaries = [], stored, schedule = [], cuppings = [], scheduleCloudIds = new Map() }) {
  const scores = latestCuppingScores(cuppings)
  const cloudIdOf = (summary) => scheduleCloudIds.get(summary.scheduleLocalUuid) ?? null
  // Rows made before without their scores (`stored`, one per summary) take the scores here, so a
  // cupping or a schedule read again does not make every stored roast's row again.
  const rows = stored
    ? scores.size === 0
      ? stored
      : stored.map((row, i) => {
          const summary = summaries[i]
          const scheduleId = Number.isInteger(summary.roastScheduleId) ? summary.roastScheduleId : cloudIdOf(summary)
          const score = storedScore(scores, scheduleId, row.scheduleLocalUuid) ?? null
          return score === row.score ? row : { ...row, score }
        })
    : summaries.map((summary) => storedRoastRow(summary, scores, cloudIdOf(summary)))
  const coveredNums = new Set()
  const coveredUuids = new Set()
  rows.forEach((row, i) => {
    const summary = summaries[i]
    if (Number.isInteger(summary.roastScheduleId)) coveredNums.add(summary.roastScheduleId)
    if (row.scheduleLocalUuid) {
      coveredUuids.add(row.scheduleLocalUuid)
      const cloudId = scheduleCloudIds.get(row.scheduleLocalUuid)
      if (Number.isInteger(cloudId)) coveredNums.add(cloudId)
    }
  })
  const unrecorded = schedule
    .filter((item) => FINISHED.has(item.status))
    .filter((item) => !coveredNums.has(item.num) && !(given(item.localUuid) && coveredUuids.has(item.localUuid)))
    .map((item) => scheduleHistoryRow(item, scores))
  return [...rows, ...unrecorded].sort((a, b) => b.sortKey.localeCompare(a.sortKey))
}

/** A day of the form YYYY-MM-DD as "Mar 5 2026" (as every screen writes a day), then the time; other texts as they are. */
export function displayDate(date, time) {
  const day = given(date)
  if (!day) return MISSING
  const clock = given(time)
  const shown = /^\d{4}-\d{2}-\d{2}$/.test(day) ? shortDay(day) : day
  return clock ? `${shown} ${clock}` : shown
}

/**
 * The row the history table shows and hands to its dialogs, its weights in the chosen unit. The
 * fields the list filters, sorts and finds rows by are set when the row is made; the texts only
 * read (day, weights, loss, duration) are written the first time they are read, in the page's
 * language of that moment: a history of thousands of roasts shows a page of them at a time, and
 * writing every text of every row up front cost more than the reading of the rows. The row is
 * never made reactive (it changes only by being made again from its history row).
 */
class RoastRowView {
  constructor(row, weightUnit) {
    this.id = String(row.num)
    this.num = row.num
    this.batch = given(row.batchNumber) ?? MISSING
    this.coffee = given(row.green) ?? MISSING
    this.profile = given(row.profile) ?? MISSING
    this.machine = given(row.machine) ?? MISSING
    this.operator = given(row.operator) ?? MISSING
    this.score = isNumber(row.score) ? row.score : 0
    this.localUuid = row.localUuid ?? null
    this.scheduleLocalUuid = row.scheduleLocalUuid ?? null
    this.sortKey = row.sortKey
    this.row = row
    this.weightUnit = weightUnit
    this.textLocale = null
    this.texts = null
  }

  // A text once written, until the page's language changes (reading the language here lets
  // whatever shows the text follow a change of it).
  text(key, write) {
    const locale = currentLocale.value
    if (this.textLocale !== locale) {
      this.textLocale = locale
      this.texts = {}
    }
    if (!(key in this.texts)) this.texts[key] = write()
    return this.texts[key]
  }

  get date() {
    return this.text('date', () => displayDate(this.row.date, this.row.time))
  }

  // What went into the roaster, as it was weighed; the planned weight until the batch was weighed.
  get weightIn() {
    const { row, weightUnit } = this
    return this.text('weightIn', () => weighedShown(row.actualGreenKg, weightUnit) ?? plannedWeightShown(given(row.weight), weightUnit) ?? MISSING)
  }

  get weightOut() {
    return this.text('weightOut', () => weighedShown(this.row.outKg, this.weightUnit) ?? MISSING)
  }

  get weightInKg() {
    const { row } = this
    return isNumber(row.actualGreenKg) ? row.actualGreenKg : parseWeightKg(given(row.weight))
  }

  get loss() {
    return this.text('loss', () => (isNumber(this.row.lossPct) ? percentText(this.row.lossPct, 1) : MISSING))
  }

  get duration() {
    return this.text('duration', () => formatDuration(this.row.durationSeconds))
  }
}

// Every row raw at once, through what they all inherit, rather than by a property set on each of
// thousands of rows.
markRaw(RoastRowView.prototype)

/** The row the history table shows and hands to its dialogs, its weights in the chosen unit. */
export function roastRowView(row, weightUnit) {
  return new RoastRowView(row, weightUnit)
}

/**
 * The distinct values of the columns the list is filtered by ({ coffee, operator, machine,
 * profile }), without dashes, each in the page's collation.
 */
export function filterOptions(rows, locale) {
  const coffee = new Set()
  const operator = new Set()
  const machine = new Set()
  const profile = new Set()
  for (const row of rows) {
    if (given(row.coffee)) coffee.add(row.coffee)
    if (given(row.operator)) operator.add(row.operator)
    if (given(row.machine)) machine.add(row.machine)
    if (given(row.profile)) profile.add(row.profile)
  }
  const sorted = (values) => [...values].sort((a, b) => a.localeCompare(b, locale))
  return { coffee: sorted(coffee), operator: sorted(operator), machine: sorted(machine), profile: sorted(profile) }
}

const CHOSEN_FIELDS = ['coffee', 'operator', 'machine', 'profile']

/**
 * Whether a row passes the filters { search, coffee, operator, machine, profile }: `roastFilter`
 * reads the filters once for a whole list, `roastMatches` for one row.
 */
export function roastFilter(filters) {
  const chosen = CHOSEN_FIELDS.filter((field) => filters[field]).map((field) => [field, filters[field]])
  const needle = (filters.search ?? '').trim().toLowerCase()
  return (row) => {
    for (const [field, value] of chosen) if (row[field] !== value) return false
    return !needle || `${row.batch} ${row.coffee}`.toLowerCase().includes(needle)
  }
}

export function roastMatches(row, filters) {
  return roastFilter(filters)(row)
}
