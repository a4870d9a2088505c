// The inventory module's own rules: pseudo ids, weights, the texts local changes store and send,
// and the plannable lot options, with the wrappers driven through a fake bridge.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { isProxy, ref } from 'vue'
import * as native from '../../src/native/inventory.js'
import { isDesktopShell } from '../../src/native/index.js'
import { createGreenLots } from '../../src/modules/inventory/createGreenLots.js'
import { createInventory } from '../../src/modules/inventory/createInventory.js'
import { localIsoDate } from '../../src/modules/inventory/localDate.js'
import { buildLotOptions } from '../../src/modules/inventory/lotOptions.js'
import { localPseudoId } from '../../src/modules/inventory/pseudoId.js'
import { gramsFromKg } from '../../src/modules/inventory/weights.js'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'

afterEach(() => {
  removeFakeBridge()
  vi.useRealTimers()
})

// An independent reference: the exact sum in BigInt, then the low 32 bits read as signed.
function referenceHash(text) {
  let h = 0n
  for (const unit of Array.from({ length: text.length }, (_, i) => text.charCodeAt(i))) {
    h = BigInt.asIntN(32, h * 31n + BigInt(unit))
  }
  return h === 0n ? -1 : -Math.abs(Number(h))
}

describe('localPseudoId', () => {
  it.each([
    ['', -1],
    ['a', -97],
    ['ab', -(97 * 31 + 98)],
    // 31·h + c overflows 32 bits from the seventh character of a uuid on.
    ['0f8e2c1a-5b7d-4e3f-9a6b-1c2d3e4f5a6b', referenceHash('0f8e2c1a-5b7d-4e3f-9a6b-1c2d3e4f5a6b')],
    ['ffffffff-ffff-4fff-bfff-ffffffffffff', referenceHash('ffffffff-ffff-4fff-bfff-ffffffffffff')],
    ['päck 🫘', referenceHash('päck 🫘')],
  ])('%j → %i', (text, expected) => {
    expect(localPseudoId(text)).toBe(expected)
    expect(Number.isInteger(expected) && expected < 0).toBe(true)
  })
})

describe('weights', () => {
  it.each([
    [12.5, 12500],
    [1.1, 1100],
    [0.07, 70],
    [60, 60000],
    [Number.NaN, null],
    ['12.5', null],
  ])('%j kg → %j g', (kg, grams) => {
    expect(gramsFromKg(kg)).toBe(grams)
  })
})

// The core as the bridge sees it: list answers from a table, every change command recorded.
function bridgeWith(rows = {}, answers = {}) {
  const calls = []
  const lists = {
    inventory_beans_list: rows.beans ?? [],
    inventory_suppliers_list: rows.suppliers ?? [],
    inventory_warehouse_locations_list: rows.locations ?? [],
    inventory_dry_inventory_list: rows.lots ?? [],
    inventory_outbox_pending: rows.outbox ?? [],
  }
  const handlers = Object.fromEntries(Object.entries(lists).map(([cmd, value]) => [cmd, () => value]))
  for (const cmd of [
    'inventory_receive_local',
    'inventory_suppliers_create_local',
    'inventory_beans_create_local',
    'inventory_beans_update_local',
    'inventory_lot_update_local',
    'inventory_lot_writeoff_local',
    'inventory_lot_delete_local',
    'inventory_lot_deplete_local',
    'inventory_lot_set_status_local',
  ]) {
    handlers[cmd] = (args) => {
      calls.push({ cmd, args })
      if (answers[cmd] instanceof Error) throw answers[cmd].message
      return answers[cmd] ?? { local_uuid: 'new-row', didadir_event_uuid: 'ev-1' }
    }
  }
  return { bridge: installFakeBridge(handlers), calls }
}

function inventoryUnderTest(logger = { warn: vi.fn() }) {
  const startDrain = vi.fn()
  return { inventory: createInventory({ native, isShell: isDesktopShell, startDrain, logger }), startDrain, logger }
}

const mirrorRow = (local_uuid, id, data) => ({
  local_uuid,
  id,
  data: typeof data === 'string' ? data : JSON.stringify(data),
  sync_status: id === null ? 'pending_push' : 'synced',
  created_at: 1,
  updated_at: 1,
  deleted_at: null,
})

describe('local changes', () => {
  it('store and send the supplier texts, trimming the name and falling back to the company', async () => {
    const { calls } = bridgeWith()
    const { inventory, startDrain } = inventoryUnderTest()
    expect(await inventory.createSupplier({ name: '   ', company_name: 'Finca Alta' })).toBeNull()
    expect(calls).toEqual([])

    await inventory.createSupplier({ company_name: '  Finca Alta ', office_email: 'a@b.c', country: 'CO' })
    const { supplierData, outboxPayload } = calls[0].args
    expect(JSON.parse(supplierData)).toEqual({
      is_supplier: true,
      name: 'Finca Alta',
      company_name: '  Finca Alta ',
      office_email: 'a@b.c',
      office_phone: null,
      email: 'a@b.c',
      phone: null,
      country: 'CO',
      city: null,
      county: null,
      address: null,
      postcode: null,
      website: null,
      description: null,
      archived_at: null,
    })
    expect(Object.keys(JSON.parse(outboxPayload))).toEqual([
      'name',
      'company_name',
      'office_email',
      'office_phone',
      'country',
      'city',
      'county',
      'address',
      'postcode',
      'website',
      'description',
    ])
    expect(startDrain).toHaveBeenCalledTimes(1)
  })

  it('drops a bean field given as undefined from the data but sends it as null', async () => {
    const { calls } = bridgeWith()
    const { inventory } = inventoryUnderTest()
    await inventory.createBean({ name: 'Gesha', country: 'PA', producer: undefined, batch_prefix: 'EGSH' })
    const data = JSON.parse(calls[0].args.beanData)
    const payload = JSON.parse(calls[0].args.outboxPayload)
    expect('producer' in data).toBe(false)
    expect(data.batch_prefix).toBe('EGSH')
    expect(payload.producer).toBeNull()
    expect('batch_prefix' in payload).toBe(false)

    await inventory.updateBean('bean-1', 41, { name: 'Gesha', country: 'PA', producer: null })
    expect(JSON.parse(calls[1].args.patchJson).producer).toBeNull()
    expect(JSON.parse(calls[1].args.outboxPayload)).toMatchObject({ bean_id: 41, name: 'Gesha', producer: null })
    expect(calls[1].args.beanLocalUuid).toBe('bean-1')
  })

  it('dates a receive on the local calendar day in the data only', async () => {
    // 00:30 on 2 March in UTC+9 is still 1 March in UTC.
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date(2026, 2, 2, 0, 30))
    const { calls } = bridgeWith()
    const { inventory } = inventoryUnderTest()
    await inventory.receive({ didadir_local_bean_uuid: 'bean-1', weight_grams: 12500, lot_number: 'L-7' })
    const data = JSON.parse(calls[0].args.lotData)
    expect(data.received_date).toBe(localIsoDate(new Date(2026, 2, 2, 0, 30)))
    expect(data.received_date).toBe('2026-03-02')
    expect(data).toMatchObject({ total_weight: 12500, weight_balance: 12500, total_cost_price: 0 })
    expect(JSON.parse(calls[0].args.outboxPayload).received_date).toBeNull()
  })

  it('carries a deleted lot’s cloud id, and skips drains for depletion and status', async () => {
    const { calls } = bridgeWith({ lots: [mirrorRow('lot-synced', 88, {}), mirrorRow('lot-local', null, {})] })
    const { inventory, startDrain } = inventoryUnderTest()
    await inventory.refreshLocal()
    await inventory.lotDelete('lot-synced')
    await inventory.lotDelete('lot-local')
    expect(calls.map((c) => c.args.outboxPayload)).toEqual(['{"lot_id":88}', '{}'])
    expect(startDrain).toHaveBeenCalledTimes(2)

    await inventory.depleteLotLocal('lot-synced', 0)
    await inventory.depleteLotLocal('lot-synced', -5)
    await inventory.depleteLotLocal('lot-synced', 250)
    await inventory.setLotStatusLocal('lot-synced', 'roasting')
    expect(calls.slice(2)).toEqual([
      { cmd: 'inventory_lot_deplete_local', args: { lotLocalUuid: 'lot-synced', weightGrams: 250 } },
      { cmd: 'inventory_lot_set_status_local', args: { lotLocalUuid: 'lot-synced', status: 'roasting' } },
    ])
    expect(startDrain).toHaveBeenCalledTimes(2)
    expect(inventory.lotLocalUuidByCloudId(88)).toBe('lot-synced')
    expect(inventory.lotLocalUuidByCloudId(null)).toBeNull()
  })

  it('rejects with the core’s text and neither reloads nor drains', async () => {
    const { bridge } = bridgeWith({}, { inventory_lot_update_local: new Error('Lot not found') })
    const { inventory, startDrain } = inventoryUnderTest()
    await expect(inventory.lotUpdate('nope', { notes: 'x' })).rejects.toBe('Lot not found')
    expect(bridge.log.filter((line) => line.endsWith('_list'))).toEqual([])
    expect(startDrain).not.toHaveBeenCalled()
  })

  it('does nothing outside the application', async () => {
    const { inventory, startDrain } = inventoryUnderTest()
    expect(await inventory.receive({ weight_grams: 1 })).toBeNull()
    expect(await inventory.createBean({ name: 'x' })).toBeNull()
    await inventory.refreshLocal()
    expect(startDrain).not.toHaveBeenCalled()
  })

  it('lists parsed rows and hides archived suppliers and inactive locations; a failed list changes no list and is said', async () => {
    const { bridge } = bridgeWith({
      suppliers: [mirrorRow('s1', 1, { name: 'A' }), mirrorRow('s2', 2, { name: 'B', archived_at: '2026-01-01' })],
      locations: [mirrorRow('w1', 1, { is_active: false }), mirrorRow('w2', 2, { is_active: 0 })],
      beans: [mirrorRow('b1', null, '[not json')],
      lots: [mirrorRow('l1', 5, { weight_balance: 100 })],
    })
    const { inventory, logger } = inventoryUnderTest()
    await inventory.refreshLocal()
    expect(inventory.views.suppliers.value.map((s) => s.local_uuid)).toEqual(['s1'])
    expect(inventory.views.locations.value.map((l) => l.local_uuid)).toEqual(['w2'])
    expect(inventory.views.beans.value[0].data).toEqual({})
    expect(inventory.views.readFailed.value).toBe(false)

    // The core goes away mid-answer: what was read stays, and the failure is known.
    bridge.invoke = ((inner) => (cmd, args) => (cmd === 'inventory_outbox_pending' ? Promise.reject('the connection to the application closed') : inner(cmd, args)))(
      bridge.invoke,
    )
    await inventory.refreshLocal()
    expect(inventory.views.lots.value.map((l) => l.local_uuid)).toEqual(['l1'])
    expect(inventory.views.readFailed.value).toBe(true)
    expect(logger.warn).toHaveBeenCalledWith('[useInventory] outboxPending failed; the lists stay as last read', 'the connection to the application closed')
  })

  it('hands the screens the parsed rows themselves, and no screen can replace a list', async () => {
    bridgeWith({
      beans: [mirrorRow('b1', 1, { name: 'A' })],
      lots: [mirrorRow('l1', 5, { weight_balance: 100 })],
      outbox: [mirrorRow('e1', null, { kind: 'receive' })],
    })
    const { inventory } = inventoryUnderTest()
    await inventory.refreshLocal()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    for (const name of ['beans', 'lots', 'outbox']) {
      const view = inventory.views[name]
      const [row] = inventory.lists[name].value
      expect(view.value[0], name).toBe(row)
      expect(isProxy(view.value) || isProxy(view.value[0]) || isProxy(view.value[0].data), name).toBe(false)
      view.value = []
      expect(inventory.lists[name].value, name).toEqual([row])
    }
    warn.mockRestore()
  })
})

describe('plannable lots', () => {
  const beans = [
    { local_uuid: 'b-cloud', id: 7, data: { name: 'Yirgacheffe', batch_prefix: 'YIR', country: 'ET', process: 'Washed' } },
    { local_uuid: 'b-local', id: null, data: { name: 'Local bean', batch_prefix: 12 } },
  ]
  const locations = [{ local_uuid: 'w', id: 3, data: { name: 'Rack A' } }]

  it('joins beans and locations, reads text balances and leaves empty lots out', () => {
    const lots = [
      { local_uuid: 'l1', id: 100, data: { bean_id: 7, weight_balance: '2500', warehouse_location_id: 3, lot_number: 'A1' } },
      { local_uuid: 'l2', id: null, data: { didadir_local_bean_uuid: 'b-local', weight_balance: 1200 } },
      { local_uuid: 'l3', id: 101, data: { bean_id: 7, weight_balance: 0 } },
      { local_uuid: 'l4', id: 102, data: { bean_id: 7, weight_balance: 'lots' } },
    ]
    const options = buildLotOptions({ beans, locations, lots })
    expect(options).toEqual([
      {
        lot_id: 100,
        local_uuid: null,
        mirror_local_uuid: 'l1',
        bean_id: 7,
        bean_name: 'Yirgacheffe',
        coffee_code: 'YIR',
        country: 'ET',
        process: 'Washed',
        lot_number: 'A1',
        available_kg: 2.5,
        warehouse_location_id: 3,
        warehouse_location_name: 'Rack A',
      },
      {
        lot_id: localPseudoId('l2'),
        local_uuid: 'l2',
        mirror_local_uuid: 'l2',
        bean_id: null,
        bean_name: 'Local bean',
        coffee_code: '',
        country: '',
        process: '',
        lot_number: '',
        available_kg: 1.2,
        warehouse_location_id: null,
        warehouse_location_name: null,
      },
    ])
  })

  it('falls back to the cloud greens only while no local lot is plannable', async () => {
    const inventory = { beans: ref(beans), locations: ref(locations), lots: ref([]) }
    const request = vi.fn(async () => ({ ok: true, data: { data: [{ lot_id: 5, available_kg: 3 }] } }))
    const isConnected = ref(true)
    const greens = createGreenLots({ inventory, request, isConnected })
    await greens.refresh()
    expect(request).toHaveBeenCalledWith('/api/bridge/greens', { method: 'GET' })
    expect(greens.lots.value).toEqual([{ lot_id: 5, available_kg: 3, local_uuid: null, mirror_local_uuid: null }])

    inventory.lots.value = [{ local_uuid: 'l9', id: 9, data: { bean_id: 7, weight_balance: 500 } }]
    expect(greens.lots.value.map((o) => o.lot_id)).toEqual([9])

    request.mockResolvedValueOnce({ ok: false, error: { code: 'network_error', message: 'down' } })
    inventory.lots.value = []
    await greens.refresh()
    expect(greens.error.value).toBe('network_error')
    expect(greens.lots.value.map((o) => o.lot_id)).toEqual([5])

    isConnected.value = false
    await greens.refresh()
    expect(greens.lots.value).toEqual([])
    expect(request).toHaveBeenCalledTimes(2)
  })
})
