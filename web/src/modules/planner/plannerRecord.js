// The roast planner's record: exactly these keys, with these defaults.

export const PLANNER_DEFAULTS = Object.freeze({
  default_rest_days: 2,
  default_best_before_days: 365,
  include_transit_in_rest: true,
  batch_number_format: '{date:YYMMDD}-{dailySeq}',
  rest_days_by_type: null,
  planning_horizon_days: 30,
  auto_plan_threshold_days: 7,
  safety_stock_percentage: 20,
  daily_roast_capacity_kg: 50,
  min_batch_size_kg: 1,
  max_batch_size_kg: 12,
  roast_start_time: '08:00',
  roast_end_time: '17:00',
  machine_warmup_complete_time: '09:00',
  preferred_roast_days: Object.freeze(['monday', 'tuesday', 'wednesday', 'thursday', 'friday']),
  roast_duration_minutes: 20,
  cooldown_minutes: 5,
  breaks: Object.freeze([]),
  allow_overlapping_roasts: false,
  number_of_roasters: 1,
})

export const PLANNER_KEYS = Object.freeze(Object.keys(PLANNER_DEFAULTS))

/** A fresh record holding the defaults (lists copied, so callers may keep it). */
export function defaultPlannerRecord() {
  return mergePlannerRecord({}, PLANNER_DEFAULTS)
}

/**
 * The current record with every known key that `incoming` holds and that is not null replaced;
 * unknown keys are ignored. Returns a new record; neither argument changes.
 */
export function mergePlannerRecord(current, incoming) {
  const next = {}
  for (const key of PLANNER_KEYS) {
    const has = incoming !== null && typeof incoming === 'object' && Object.prototype.hasOwnProperty.call(incoming, key)
    const value = has && incoming[key] !== null && incoming[key] !== undefined ? incoming[key] : current?.[key]
    next[key] = value === undefined ? PLANNER_DEFAULTS[key] : structuredClone(value)
  }
  return next
}

/** The known keys of a patch (anything else is not the planner's to send). */
export function plannerPatch(fields) {
  const patch = {}
  for (const key of PLANNER_KEYS) {
    if (fields && Object.prototype.hasOwnProperty.call(fields, key)) patch[key] = structuredClone(fields[key])
  }
  return patch
}
