// @vitest-environment node
// The team list with its invitation outbox, and the roast planner record, over a real settings
// store and the real cloud client talking to the fake cloud over loopback HTTP.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import { createCloudApi } from '../../src/modules/cloud/createCloudApi.js'
import { createRoastPlannerSettings } from '../../src/modules/planner/createRoastPlannerSettings.js'
import { PLANNER_DEFAULTS, mergePlannerRecord } from '../../src/modules/planner/plannerRecord.js'
import { createSettingsStore } from '../../src/modules/settings/createSettingsStore.js'
import { TEAM_ERRORS, createTeam } from '../../src/modules/team/createTeam.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { memoryStorage } from '../support/memoryStorage.js'

// The machine may be loaded by parallel tests; a slow answer is not a failure.
const eventually = (check) => vi.waitFor(check, { timeout: 10000, interval: 20 })

const TOKEN = 'qmr_live_team'
let cloud

beforeAll(async () => {
  cloud = await startFakeCloud({ tokens: [TOKEN] })
})
afterAll(() => cloud?.close())

function setup({ stored = {}, connected = false, host } = {}) {
  const storage = memoryStorage(Object.fromEntries(Object.entries(stored).map(([k, v]) => [`didadir.${k}`, v])))
  const settings = createSettingsStore({ native: { isDesktopShell: () => false, settingsSet: vi.fn(), settingsAll: vi.fn() }, storage })
  const mode = ref(connected ? 'connected' : 'offline')
  const connection = {
    mode,
    host: ref(host ?? cloud.host),
    token: ref(TOKEN),
    isConnected: { get value() { return mode.value === 'connected' } },
  }
  const tables = new Map()
  const reconnects = []
  const realtime = {
    onTableChanged: (table, callback) => tables.set(table, callback),
    onReconnect: (callback) => reconnects.push(callback),
    announce: (table) => tables.get(table)?.(table),
  }
  let n = 0
  const api = createCloudApi({ connection })
  const logger = { info: vi.fn(), warn: vi.fn(), error: vi.fn() }
  return { settings, storage, connection, realtime, reconnects, api, logger, newUuid: () => `00000000-0000-4000-8000-00000000000${++n}` }
}

const json = (settings, key) => JSON.parse(settings.get(key))

beforeEach(() => {
  cloud.resetRoutes()
  cloud.requests.length = 0
  for (const key of Object.keys(cloud.store)) delete cloud.store[key]
})

describe('team', () => {
  it('an invitation made offline is pending, sent once on connect, then keyed by its cloud id after a pull', async () => {
    const env = setup()
    const team = createTeam(env)
    const member = team.create({ name: '  Ana ', email: ' ana@roastery.example ' })
    expect(member).toMatchObject({ name: 'Ana', email: 'ana@roastery.example', cloud_id: null, sync_status: 'pending', is_admin: true })
    expect(json(env.settings, 'team.outbox.v1')).toEqual([
      { didadir_event_uuid: member.didadir_event_uuid, type: 'create', payload: { name: 'Ana', email: 'ana@roastery.example' }, attempts: 0 },
    ])
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(cloud.calls('/api/bridge/team')).toHaveLength(0)

    env.connection.mode.value = 'connected'
    await eventually(() => expect(cloud.calls('/api/bridge/team').map((r) => r.method)).toEqual(['POST', 'GET']))
    expect(cloud.calls('/api/bridge/team')[0].json).toEqual({ didadir_event_uuid: member.didadir_event_uuid, name: 'Ana', email: 'ana@roastery.example' })
    await eventually(() => expect(team.active.value[0]).toMatchObject({ cloud_id: 100, didadir_event_uuid: 'cloud-100', sync_status: 'synced' }))
    expect(json(env.settings, 'team.outbox.v1')).toEqual([])
    expect(json(env.settings, 'team.v2')).toHaveLength(1)
  })

  it('a network error ends the pass without using up a try; three cloud refusals stop the sending for good', async () => {
    const env = setup({ host: '127.0.0.1:1' })
    const team = createTeam(env)
    const first = team.create({ name: 'A', email: 'a@x.example' })
    team.create({ name: 'B', email: 'b@x.example' })
    env.connection.mode.value = 'connected'
    await team.drainTeamOutbox()
    expect(team.pendingInvitations().map((e) => e.attempts)).toEqual([0, 0])
    expect(team.members.value.map((m) => [m.sync_status, m.sync_error])).toEqual([['error', 'network_error'], ['pending', undefined]])

    env.connection.host.value = cloud.host
    cloud.setRoute('POST', '/api/bridge/team', { status: 500, body: { message: 'down' } })
    for (let pass = 0; pass < 4; pass++) await team.drainTeamOutbox()
    expect(cloud.calls('/api/bridge/team').filter((r) => r.method === 'POST')).toHaveLength(6)
    expect(team.pendingInvitations().map((e) => e.attempts)).toEqual([3, 3])
    expect(team.members.value.find((m) => m.didadir_event_uuid === first.didadir_event_uuid)).toMatchObject({ sync_status: 'error', sync_error: 'server_error' })
  })

  it('a restored connection waits for its token: nothing is tried before, the invitation goes out after', async () => {
    const env = setup()
    const team = createTeam(env)
    team.create({ name: 'Ida', email: 'ida@x.example' })
    env.connection.token.value = ''
    env.connection.mode.value = 'connected'
    await team.drainTeamOutbox()
    expect(cloud.calls('/api/bridge/team')).toHaveLength(0)
    expect(team.pendingInvitations()[0].attempts).toBe(0)

    env.connection.token.value = TOKEN
    await eventually(() => expect(team.members.value[0].cloud_id).toBe(100))
    expect(cloud.calls('/api/bridge/team').filter((r) => r.method === 'POST')).toHaveLength(1)
  })

  it('saving a member still waiting to be sent changes it and its queued entry, never a second invitation', async () => {
    const env = setup()
    const team = createTeam(env)
    const member = team.create({ name: 'Bo', email: 'bo@roastery.exmaple' })
    team.updateInvitation(member.didadir_event_uuid, { name: 'Bo', email: 'bo@roastery.example' })
    expect(team.members.value).toHaveLength(1)
    expect(team.pendingInvitations()).toEqual([
      { didadir_event_uuid: member.didadir_event_uuid, type: 'create', payload: { name: 'Bo', email: 'bo@roastery.example' }, attempts: 0 },
    ])
    env.connection.mode.value = 'connected'
    await eventually(() => expect(team.members.value[0].cloud_id).toBe(100))
    expect(cloud.store.team.rows.map((r) => r.email)).toEqual(['bo@roastery.example'])
  })

  it.each([
    ['create with blank fields', (team) => team.create({ name: '  ', email: 'x@y.example' }), 'Name and email are required.'],
    ['create with no address', (team) => team.create({ name: 'Noor', email: 'not-an-email' }), TEAM_ERRORS.email],
    ['invitation changed to no address', (team) => team.updateInvitation('cloud-7', { name: 'Cy', email: 'cy@' }), TEAM_ERRORS.email],
    ['update offline', (team) => team.update(7, { name: 'N', email: 'e@x' }), 'Editing a team member requires a cloud connection.'],
    ['suspend offline', (team) => team.suspend(7), 'Removing a team member requires a cloud connection.'],
  ])('%s fails and changes nothing', async (_, act, message) => {
    const stored = [{ cloud_id: 7, didadir_event_uuid: 'cloud-7', name: 'Cy', email: 'cy@x', suspended_at: null, sync_status: 'synced' }]
    const env = setup({ stored: { 'team.v2': JSON.stringify(stored) } })
    const team = createTeam(env)
    await expect(async () => act(team)).rejects.toThrow(message)
    expect(json(env.settings, 'team.v2')).toEqual(stored)
  })

  it('edits and suspends through the cloud; a cloud error is the message and changes nothing', async () => {
    cloud.store.team = { rows: [{ id: 7, name: 'Cy', email: 'cy@x', is_admin: false, is_super_admin: true, is_master: false, suspended_at: null }], nextId: 8 }
    const env = setup({ connected: true })
    const team = createTeam(env)
    await eventually(() => expect(team.active.value).toHaveLength(1))
    await team.update(7, { name: 'Cyra ', email: 'cyra@x.example' })
    expect(team.active.value[0]).toMatchObject({ name: 'Cyra', didadir_event_uuid: 'cloud-7', is_super_admin: true })

    cloud.setRoute('DELETE', '/api/bridge/team/:id', { status: 503, body: {} })
    await expect(team.suspend(7)).rejects.toThrow('server_error')
    expect(team.suspended.value).toHaveLength(0)
    cloud.resetRoutes()
    await team.suspend(7)
    expect(team.active.value).toHaveLength(0)
    expect(team.suspended.value[0].suspended_at).toMatch(/^\d{4}-\d\d-\d\dT/)
  })

  it('a "users" announcement and a reconnect pull the list; pending members stay after cloud ones', async () => {
    const env = setup()
    const team = createTeam(env)
    team.create({ name: 'Local', email: 'l@x.example' })
    cloud.setRoute('POST', '/api/bridge/team', { status: 422, body: {} })
    env.connection.mode.value = 'connected'
    await eventually(() => expect(cloud.calls('/api/bridge/team').map((r) => r.method)).toEqual(['POST', 'GET']))
    cloud.store.team = { rows: [{ id: 3, name: 'Cloud', email: 'c@x' }], nextId: 4 }
    env.realtime.announce('users')
    await eventually(() => expect(team.members.value.map((m) => m.name)).toEqual(['Cloud', 'Local']))
    cloud.store.team.rows.push({ id: 4, name: 'Later', email: 'z@x' })
    env.reconnects.forEach((callback) => callback())
    await eventually(() => expect(team.members.value.map((m) => m.name)).toEqual(['Cloud', 'Later', 'Local']))
  })

  it('a pull asked for while a slow one runs follows it, so the older answer never lands last', async () => {
    const env = setup({ connected: true })
    const team = createTeam(env)
    await eventually(() => expect(cloud.calls('/api/bridge/team')).toHaveLength(1))
    cloud.store.team = { rows: [{ id: 1, name: 'Old', email: 'o@x' }], nextId: 2 }
    let gets = 0
    cloud.setRoute('GET', '/api/bridge/team', () => ({
      delayMs: ++gets === 1 ? 400 : 0,
      body: { data: structuredClone(cloud.store.team.rows) },
    }))
    const slow = team.pullTeam()
    await eventually(() => expect(gets).toBe(1))
    cloud.store.team.rows.push({ id: 2, name: 'New', email: 'n@x' })
    const calls = [team.pullTeam(), team.pullTeam()]
    await Promise.all([slow, ...calls])
    expect(gets).toBe(2)
    expect(team.members.value.map((m) => m.name)).toEqual(['Old', 'New'])
  })
})

describe('roast planner', () => {
  it.each([
    ['null leaves the value', { rest_days_by_type: null, cooldown_minutes: null }, {}],
    ['an absent key leaves the value', {}, {}],
    ['an unknown key is ignored', { colour: 'red', cooldown_minutes: 8 }, { cooldown_minutes: 8 }],
    ['a list replaces the list', { breaks: [{ name: 'Lunch', start: '12:00', end: '12:30' }] }, { breaks: [{ name: 'Lunch', start: '12:00', end: '12:30' }] }],
  ])('merge: %s', (_, incoming, changed) => {
    const current = { ...structuredClone(PLANNER_DEFAULTS), rest_days_by_type: { espresso: 5 } }
    expect(mergePlannerRecord(current, incoming)).toEqual({ ...current, ...changed })
  })

  it('reads defaults for a missing or broken record, and fills missing keys', () => {
    for (const text of [undefined, 'not json', '[1]', JSON.stringify({ cooldown_minutes: 9 })]) {
      const env = setup({ stored: text === undefined ? {} : { roastPlannerSettings: text } })
      const planner = createRoastPlannerSettings(env)
      expect(planner.settings.value).toEqual({ ...PLANNER_DEFAULTS, cooldown_minutes: text?.includes('9') ? 9 : 5 })
    }
  })

  it('a change made offline is kept, flagged, and sent whole on connect before the cloud record is read', async () => {
    cloud.store.planner = { ...structuredClone(PLANNER_DEFAULTS), roast_start_time: '07:00' }
    const env = setup()
    const planner = createRoastPlannerSettings(env)
    await planner.save({ cooldown_minutes: 7 })
    expect(json(env.settings, 'roastPlannerSettings').cooldown_minutes).toBe(7)
    expect(env.settings.get('roastPlannerSettings.dirty')).toBe('true')

    env.connection.mode.value = 'connected'
    await eventually(() => expect(env.settings.get('roastPlannerSettings.dirty')).toBe('false'))
    const plannerCalls = () => cloud.calls('/api/bridge/roast-planner-settings')
    await eventually(() => expect(plannerCalls().map((r) => r.method)).toEqual(['PUT', 'GET']))
    const calls = plannerCalls()
    expect(Object.keys(calls[0].json).sort()).toEqual(Object.keys(PLANNER_DEFAULTS).sort())
    expect(calls[0].json.cooldown_minutes).toBe(7)
    // The whole local record went up, so the cloud's other value was overwritten by ours.
    expect(planner.settings.value).toMatchObject({ cooldown_minutes: 7, roast_start_time: '08:00' })
  })

  it('a save while the account cannot be told is kept and flagged as unsent, not dropped', async () => {
    const env = setup({ connected: true })
    const planner = createRoastPlannerSettings({ ...env, enterAccount: async () => Promise.reject(new Error('network_error: the connected account is not known yet')) })
    await planner.save({ cooldown_minutes: 8 })
    expect(json(env.settings, 'roastPlannerSettings').cooldown_minutes).toBe(8)
    expect(env.settings.get('roastPlannerSettings.dirty')).toBe('true')
    expect(cloud.calls('/api/bridge/roast-planner-settings')).toEqual([])
  })

  it('while connected a save sends the patch alone; a failed one flags the record so the next save sends it whole', async () => {
    const env = setup({ connected: true })
    const planner = createRoastPlannerSettings(env)
    await planner.save({ number_of_roasters: 2, bogus: 1 })
    cloud.setRoute('PUT', '/api/bridge/roast-planner-settings', { status: 500, body: {} })
    await planner.save({ cooldown_minutes: 6 })
    expect(env.settings.get('roastPlannerSettings.dirty')).toBe('true')
    cloud.resetRoutes()
    await planner.save({ roast_duration_minutes: 15 })
    const bodies = cloud.calls('/api/bridge/roast-planner-settings').map((r) => r.json)
    expect(bodies[0]).toEqual({ number_of_roasters: 2 })
    expect(bodies[1]).toEqual({ cooldown_minutes: 6 })
    expect(bodies[2]).toMatchObject({ number_of_roasters: 2, cooldown_minutes: 6, roast_duration_minutes: 15 })
    expect(cloud.store.planner.cooldown_minutes).toBe(6)
    expect(env.settings.get('roastPlannerSettings.dirty')).toBe('false')
  })

  it('a refresh whose push of an offline change fails keeps the change and the flag, and sends it on the next refresh', async () => {
    cloud.store.planner = { ...structuredClone(PLANNER_DEFAULTS), cooldown_minutes: 3 }
    const env = setup()
    const planner = createRoastPlannerSettings(env)
    await planner.save({ cooldown_minutes: 9 })
    cloud.setRoute('PUT', '/api/bridge/roast-planner-settings', { status: 500, body: {} })
    env.connection.mode.value = 'connected'
    await eventually(() => expect(cloud.calls('/api/bridge/roast-planner-settings').length).toBeGreaterThan(0))
    await planner.refresh()
    expect(planner.settings.value.cooldown_minutes).toBe(9)
    expect(json(env.settings, 'roastPlannerSettings').cooldown_minutes).toBe(9)
    expect(env.settings.get('roastPlannerSettings.dirty')).toBe('true')

    cloud.resetRoutes()
    await planner.refresh()
    expect(cloud.store.planner.cooldown_minutes).toBe(9)
    expect(planner.settings.value.cooldown_minutes).toBe(9)
    expect(env.settings.get('roastPlannerSettings.dirty')).toBe('false')
  })

  it('an announcement of the settings table refreshes while connected; a failed read keeps the local record', async () => {
    const env = setup({ connected: true })
    const planner = createRoastPlannerSettings(env)
    cloud.store.planner = { ...structuredClone(PLANNER_DEFAULTS), planning_horizon_days: 45 }
    env.realtime.announce('ext_quillmor_settings')
    await eventually(() => expect(planner.settings.value.planning_horizon_days).toBe(45))
    cloud.setRoute('GET', '/api/bridge/roast-planner-settings', { status: 500, body: {} })
    await planner.refresh()
    expect(planner.settings.value.planning_horizon_days).toBe(45)
    await nextTick()
  })
})
