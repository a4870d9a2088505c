import { describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import { createPulledRecords } from '../../src/modules/cloud/createPulledRecords.js'

const quiet = { warn: () => {} }

// The realtime client's table routing, reduced to what a module registers with.
const tableCallbacks = new Map()
const onTableChanged = (table, callback) => tableCallbacks.set(table, [...(tableCallbacks.get(table) ?? []), callback])
const reconnectCallbacks = []
const announceTableChange = (table) => (tableCallbacks.get(table) ?? []).forEach((callback) => callback(table))

function setup({ answer = { ok: true, data: { data: [{ id: 1 }] } }, connected = true, desktop = true, upsert } = {}) {
  const stored = []
  const store = {
    list: vi.fn(async () => [...stored]),
    upsert: upsert ?? vi.fn(async (rows) => stored.push(...rows)),
  }
  const cloud = { request: vi.fn(async () => answer) }
  const connection = { isConnected: ref(connected) }
  const table = `table_${Math.random()}`
  const records = createPulledRecords({
    tag: 'test',
    table,
    path: '/api/bridge/things',
    mapCloudRow: (row, pulledAt) => ({ ...row, pulledAt }),
    store,
    connection,
    cloud,
    onTableChanged,
    onReconnect: (callback) => reconnectCallbacks.push(callback),
    isDesktop: () => desktop,
    now: () => 42,
    logger: quiet,
  })
  return { records, store, cloud, connection, table }
}

describe('pulled record lists', () => {
  it('catches up with one pull when the realtime channel comes back', async () => {
    const { records, cloud } = setup()
    records.start()
    await vi.waitFor(() => expect(cloud.request).toHaveBeenCalledTimes(1))
    reconnectCallbacks.at(-1)()
    await vi.waitFor(() => expect(cloud.request).toHaveBeenCalledTimes(2))
  })

  it('pulls, writes the mapped rows, reloads the list and notes the time', async () => {
    const { records, store, cloud } = setup()
    await records.pull()
    expect(cloud.request).toHaveBeenCalledWith('/api/bridge/things', { method: 'GET' })
    expect(store.upsert).toHaveBeenCalledWith([{ id: 1, pulledAt: 42 }])
    expect(records.items.value).toEqual([{ id: 1, pulledAt: 42 }])
    expect(records.lastSyncAt.value).toBe(42)
    expect(records.isLoading.value).toBe(false)
  })

  it.each([
    ['outside the application window', { desktop: false }],
    ['while not connected', { connected: false }],
  ])('does nothing %s', async (_, options) => {
    const { records, store, cloud } = setup(options)
    await records.pull()
    expect(cloud.request).not.toHaveBeenCalled()
    expect(store.upsert).not.toHaveBeenCalled()
  })

  it('leaves the store alone and keeps the failure when the cloud answers with an error', async () => {
    const { records, store } = setup({ answer: { ok: false, error: { code: 'server_error', message: 'HTTP 500' } } })
    await records.pull()
    expect(store.upsert).not.toHaveBeenCalled()
    expect(records.syncError.value).toBe('server_error: HTTP 500')
    expect(records.lastSyncAt.value).toBeNull()
  })

  it.each([
    ['an answer without a data list', { answer: { ok: true, data: { rows: [] } } }, /without a data list/],
    ['a refused upsert', { upsert: vi.fn(async () => Promise.reject('invalid args `rows` for command things_upsert')) }, /invalid args/],
  ])('keeps the message of %s and the list as it was', async (_, options, message) => {
    const { records } = setup(options)
    await records.pull()
    expect(records.syncError.value).toMatch(message)
    expect(records.items.value).toEqual([])
    expect(records.isLoading.value).toBe(false)
  })

  it('leaves out rows that are no records, and a row the store refuses, with a warning; every other row lands', async () => {
    const stored = []
    // Like the core: a batch holding one row it cannot read is refused whole.
    const upsert = vi.fn(async (rows) => {
      if (rows.some((row) => typeof row.id !== 'number')) throw new Error('invalid type: string "x", expected i64')
      stored.push(...rows)
    })
    const answer = { ok: true, data: { data: [{ id: 1 }, null, 7, [], { id: 'x' }, { id: 2 }] } }
    const { records, store } = setup({ answer, upsert })
    store.list = vi.fn(async () => [...stored])
    const warn = vi.spyOn(quiet, 'warn')
    await records.pull()
    expect(stored.map((row) => row.id)).toEqual([1, 2])
    expect(records.items.value.map((row) => row.id)).toEqual([1, 2])
    expect(records.syncError.value).toBeNull()
    expect(warn).toHaveBeenCalledWith('[test] left out cloud row "x": invalid type: string "x", expected i64')
    warn.mockRestore()
  })

  it('once started, pulls when connected, on reconnect and when the cloud announces its table', async () => {
    const { records, cloud, connection, table } = setup({ connected: false })
    records.start()
    records.start()
    await nextTick()
    expect(cloud.request).toHaveBeenCalledTimes(0)
    connection.isConnected.value = true
    await nextTick()
    expect(cloud.request).toHaveBeenCalledTimes(1)
    // Announced while that pull runs: one more pull follows it, never a second one beside it.
    announceTableChange(table)
    announceTableChange(table)
    announceTableChange('another_table')
    expect(cloud.request).toHaveBeenCalledTimes(1)
    await vi.waitFor(() => expect(cloud.request).toHaveBeenCalledTimes(2), { timeout: 10000 })
  })
})
