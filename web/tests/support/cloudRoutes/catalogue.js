// The cloud's green-coffee catalogue and the writes the outbox drain sends to it: suppliers, beans,
// warehouse locations and lots, the receive and lot endpoints, and the bulk push of the first
// connect. Records live in store.catalogue; a test seeds them with seedCatalogue or through the
// routes. Every write that carries a didadir_event_uuid is applied once: a repeat gets the first
// answer back, as the real cloud does.

const iso = (ms) => new Date(ms).toISOString()

export function catalogueOf(store) {
  store.catalogue ??= {
    nextId: 1000,
    suppliers: [],
    beans: [],
    locations: [],
    lots: [],
    byEvent: new Map(),
    // Every write applied, in order: { type, event_uuid, lot_id }.
    applied: [],
  }
  return store.catalogue
}

/** Adds records: { suppliers: [{ id?, data }], beans, locations, lots: [{ id?, bean_id, available_kg, ... }] }. */
export function seedCatalogue(store, { suppliers = [], beans = [], locations = [], lots = [] } = {}) {
  const catalogue = catalogueOf(store)
  const now = Date.now()
  const record = (r) => ({ id: r.id ?? catalogue.nextId++, data: r.data ?? {}, created_at: iso(now), updated_at: iso(now), deleted_at: r.deleted_at ?? null })
  catalogue.suppliers.push(...suppliers.map(record))
  catalogue.beans.push(...beans.map(record))
  catalogue.locations.push(...locations.map(record))
  catalogue.lots.push(...lots.map((lot) => ({ ...lot, id: lot.id ?? catalogue.nextId++ })))
  return catalogue
}

const ok = (data) => ({ status: 200, body: { data } })
const notFound = { status: 404, body: { message: 'Not found.' } }
const refused = { status: 401, body: { message: 'Unauthenticated.' } }

function guard(handle) {
  return (req) => (req.authorised ? handle(req) : refused)
}

// The write's answer, applied once per event uuid.
function once(catalogue, eventUuid, apply) {
  if (typeof eventUuid === 'string' && catalogue.byEvent.has(eventUuid)) return catalogue.byEvent.get(eventUuid)
  const answer = apply()
  if (answer.status === 200) {
    catalogue.applied.push({ type: answer.type, event_uuid: eventUuid ?? null, lot_id: answer.lotId ?? null })
    if (typeof eventUuid === 'string') catalogue.byEvent.set(eventUuid, answer)
  }
  return answer
}

function upsertRecord(catalogue, list, id, data) {
  const now = iso(Date.now())
  const existing = id ? list.find((r) => r?.id === id) : null
  if (existing) {
    existing.data = { ...existing.data, ...data }
    existing.updated_at = now
    return existing
  }
  const created = { id: catalogue.nextId++, data, created_at: now, updated_at: now, deleted_at: null }
  list.push(created)
  return created
}

function withoutMeta(payload) {
  const { didadir_event_uuid: _event, ...rest } = payload ?? {}
  return rest
}

// The writes of one event type, shared by the single routes and the bulk push.
function applyWrite(catalogue, type, payload, lotId = null) {
  switch (type) {
    case 'supplier.upsert':
      return ok({ id: upsertRecord(catalogue, catalogue.suppliers, null, withoutMeta(payload)).id })
    case 'bean.upsert': {
      const { bean_id: beanId, ...data } = withoutMeta(payload)
      return ok({ id: upsertRecord(catalogue, catalogue.beans, beanId, data).id })
    }
    case 'receive': {
      const lot = {
        id: catalogue.nextId++,
        bean_id: payload.bean_id ?? null,
        lot_number: payload.lot_number ?? null,
        warehouse_location_id: payload.warehouse_location_id ?? null,
        available_kg: Number(payload.weight_grams ?? 0) / 1000,
        notes: payload.notes ?? null,
      }
      catalogue.lots.push(lot)
      return ok({ lot: { id: lot.id }, transaction: { id: catalogue.nextId++ } })
    }
    case 'lot.update':
    case 'lot.writeoff':
    case 'lot.delete': {
      const lot = catalogue.lots.find((l) => l?.id === lotId)
      if (!lot) return notFound
      if (type === 'lot.update') Object.assign(lot, withoutMeta(payload))
      if (type === 'lot.writeoff') lot.available_kg = Math.max(0, lot.available_kg - Number(payload.weight_grams ?? 0) / 1000)
      if (type === 'lot.delete') catalogue.lots.splice(catalogue.lots.indexOf(lot), 1)
      return ok({ id: lot.id })
    }
    default:
      return ok({})
  }
}

export default (store) => {
  // Looked up per request, so a test may start the records afresh by deleting store.catalogue.
  const list = (name) => guard(() => ok(catalogueOf(store)[name]))
  const write = (type, lotIdOf = () => null) =>
    guard((req) => {
      const catalogue = catalogueOf(store)
      return once(catalogue, req.json?.didadir_event_uuid, () => ({ ...applyWrite(catalogue, type, req.json ?? {}, lotIdOf(req)), type, lotId: lotIdOf(req) }))
    })
  const lotId = (req) => Number(req.params.id)
  return [
    { method: 'GET', path: '/api/bridge/beans', handle: list('beans') },
    { method: 'GET', path: '/api/bridge/suppliers', handle: list('suppliers') },
    { method: 'GET', path: '/api/bridge/warehouse-locations', handle: list('locations') },
    {
      method: 'GET',
      path: '/api/bridge/greens',
      handle: guard(() =>
        ok(
          // A test may seed a lot that is no record (null): it is answered as it is.
          catalogueOf(store).lots.map((lot) => (lot === null || typeof lot !== 'object' ? lot : {
            lot_id: lot.id,
            bean_id: lot.bean_id ?? null,
            lot_number: lot.lot_number ?? null,
            warehouse_location_id: lot.warehouse_location_id ?? null,
            available_kg: lot.available_kg,
          })),
        ),
      ),
    },
    { method: 'POST', path: '/api/bridge/suppliers', handle: write('supplier.upsert') },
    { method: 'POST', path: '/api/bridge/beans', handle: write('bean.upsert') },
    { method: 'POST', path: '/api/bridge/inventory/receive', handle: write('receive') },
    { method: 'PATCH', path: '/api/bridge/inventory/lots/:id', handle: write('lot.update', lotId) },
    { method: 'POST', path: '/api/bridge/inventory/lots/:id/writeoff', handle: write('lot.writeoff', lotId) },
    { method: 'DELETE', path: '/api/bridge/inventory/lots/:id', handle: write('lot.delete', lotId) },
    {
      method: 'POST',
      path: '/api/bridge/sync/push',
      handle: guard((req) => {
        const catalogue = catalogueOf(store)
        const events = Array.isArray(req.json?.events) ? req.json.events : []
        const results = events.map((event) => {
          const answer = once(catalogue, event.event_uuid, () => applyWrite(catalogue, event.type, event.payload ?? {}, event.payload?.lot_id ?? null))
          return answer.status === 200
            ? { event_uuid: event.event_uuid, ok: true, data: answer.body.data }
            : { event_uuid: event.event_uuid, ok: false, error: 'not_found', message: answer.body.message }
        })
        return ok({ results })
      }),
    },
  ]
}
