// The roast planner record: GET answers it, PUT merges the body's keys into it. store.planner
// starts as the cloud's defaults (tests may replace it).
const unauthorised = { status: 401, body: { message: 'Unauthenticated.' } }

export const CLOUD_PLANNER_DEFAULTS = Object.freeze({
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
  preferred_roast_days: ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'],
  roast_duration_minutes: 20,
  cooldown_minutes: 5,
  breaks: [],
  allow_overlapping_roasts: false,
  number_of_roasters: 1,
})

const plannerOf = (store) => (store.planner ??= structuredClone(CLOUD_PLANNER_DEFAULTS))

export default (store) => [
  {
    method: 'GET',
    path: '/api/bridge/roast-planner-settings',
    handle: (req) => (req.authorised ? { body: { data: plannerOf(store) } } : unauthorised),
  },
  {
    method: 'PUT',
    path: '/api/bridge/roast-planner-settings',
    handle: (req) => {
      if (!req.authorised) return unauthorised
      const planner = plannerOf(store)
      for (const [key, value] of Object.entries(req.json ?? {})) if (key in CLOUD_PLANNER_DEFAULTS) planner[key] = value
      return { body: { data: planner } }
    },
  },
]
