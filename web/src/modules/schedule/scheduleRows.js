// The schedule's display rows (ScheduleItem) from the two sources: local schedules the cloud has
// not accepted yet, and the cloud's own rows. `num` keys a row everywhere: negative for a local
// schedule, the cloud id for a cloud one.
import { FIGURE_RANGES, plausibleFigure } from '../figures.js'
import { MISSING } from '../units/formatters.js'

export const SCHEDULE_STATUSES = Object.freeze(['planned', 'active', 'roasted', 'done', 'cancelled'])

const LOCAL_STATUS = { completed: 'done', roasted: 'roasted', active: 'active', cancelled: 'cancelled' }

function present(value) {
  return value !== null && value !== undefined
}

function copyPresent(target, pairs) {
  for (const [field, value] of pairs) if (present(value)) target[field] = value
  return target
}

export function mapLocalScheduleRow(row) {
  const kg = Number(row.green_weight_kg)
  return copyPresent(
    {
      num: row.local_num,
      // The live roast sends this uuid when it starts the batch, so the cloud can match the
      // schedule before it has an id of its own.
      localUuid: row.local_uuid,
      green: row.bean_name_snapshot ?? MISSING,
      weight: `${Number.isFinite(kg) ? kg.toFixed(1) : MISSING} kg`,
      date: row.scheduled_date ?? '',
      time: row.scheduled_time ?? MISSING,
      status: LOCAL_STATUS[row.roast_status] ?? 'planned',
      weightState: row.weight_state === 'weighed_out' ? 'weighed_out' : 'pending',
      dry_inventory_id: row.dry_inventory_id ?? null,
    },
    [
      ['actualGreenKg', row.actual_green_kg],
      ['actualRoastedKg', row.actual_roasted_kg],
      ['machine', row.roaster_name_snapshot],
      ['operator', row.operator_name_snapshot],
      ['profile', row.roast_profile_name_snapshot],
      ['batchNumber', row.batch_number],
    ],
  )
}

// The cloud sends the planned weight as display text; a bare number is shown in kilograms, and a
// weight no batch can have (1e308, −1e308) as the dash, like an actual weight of that kind.
function cloudWeightText(weight) {
  if (typeof weight !== 'number') return weight
  const kg = plausibleFigure(weight, FIGURE_RANGES.kilograms)
  return kg === null ? MISSING : `${kg.toFixed(1)} kg`
}
const plausibleKg = (value) => (typeof value === 'number' ? plausibleFigure(value, FIGURE_RANGES.kilograms) : value)

export function mapCloudScheduleRow(row) {
  return copyPresent(
    {
      num: row.id,
      green: row.green,
      weight: cloudWeightText(row.weight),
      date: row.date ?? '',
      time: row.time ?? MISSING,
      status: SCHEDULE_STATUSES.includes(row.status) ? row.status : 'planned',
      weightState: row.weight_state ?? 'pending',
    },
    [
      ['actualGreenKg', plausibleKg(row.actual_green_kg)],
      ['actualRoastedKg', plausibleKg(row.actual_roasted_kg)],
      ['actualTime', row.actual_time],
      ['dry_inventory_id', row.dry_inventory_id],
      ['profile', row.profile],
      ['machine', row.machine],
      ['operator', row.operator],
      ['batchNumber', row.batch_number],
    ],
  )
}

export const isLocalSchedule = (row) => Number(row?.num) < 0
