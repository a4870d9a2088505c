// The roasts a cupping can be entered for, as the cupping form's picker offers them.
export const ROAST_PICKER_LIMIT = 100

const given = (value) => (typeof value === 'string' && value !== '' && value !== '—' ? value : null)

/** A roast's number: its schedule's, else one made from when it was stored (never above 0). */
export function roastNumber(summary) {
  if (Number.isInteger(summary.roastScheduleId)) return summary.roastScheduleId
  return -(Number(summary.createdAt ?? 0) % 1_000_000_000)
}

/**
 * rows: the roast history (stored roasts and the cloud's finished batches), newest first.
 * roastWord: the text for a roast without a coffee name.
 * Each choice: { value (the roast's number), title, roastScheduleId, scheduleLocalUuid, coffeeName, batch }.
 */
export function roastChoices(rows, roastWord) {
  return rows.slice(0, ROAST_PICKER_LIMIT).map((row) => {
    const num = row.num
    const coffeeName = given(row.green)
    const batch = given(row.batchNumber)
    const date = given(row.date)
    const operator = given(row.operator)
    const parts = [coffeeName ?? roastWord, batch ? `· ${batch}` : `· #${num}`]
    if (date) parts.push(`· ${date}`)
    if (operator) parts.push(`· ${operator}`)
    return {
      value: num,
      title: parts.join(' '),
      roastScheduleId: num > 0 ? num : null,
      // A schedule the cloud has not accepted yet is named by its local uuid.
      scheduleLocalUuid: num > 0 ? null : (given(row.scheduleLocalUuid) ?? null),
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
