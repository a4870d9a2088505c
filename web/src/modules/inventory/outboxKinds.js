// What the drain does with each kind of outbox event: which local references it resolves into cloud
// ids before sending, and the request it sends. The drain itself knows no kind.
//
// Adding a kind: put one entry under its event type in OUTBOX_KINDS (or pass a table with it to
// createSyncEngine):
//   'thing.upsert': {
//     resolve: [resolveReference({ localKey, idKey, table, deferText })],  // optional
//     request: (payload, ctx) => ({ method: 'POST', path: cloudPath('things'), body: payload }),
//     settleOnError: (error, ctx) => false,  // optional: true settles a refusal instead of retrying
//     actsOnSchedule: true,   // optional: ordered with the other events of the schedule it names
//     capStopsHolding: true,  // optional: once capped it no longer holds back the events after it
//   }
// `resolve` steps run in order on the parsed payload (didadir_event_uuid already set) and may
// change it; a step answers nothing when it is done, { defer: parentLocalUuid, text } when a parent
// has no cloud id yet (the event waits for a later pass), or { fail: text } to record a failure.
// `ctx` gives `event` (the outbox row), `cloudIdOf(table, localUuid)` for tables 'beans',
// 'suppliers', 'lots' and 'schedules', and `lotByPseudoId(id)` (the listed lot a negative stand-in
// id names, or null). A body that is a string is sent as it stands. Every body carries the event's
// didadir_event_uuid, by which the cloud recognises a delivery it has applied already.
import { cloudPath } from '../cloud/cloudUrl.js'
import { isCloudId, requireCloudId } from './cloudIds.js'

const isText = (value) => typeof value === 'string' && value !== ''
const absent = (value) => value === undefined || value === null

/** Swaps a local reference for its parent's cloud id, deferring while the parent has none. */
export function resolveReference({ localKey, idKey, table, deferText }) {
  return async (payload, ctx) => resolveIn(payload, { localKey, idKey, table, deferText }, ctx)
}

async function resolveIn(target, { localKey, idKey, table, deferText }, ctx) {
  if (!isText(target[localKey]) || !absent(target[idKey])) return undefined
  const cloudId = await ctx.cloudIdOf(table, target[localKey])
  if (cloudId === null) return { defer: target[localKey], text: deferText }
  target[idKey] = cloudId
  delete target[localKey]
  return undefined
}

// Lot events name their lot by the payload's lot_id, else by the event's own row, whose cloud id
// is then written into the payload. A deleted lot is looked up too (ctx.cloudIdOf includes it).
function resolveLot(type) {
  return async (payload, ctx) => {
    if (!absent(payload.lot_id)) return undefined
    if (!isText(ctx.event.local_uuid)) return { fail: `Cannot resolve lot_id for ${type}` }
    const cloudId = await ctx.cloudIdOf('lots', ctx.event.local_uuid)
    if (cloudId === null) return { defer: ctx.event.local_uuid, text: `[outbox] ${type} deferred — lot not synced yet` }
    payload.lot_id = cloudId
    return undefined
  }
}

// Schedule events name their schedule by the payload's schedule_id, else by its local uuid.
function resolveSchedule(type) {
  return async (payload, ctx) => {
    if (!absent(payload.schedule_id)) return undefined
    const localUuid = payload.didadir_local_schedule_uuid
    if (!isText(localUuid)) return { fail: `Cannot resolve schedule_id for ${type}` }
    const cloudId = await ctx.cloudIdOf('schedules', localUuid)
    if (cloudId === null) return { defer: localUuid, text: `[outbox] ${type} deferred — schedule not synced yet` }
    payload.schedule_id = cloudId
    return undefined
  }
}

const LOT_OF_SCHEDULE = {
  localKey: 'didadir_local_dry_inventory_uuid',
  idKey: 'dry_inventory_id',
  table: 'lots',
  deferText: '[outbox] schedule.create deferred — lot not synced yet',
}

// A schedule names its primary lot at the top and every lot it draws from in its allocations;
// each local lot reference becomes that lot's cloud id.
async function resolveScheduleLots(payload, ctx) {
  const top = await resolveIn(payload, LOT_OF_SCHEDULE, ctx)
  if (top) return top
  if (!Array.isArray(payload.allocations)) return undefined
  for (const allocation of payload.allocations) {
    if (allocation === null || typeof allocation !== 'object') continue
    const outcome = await resolveIn(allocation, LOT_OF_SCHEDULE, ctx)
    if (outcome) return outcome
  }
  return undefined
}

const lotPath = (payload, ...rest) => cloudPath('inventory', 'lots', requireCloudId(payload.lot_id, 'lot id'), ...rest)
const schedulePath = (payload, action) =>
  cloudPath('schedules', requireCloudId(payload.schedule_id, 'schedule id'), action)

function lotKind(type, method, pathFor) {
  return { resolve: [resolveLot(type)], request: (payload) => ({ method, path: pathFor(payload), body: payload }) }
}

function scheduleActionKind(type, action, bodyFor) {
  return {
    resolve: [resolveSchedule(type)],
    request: (payload) => ({
      method: 'POST',
      path: schedulePath(payload, action),
      body: { ...bodyFor(payload), didadir_event_uuid: payload.didadir_event_uuid },
    }),
    actsOnSchedule: true,
  }
}

// A roast planned on a lot that had no cloud id yet names it by the lot's negative stand-in id;
// the lot's cloud id takes its place once the lot has one (until then the roast waits).
async function resolveRoastLot(payload, ctx) {
  const id = payload.dry_inventory_id
  if (!Number.isSafeInteger(id) || id >= 0) return undefined
  const lot = await ctx.lotByPseudoId(id)
  if (!lot) {
    // No lot here answers to it (discarded, or planned on another machine): the roast goes without it.
    payload.dry_inventory_id = null
    return undefined
  }
  const cloudId = isCloudId(lot.id) ? lot.id : await ctx.cloudIdOf('lots', lot.local_uuid)
  if (cloudId === null) return { defer: lot.local_uuid, text: '[outbox] roast.complete deferred — lot not synced yet' }
  payload.dry_inventory_id = cloudId
  return undefined
}

const postTo = (...segments) => ({ request: (payload) => ({ method: 'POST', path: cloudPath(...segments), body: payload }) })

export const OUTBOX_KINDS = Object.freeze({
  receive: {
    resolve: [
      resolveReference({
        localKey: 'didadir_local_bean_uuid',
        idKey: 'bean_id',
        table: 'beans',
        deferText: '[outbox] receive deferred — bean not synced yet',
      }),
    ],
    request: (payload) => ({ method: 'POST', path: cloudPath('inventory', 'receive'), body: payload }),
  },
  'lot.update': lotKind('lot.update', 'PATCH', (payload) => lotPath(payload)),
  'lot.writeoff': lotKind('lot.writeoff', 'POST', (payload) => lotPath(payload, 'writeoff')),
  'lot.delete': lotKind('lot.delete', 'DELETE', (payload) => lotPath(payload)),
  'supplier.upsert': postTo('suppliers'),
  'bean.upsert': {
    resolve: [
      resolveReference({
        localKey: 'didadir_local_supplier_uuid',
        idKey: 'supplier_contact_id',
        table: 'suppliers',
        deferText: '[outbox] bean.upsert deferred — supplier not synced yet',
      }),
      // An edit of a bean that reached the cloud updates that bean rather than adding one.
      async (payload, ctx) => {
        if (!absent(payload.bean_id) || !isText(ctx.event.local_uuid)) return undefined
        const cloudId = await ctx.cloudIdOf('beans', ctx.event.local_uuid)
        if (cloudId !== null) payload.bean_id = cloudId
        return undefined
      },
    ],
    ...postTo('beans'),
  },
  'coffee_profile.upsert': postTo('coffee-profiles'),
  // A cupping of a roast from a schedule planned here names that schedule by its local uuid until
  // the schedule has a cloud id; the cloud links the cupping to the schedule only by that id.
  'cupping.upsert': {
    resolve: [
      resolveReference({
        localKey: 'didadir_local_schedule_uuid',
        idKey: 'roast_schedule_id',
        table: 'schedules',
        deferText: '[outbox] cupping.upsert deferred — schedule not synced yet',
      }),
    ],
    ...postTo('cuppings'),
  },
  'schedule.create': { resolve: [resolveScheduleLots], ...postTo('schedules') },
  'schedule.weighed_out': scheduleActionKind('schedule.weighed_out', 'mark-weighed', (p) => ({
    actual_green_kg: p.actual_green_kg,
  })),
  'schedule.weigh_in_roasted': scheduleActionKind('schedule.weigh_in_roasted', 'weigh-in-roasted', (p) => ({
    roasted_weight_kg: p.roasted_weight_kg,
  })),
  'schedule.cancel': scheduleActionKind('schedule.cancel', 'cancel', () => ({})),
  'schedule.start': {
    ...scheduleActionKind('schedule.start', 'start', (p) => ({
      instance_uuid: p.instance_uuid,
      live_session_uuid: p.live_session_uuid,
      actual_charge_temperature: p.actual_charge_temperature ?? null,
    })),
    // Another station has claimed the schedule: retrying cannot succeed, the user is told instead.
    settleOnError: (error) => error.code === 'server_error' && error.status === 409,
    // A start the cloud keeps refusing only marks the batch as started; the roast record and the
    // schedule's later steps must still go out.
    capStopsHolding: true,
  },
  // A roast of a schedule planned here waits, like a cupping, until that schedule has its cloud id.
  'roast.complete': {
    resolve: [
      resolveReference({
        localKey: 'didadir_local_schedule_uuid',
        idKey: 'roast_schedule_id',
        table: 'schedules',
        deferText: '[outbox] roast.complete deferred — schedule not synced yet',
      }),
      resolveRoastLot,
    ],
    ...postTo('roasts'),
    // The finished roast moves its batch on in the cloud: it goes after the batch's earlier steps.
    actsOnSchedule: true,
  },
})
