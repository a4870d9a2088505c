import { describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import { createPulledRecords } from '../../src/modules/cloud/createPulledRecords.js'
import { announceTableChange, onTableChanged } from '../../src/modules/realtime/tableCallbacks.js'

const quiet = { warn: () => {} }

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
    isDesktop: () => desktop,
    now: () => 42,
    logger: quiet,
  })
  return { records, store, cloud, connection, table }
}

describe('pulled record lists', () => {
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

  it('leaves the store and the last error alone when the cloud answers with an error', async () => {
    const { records, store } = setup({ answer: { ok: false, error: { code: 'server_error', message: 'HTTP 500' } } })
    await records.pull()
    expect(store.upsert).not.toHaveBeenCalled()
    expect(records.syncError.value).toBeNull()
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

  it('once started, pulls when connected, on reconnect and when the cloud announces its table', async () => {
    const { records, cloud, connection, table } = setup({ connected: false })
    records.start()
    records.start()
    await nextTick()
    expect(cloud.request).toHaveBeenCalledTimes(0)
    connection.isConnected.value = true
    await nextTick()
    expect(cloud.request).toHaveBeenCalledTimes(1)
    announceTableChange(table, quiet)
    announceTableChange('another_table', quiet)
    expect(cloud.request).toHaveBeenCalledTimes(2)
  })
})

describe('table-change callbacks', () => {
  it('runs every callback of the table even when one throws, until it is removed', () => {
    const calls = []
    const stopFirst = onTableChanged('ext_test', () => {
      calls.push('first')
      throw new Error('boom')
    })
    onTableChanged('ext_test', (name) => calls.push(`second ${name}`))
    const warn = vi.fn()
    announceTableChange('ext_test', { warn })
    expect(calls).toEqual(['first', 'second ext_test'])
    expect(warn).toHaveBeenCalledWith('[realtime] table handler threw', expect.any(Error))
    stopFirst()
    announceTableChange('ext_test', { warn })
    expect(calls).toEqual(['first', 'second ext_test', 'second ext_test'])
  })
})
