// The sync engine against the real core (loopback host) and the fake cloud on loopback:
//   - a catalogue pull of 10,000 green lots (four reads, the stored-lot merge and the upserts)
//     against the core's upsert of the same 10,000 rows alone;
//   - a drain pass of 100 and of 1,000 queued events: the cost per event must not grow with the
//     queue, so the figure is the per-event time at 1,000 against the per-event time at 100.
// Usage: node sync_engine_bench.mjs <loopback page address> (run from web/ so modules resolve).
import { createRequire } from 'node:module'
import { createCloudApi } from '../../web/src/modules/cloud/createCloudApi.js'
import { greenLotCloudRow } from '../../web/src/modules/inventory/catalogueRows.js'
import { createInventory } from '../../web/src/modules/inventory/createInventory.js'
import { createSyncEngine } from '../../web/src/modules/inventory/createSyncEngine.js'
import { seedCatalogue } from '../../web/tests/support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../../web/tests/support/fakeCloud.js'

const LOTS = 10_000
const ROUNDS = 5
const TOKEN = 'qmr_live_bench'

// Bare names resolve from web/, where the packages are installed.
const WebSocket = createRequire(new URL('../../web/package.json', import.meta.url))('ws')

const page = new URL(process.argv[2])
const socket = new WebSocket(`ws://${page.host}/ipc?token=${page.searchParams.get('token')}`)
await new Promise((resolve, reject) => {
  socket.once('open', resolve)
  socket.once('error', reject)
})
let nextId = 1
const waiting = new Map()
socket.on('message', (raw) => {
  const message = JSON.parse(raw)
  const call = waiting.get(message.id)
  if (!call) return
  waiting.delete(message.id)
  if ('err' in message) call.reject(message.err)
  else call.resolve(message.ok)
})
const invoke = (cmd, args = {}) =>
  new Promise((resolve, reject) => {
    const id = nextId++
    waiting.set(id, { resolve, reject })
    socket.send(JSON.stringify({ id, cmd, args }))
  })

// The functions of native/inventory.js, over the socket instead of the page's bridge object.
const native = {
  listBeans: () => invoke('inventory_beans_list'),
  listSuppliers: () => invoke('inventory_suppliers_list'),
  listWarehouseLocations: () => invoke('inventory_warehouse_locations_list'),
  listLots: () => invoke('inventory_dry_inventory_list'),
  upsertBeans: (rows) => invoke('inventory_upsert_beans', { rows }),
  upsertSuppliers: (rows) => invoke('inventory_upsert_suppliers', { rows }),
  upsertWarehouseLocations: (rows) => invoke('inventory_upsert_warehouse_locations', { rows }),
  upsertLots: (rows) => invoke('inventory_upsert_dry_inventory', { rows }),
  outboxPending: () => invoke('inventory_outbox_pending'),
  outboxComplete: (eventUuid, cloudId, resultJson) => invoke('inventory_outbox_complete', { eventUuid, cloudId, resultJson }),
  outboxFail: (eventUuid, error) => invoke('inventory_outbox_fail', { eventUuid, error }),
  outboxResetAttempts: () => invoke('inventory_outbox_reset_attempts'),
  lotCloudIdByLocalUuid: (lotLocalUuid) => invoke('inventory_lot_find_cloud_id_by_local_uuid', { lotLocalUuid }),
  scheduleCloudIdByLocalUuid: (localUuid) => invoke('schedules_find_cloud_id_by_local_uuid', { localUuid }),
}

const cloud = await startFakeCloud({ tokens: [TOKEN] })
const api = createCloudApi({ connection: { host: cloud.host, token: TOKEN } })
const inventory = createInventory({ native, isShell: () => true, logger: { warn() {} } })
const engine = createSyncEngine({
  native,
  request: api.request,
  isShell: () => true,
  isConnected: { value: true },
  refreshLocal: inventory.refreshLocal,
  logger: { info() {}, warn() {} },
})

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
async function timeMs(work) {
  const start = performance.now()
  await work()
  return performance.now() - start
}

// Pull: every round updates the same 10,000 lots in place, as a routine pull does.
seedCatalogue(cloud.store, {
  lots: Array.from({ length: LOTS }, (_, i) => ({ bean_id: 1 + (i % 40), lot_number: `L-${i}`, warehouse_location_id: 3, available_kg: 60 + (i % 7) / 4 })),
})
const greens = (await api.request('/api/bridge/greens')).data.data
const sameRows = () => greens.map((green) => greenLotCloudRow(green, {}, Date.now()))
await engine.pullCatalogue()
if (engine.syncError.value) throw new Error(engine.syncError.value)
const pulls = []
const upserts = []
for (let round = 0; round < ROUNDS; round++) {
  upserts.push(await timeMs(() => native.upsertLots(sameRows())))
  pulls.push(await timeMs(() => engine.pullCatalogue()))
}
const pull = median(pulls)
const upsert = median(upserts)
console.log(`pull of ${LOTS} lots: ${pull.toFixed(0)} ms, native upsert alone ${upsert.toFixed(0)} ms, ratio ${(pull / upsert).toFixed(2)}x`)

// Drain: suppliers created offline, each one event; the pass sends, completes and reloads once.
async function drainPerEventMs(count) {
  const samples = []
  for (let round = 0; round < 3; round++) {
    for (let i = 0; i < count; i++) {
      await invoke('inventory_suppliers_create_local', {
        supplierData: JSON.stringify({ name: `Supplier ${i}` }),
        outboxPayload: JSON.stringify({ name: `Supplier ${i}` }),
      })
    }
    samples.push((await timeMs(() => engine.drainOutbox())) / count)
    if ((await native.outboxPending()).length !== 0) throw new Error('the drain left events behind')
  }
  return median(samples)
}
const small = await drainPerEventMs(100)
const large = await drainPerEventMs(1000)
console.log(`drain per event: ${(small * 1000).toFixed(0)} µs at 100 queued, ${(large * 1000).toFixed(0)} µs at 1000 queued, ratio ${(large / small).toFixed(2)}x`)

socket.close()
await cloud.close()
