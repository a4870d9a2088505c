// The cloud's roast schedule: today's list, creating schedules and the four row actions. Rows are
// kept in the display shape the cloud answers (`store.schedule.rows`); every created body is kept
// as it arrived (`store.schedule.created`) so tests can check what the page sent. A write that
// carries a didadir_event_uuid is applied once: a repeat gets the first answer back, as the cloud
// does; `store.schedule.applied` lists every write applied, in order, with its event uuid.
export function scheduleStore(store) {
  store.schedule ??= { rows: [], created: [], nextId: 801, applied: [], byEvent: new Map() }
  return store.schedule
}

/** Applies a schedule write once per event uuid; `apply` answers the cloud's answer. */
export function applyScheduleWriteOnce(store, req, action, apply) {
  const schedule = scheduleStore(store)
  const eventUuid = req.json?.didadir_event_uuid
  if (typeof eventUuid === 'string' && schedule.byEvent.has(eventUuid)) return schedule.byEvent.get(eventUuid)
  const answer = apply()
  if ((answer.status ?? 200) < 300) {
    schedule.applied.push({ action, id: String(req.params?.id ?? answer.body?.data?.id), event_uuid: eventUuid ?? null })
    if (typeof eventUuid === 'string') schedule.byEvent.set(eventUuid, answer)
  }
  return answer
}

const notFound = { status: 404, body: { message: 'Schedule not found.' } }
const unauthorised = { status: 401, body: { message: 'Unauthenticated.' } }

export default (store) => {
  const schedule = scheduleStore(store)
  const find = (id) => schedule.rows.find((row) => String(row.id) === String(id))

  // A row action: authorised, known row, then the change (once per event uuid).
  const action = (change, name) => (req) => {
    if (!req.authorised) return unauthorised
    return applyScheduleWriteOnce(store, req, name, () => {
      const row = find(req.params.id)
      if (!row) return notFound
      change(row, req.json ?? {})
      return { status: 200, body: { data: { ...row } } }
    })
  }

  function createRow(req) {
    const body = req.json ?? {}
    schedule.created.push(body)
    const row = {
      id: schedule.nextId++,
      green: body.bean_name_snapshot ?? 'Coffee',
      weight: `${Number(body.green_weight_kg ?? 0).toFixed(1)} kg`,
      date: body.scheduled_date ?? null,
      time: body.scheduled_time ?? null,
      status: 'planned',
      weight_state: 'pending',
      batch_number: body.batch_number ?? null,
      machine: body.roaster_name_snapshot ?? null,
      operator: body.operator_name_snapshot ?? null,
      profile: body.roast_profile_name_snapshot ?? null,
    }
    schedule.rows.push(row)
    return { status: 201, body: { data: row } }
  }

  return [
    {
      method: 'GET',
      path: '/api/bridge/schedule/today',
      handle: (req) => (req.authorised ? { status: 200, body: { data: schedule.rows } } : unauthorised),
    },
    {
      method: 'POST',
      path: '/api/bridge/schedules',
      handle: (req) => {
        if (!req.authorised) return unauthorised
        return applyScheduleWriteOnce(store, req, 'create', () => createRow(req))
      },
    },
    {
      method: 'POST',
      path: '/api/bridge/schedules/:id/mark-weighed',
      handle: action((row, body) => {
        row.weight_state = 'weighed_out'
        row.actual_green_kg = body.actual_green_kg
      }, 'mark-weighed'),
    },
    {
      method: 'POST',
      path: '/api/bridge/schedules/:id/weigh-in-roasted',
      handle: action((row, body) => {
        row.status = 'done'
        row.actual_roasted_kg = body.roasted_weight_kg
      }, 'weigh-in-roasted'),
    },
    {
      method: 'POST',
      path: '/api/bridge/schedules/:id/cancel',
      handle: action((row) => {
        row.status = 'cancelled'
      }, 'cancel'),
    },
    {
      method: 'POST',
      path: '/api/bridge/schedules/:id/adjust',
      handle: action((row, body) => {
        if (body.scheduled_date) row.date = body.scheduled_date
        if (body.scheduled_time) row.time = body.scheduled_time
        if (typeof body.roast_notes === 'string') row.roast_notes = body.roast_notes
      }, 'adjust'),
    },
  ]
}
