// The backups module over a real settings store and recorded native commands, and the section's
// formats and reset rule.
import { describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { formatBackupSize, formatBackupTime, resetAllowed } from '../../src/modules/backups/backupFormat.js'
import { DAY_MS, autoBackupDue, createBackups } from '../../src/modules/backups/createBackups.js'
import { createSettingsStore } from '../../src/modules/settings/createSettingsStore.js'
import { memoryStorage } from '../support/memoryStorage.js'

describe('backup formats and rules', () => {
  it.each([
    [0, '—'],
    [undefined, '—'],
    [512, '512 B'],
    [1023, '1,023 B'],
    [1536, '1.5 KB'],
    [10240, '10 KB'],
    [1048576, '1.0 MB'],
    [5 * 1024 ** 4, '5,120 GB'],
  ])('size %s shows %s', (bytes, text) => {
    expect(formatBackupSize(bytes)).toBe(text)
  })

  it.each([
    [0, '—'],
    [undefined, '—'],
    [9e15, '9000000000000000'],
    [Date.UTC(2026, 11, 16, 9, 30), new Date(Date.UTC(2026, 11, 16, 9, 30)).toLocaleString('en-GB')],
  ])('time %s shows %s', (ms, text) => {
    expect(formatBackupTime(ms, 'en-GB')).toBe(text)
  })

  it.each([
    ['reset ', 0, false, true],
    ['RESETS', 0, false, false],
    ['RESET', 3, false, false],
    ['RESET', 3, true, true],
    ['', 0, true, false],
  ])('typed %j with %i pending, override %s → enabled %s', (typed, outboxPending, force, enabled) => {
    expect(resetAllowed({ typed, outboxPending, force })).toBe(enabled)
  })

  const NOW = 1_800_000_000_000
  it.each([
    ['daily', null, true],
    ['daily', 'junk', true],
    ['daily', String(NOW - DAY_MS + 1), false],
    ['daily', String(NOW - DAY_MS), true],
    ['weekly', String(NOW - 6 * DAY_MS), false],
    ['weekly', String(NOW - 7 * DAY_MS), true],
    ['off', null, false],
    // The clock was moved back past the stamp.
    ['daily', String(NOW + 60_000), true],
  ])('schedule %s, last %s → due %s', (schedule, last, due) => {
    expect(autoBackupDue(schedule, last, NOW)).toBe(due)
  })
})

// unreadable: the names of the reads ('list', 'resetLog', 'pending') that fail for now; the test may change it.
function setup({ stored = {}, inApp = true, failCreate = false, tenant = '', unreadable = new Set() } = {}) {
  const storage = memoryStorage(Object.fromEntries(Object.entries(stored).map(([k, v]) => [`didadir.${k}`, v])))
  const settings = createSettingsStore({ native: { isDesktopShell: () => false, settingsSet: vi.fn(), settingsAll: vi.fn() }, storage })
  const calls = []
  const record = (name, answer) =>
    vi.fn(async (...args) => {
      calls.push([name, ...args])
      if (unreadable.has(name)) throw `${name} could not be read`
      if (typeof answer === 'function') return answer()
      return answer
    })
  const native = {
    isDesktopShell: () => inApp,
    listBackups: record('list', [{ file: 'a.sqlite', reason: 'daily', size_bytes: 10 }]),
    readResetLog: record('resetLog', []),
    countOutboxPending: record('pending', 2),
    createBackup: record('create', () => {
      if (failCreate) throw 'disk full'
      return {}
    }),
    pruneBackups: record('prune', 0),
    deleteBackup: record('delete', null),
    revealBackups: record('reveal', null),
    restoreBackup: record('restore', null),
    resetDatabase: record('reset', { tables_cleared: 16 }),
  }
  const logger = { warn: vi.fn() }
  let clock = 5_000_000_000
  const backups = createBackups({ native, settings, connection: { tenantName: ref(tenant) }, now: () => clock, logger })
  return { backups, calls, settings, logger, advance: (ms) => (clock += ms) }
}

describe('useBackups', () => {
  it('takes the launch backup once a day, stamps and prunes it; a failed backup leaves the stamp for the next launch', async () => {
    const env = setup({ tenant: '  Hill Roasters ' })
    await env.backups.maybeAutoBackup()
    expect(env.calls).toEqual([
      ['create', { reason: 'daily', actor: 'Hill Roasters', note: null }],
      ['prune', 14],
    ])
    expect(env.settings.get('backups.lastAutoMs')).toBe('5000000000')
    env.advance(DAY_MS - 1)
    await env.backups.maybeAutoBackup()
    expect(env.calls).toHaveLength(2)

    const failing = setup({ stored: { 'backups.schedule': 'hourly' }, failCreate: true })
    await failing.backups.maybeAutoBackup()
    expect(failing.calls).toEqual([['create', { reason: 'daily', actor: 'Local operator', note: null }]])
    expect(failing.settings.get('backups.lastAutoMs')).toBe(null)
    expect(failing.logger.warn).toHaveBeenCalledWith('[useBackups] auto-backup skipped', 'disk full')
    // The failure stays on view in the Data section until a backup is made again.
    expect(failing.backups.autoBackupFailure.value).toBe('disk full')
    expect(env.backups.autoBackupFailure.value).toBe(null)
  })

  it('outside the application does nothing and a reset answers no tables', async () => {
    const env = setup({ inApp: false })
    await env.backups.refresh()
    await env.backups.backupNow()
    await env.backups.maybeAutoBackup()
    expect(await env.backups.reset(true)).toEqual({ tables_cleared: 0 })
    expect(env.calls).toEqual([])
  })

  it('backs up, resets and refreshes in order; a failing step still clears busy and reaches the caller', async () => {
    const env = setup()
    await env.backups.backupNow()
    expect(env.calls.map((c) => c[0])).toEqual(['create', 'prune', 'list', 'resetLog', 'pending'])
    expect(env.backups.backups.value).toHaveLength(1)
    expect(env.backups.outboxPending.value).toBe(2)
    expect(await env.backups.reset(false)).toEqual({ tables_cleared: 16 })
    expect(env.calls.find((c) => c[0] === 'reset')[1]).toEqual({ actor: 'Local operator', force: false })
    // A restore replaces unsynced changes only when the user said so.
    await env.backups.restore('a.sqlite')
    await env.backups.restore('a.sqlite', true)
    expect(env.calls.filter((c) => c[0] === 'restore').map((c) => c[1].force)).toEqual([false, true])

    const failing = setup({ failCreate: true })
    await expect(failing.backups.backupNow()).rejects.toBe('disk full')
    expect(failing.backups.busy.value).toBe(false)
    expect(failing.calls.map((c) => c[0])).toEqual(['create'])
  })

  it('a read that fails keeps what it read before and says so; one before any worked leaves nothing read, never an empty list that worked', async () => {
    const unreadable = new Set(['list'])
    const env = setup({ unreadable })
    await env.backups.refresh()
    expect(env.backups.readFailed.value).toBe(true)
    expect(env.backups.backups.value).toEqual([])
    expect(env.backups.outboxPending.value).toBe(2)

    unreadable.clear()
    await env.backups.refresh()
    expect(env.backups.readFailed.value).toBe(false)
    expect(env.backups.backups.value).toHaveLength(1)

    for (const name of ['list', 'resetLog', 'pending']) unreadable.add(name)
    await env.backups.refresh()
    expect(env.backups.readFailed.value).toBe(true)
    expect(env.backups.backups.value).toHaveLength(1)
    expect(env.backups.outboxPending.value).toBe(2)
    expect(env.backups.loading.value).toBe(false)
    expect(env.logger.warn).toHaveBeenCalledWith('[useBackups] a read failed; its list stays as last read', 'list could not be read')
  })
})
