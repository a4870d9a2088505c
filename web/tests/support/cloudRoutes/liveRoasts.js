// What the live roast sends the cloud: the start of a scheduled batch ("schedule.start", which
// marks the cloud's row active and is kept in store.scheduleStarts) and finished roasts
// ("roast.complete": store.postedRoasts lists what the bridge posted, store.cloudRoasts what the
// cloud lists). A finished roast takes its green weight from its lot, as the cloud does, so a pull
// after the roast is sent shows the lot as the roast left it.
import { recordListRoutes } from '../cloudRecordRoutes.js'
import { catalogueOf } from './catalogue.js'
import { applyScheduleWriteOnce } from './schedule.js'

export default (store) => {
  store.scheduleStarts ??= []
  return [
    ...recordListRoutes(store, {
      path: '/api/bridge/roasts',
      listKey: 'cloudRoasts',
      postedKey: 'postedRoasts',
      firstId: 9001,
      onCreate: (roast) => {
        const lot = catalogueOf(store).lots.find((l) => l?.id === roast.dry_inventory_id)
        const greenKg = Number(roast.green_weight_kg)
        if (lot && Number.isFinite(greenKg) && greenKg > 0) lot.available_kg = Math.max(0, lot.available_kg - greenKg)
      },
    }),
    {
      method: 'POST',
      path: '/api/bridge/schedules/:id/start',
      handle: (req) => {
        if (!req.authorised) return { status: 401, body: { message: 'Unauthenticated.' } }
        return applyScheduleWriteOnce(store, req, 'start', () => {
          const row = (store.schedule?.rows ?? []).find((r) => String(r.id) === String(req.params.id))
          if (!row) return { status: 404, body: { message: 'Schedule not found.' } }
          row.status = 'active'
          store.scheduleStarts.push({ id: row.id, ...(req.json ?? {}) })
          return { status: 200, body: { data: { ...row } } }
        })
      },
    },
  ]
}
