// What a job card shows for a schedule row.
import { displayStatus } from '../displayStatus.js'
import { parseLocalDay } from '../schedule/calendarDay.js'
import { parseWeightKg } from '../units/weightText.js'
import { weighedShown } from '../units/weightShown.js'
import { roastLossPct } from '../schedule/weighing.js'
import { numberText } from '../../i18n/figureText.js'

export function isRoastedRow(row) {
  const status = displayStatus(row)
  return Number.isFinite(row.actualRoastedKg) || status === 'roasted' || status === 'complete'
}

/** Roasted weight text in the chosen unit and loss text of a roasted row (empty texts when unknown). */
export function roastedFigures(row, weightUnit) {
  if (!isRoastedRow(row)) return { roasted: false, roastedWeight: '', roastLossPct: '' }
  const roastedKg = Number.isFinite(row.actualRoastedKg) ? row.actualRoastedKg : null
  const green = Number.isFinite(row.actualGreenKg) ? row.actualGreenKg : parseWeightKg(row.weight)
  const loss = roastedKg === null ? null : roastLossPct(green, roastedKg)
  return {
    roasted: true,
    roastedWeight: weighedShown(roastedKg, weightUnit) ?? '',
    roastLossPct: loss === null ? '' : numberText(loss, 1),
  }
}

/**
 * The batch label of a row: its batch number, else the batch template filled with the row's day
 * and its number as the counters, else "#" and the number. `generate` renders the batch template
 * (the batch-number module's generate).
 */
export function batchLabelFor(row, generate) {
  if (row.batchNumber) return row.batchNumber
  const day = parseLocalDay(row.date) ?? undefined
  const n = Math.abs(Number(row.num))
  const text = generate({ date: day, dailySeq: n, seq: n })
  return text || `#${row.num}`
}
