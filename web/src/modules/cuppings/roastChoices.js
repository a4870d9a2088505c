// The roasts a cupping can be entered for, as the cupping form's picker offers them.
import { localDateText } from './cuppingRows.js'

export const ROAST_PICKER_LIMIT = 100

const given = (value) => (typeof value === 'string' && value !== '' && value !== '—' ? value : null)

/** A roast's number: its schedule's, else one made from when it was stored (never above 0). */
export function roastNumber(summary) {
  if (Number.isInteger(summary.roastScheduleId)) return summary.roastScheduleId
  return -(Number(summary.createdAt ?? 0) % 1_000_000_000)
}

function roastDate(startedAt) {
  if (typeof startedAt !== 'string' || startedAt === '') return null
  const ms = Date.parse(startedAt)
  return Number.isFinite(ms) ? localDateText(new Date(ms)) : given(startedAt.slice(0, 10))
}

/**
 * summaries: stored roasts, newest first. roastWord: the text for a roast without a coffee name.
 * Each choice: { value (the roast's number), title, roastScheduleId, coffeeName, batch }.
 */
export function roastChoices(summaries, roastWord) {
  return summaries.slice(0, ROAST_PICKER_LIMIT).map((summary) => {
    const num = roastNumber(summary)
    const coffeeName = given(summary.beanName)
    const batch = given(summary.batchNumber)
    const date = roastDate(summary.startedAt)
    const operator = given(summary.operatorName)
    const parts = [coffeeName ?? roastWord, batch ? `· ${batch}` : `· #${num}`]
    if (date) parts.push(`· ${date}`)
    if (operator) parts.push(`· ${operator}`)
    return {
      value: num,
      title: parts.join(' '),
      roastScheduleId: Number.isInteger(summary.roastScheduleId) ? summary.roastScheduleId : null,
      coffeeName,
      batch,
    }
  })
}

/** What a picked roast sets on the cupping: the cloud schedule id (a local roast has none) and the names. */
export function cuppingFieldsForRoast(choice) {
  return {
    roast_schedule_id: choice.value > 0 ? choice.value : null,
    coffee_name_snapshot: choice.coffeeName,
    roast_label_snapshot: choice.batch ?? choice.coffeeName,
  }
}

/**
 * The local uuid of the schedule a local roast belongs to: local schedules carry negative numbers,
 * and while the cloud has not accepted one, the cupping can only name it by its uuid.
 * schedules: the schedules made here that the cloud does not know yet.
 */
export function localScheduleUuidOf(roastScheduleId, schedules) {
  if (!Number.isInteger(roastScheduleId) || roastScheduleId >= 0) return null
  return schedules.find((schedule) => schedule.local_num === roastScheduleId)?.local_uuid ?? null
}
