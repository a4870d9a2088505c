// @vitest-environment node
// The connection state over a real settings store (memory local storage, fake native table), a
// fake credential store, and the real cloud client talking to the fake cloud over loopback HTTP.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { watch } from 'vue'
import { createCloudApi } from '../../src/modules/cloud/createCloudApi.js'
import { createConnection } from '../../src/modules/connection/createConnection.js'
import { createSettingsStore } from '../../src/modules/settings/createSettingsStore.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { memoryStorage } from '../support/memoryStorage.js'

const TOKEN = 'qmr_live_Good-Token_1'
const INSTANCE = '3f0c9a52-7d1e-4b6a-9c2f-5e8d7a6b1c40'

// The native settings table behind the bridge; settings_all answers when the test says so.
function nativeTable(initial = {}) {
  const table = { ...initial }
  let release = null
  const bridge = {
    table,
    isDesktopShell: () => true,
    invoke: vi.fn(async (cmd, args) => {
      if (cmd === 'settings_set') {
        table[args.key] = args.value
        return null
      }
      if (cmd === 'settings_all') {
        await new Promise((resolve) => (release = resolve))
        return { ...table }
      }
      throw new Error(`unexpected ${cmd}`)
    }),
    release: () => release?.(),
    settingsSet: (key, value) => bridge.invoke('settings_set', { key, value }),
    settingsAll: () => bridge.invoke('settings_all', {}),
  }
  return bridge
}

function fakeSecrets({ held = {}, failSet = false, failGet = false, getAnswer = null } = {}) {
  const store = new Map(Object.entries(held))
  return {
    store,
    getSecret: vi.fn(async (key) => {
      if (getAnswer) return getAnswer
      if (failGet) throw 'no Secret Service is running'
      return store.get(key) ?? null
    }),
    setSecret: vi.fn(async (key, value) => {
      if (failSet) throw 'no Secret Service is running'
      store.set(key, value)
    }),
    deleteSecret: vi.fn(async (key) => void store.delete(key)),
  }
}

function deferred() {
  let resolve
  const promise = new Promise((r) => (resolve = r))
  return { promise, resolve }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

let cloud

function setup({ local = {}, table = {}, secrets = fakeSecrets(), ready = true } = {}) {
  const storage = memoryStorage(Object.fromEntries(Object.entries(local).map(([k, v]) => ['didadir.' + k, v])))
  const bridge = nativeTable(table)
  const logger = { warn: vi.fn(), error: vi.fn(), info: vi.fn(), log: vi.fn() }
  const settings = createSettingsStore({ native: bridge, storage, logger })
  const loading = settings.loadAll()
  if (ready) bridge.release()
  const connection = createConnection({
    settings,
    secrets,
    hello: createCloudApi().hello,
    ensureInstanceUuid: async () => INSTANCE,
    logger,
  })
  return { connection, settings, storage, bridge, secrets, logger, loading }
}

// Everything the token could have leaked into: the settings cache, local storage, the native
// table and every log line.
function tokenTraces(world, token) {
  const places = [
    JSON.stringify(world.settings.cache.value),
    JSON.stringify([...world.storage.map]),
    JSON.stringify(world.bridge.table),
    JSON.stringify(world.bridge.invoke.mock.calls),
    ...Object.values(world.logger).map((fn) => JSON.stringify(fn.mock.calls.map((call) => call.map(String)))),
  ]
  return places.filter((text) => text.includes(token))
}

const stateOf = (c) => ({
  mode: c.mode.value,
  host: c.host.value,
  token: c.token.value,
  tenantName: c.tenantName.value,
  isConnected: c.isConnected.value,
  isOffline: c.isOffline.value,
  isAuth: c.isAuth.value,
})

beforeAll(async () => {
  cloud = await startFakeCloud({ tokens: { [TOKEN]: 'Hill Roasters' } })
})
afterAll(() => cloud.close())
beforeEach(() => {
  cloud.resetRoutes()
  cloud.requests.length = 0
})

describe('connect', () => {
  it('a good string connects: the four values change together, mode, host and tenant are stored, the token only in the credential store', async () => {
    const world = setup()
    await world.loading
    const seen = []
    watch(
      () => [world.connection.mode.value, world.connection.host.value, world.connection.token.value, world.connection.tenantName.value],
      (values) => seen.push(values),
    )
    const result = await world.connection.connect(`  quillmor://${TOKEN}@${cloud.host}/\n`)
    expect(result).toEqual({ ok: true })
    expect(stateOf(world.connection)).toEqual({
      mode: 'connected',
      host: cloud.host,
      token: TOKEN,
      tenantName: 'Hill Roasters',
      isConnected: true,
      isOffline: false,
      isAuth: false,
    })
    await flush()
    expect(seen).toEqual([['connected', cloud.host, TOKEN, 'Hill Roasters']])
    expect(world.bridge.table).toMatchObject({
      'connection.mode': 'connected',
      'connection.host': cloud.host,
      'connection.tenantName': 'Hill Roasters',
    })
    expect(world.secrets.store.get('cloud.token')).toBe(TOKEN)
    expect(world.connection.tokenNotKept.value).toBe(false)
    expect(tokenTraces(world, TOKEN)).toEqual([])
    const [hello] = cloud.calls('/api/bridge/hello')
    expect(hello.headers.authorization).toBe(`Bearer ${TOKEN}`)
    expect(hello.json).toEqual({ instance_uuid: INSTANCE })
  })

  it.each([
    ['500', { status: 500, body: 'down' }, 'handshake_failed'],
    ['404', { status: 404, body: { message: 'no such route' } }, 'handshake_failed'],
    ['non-JSON 200', { status: 200, body: '<html>welcome</html>', contentType: 'text/html' }, 'handshake_failed'],
    ['401', { status: 401, body: { message: 'revoked' } }, 'token_revoked'],
  ])('hello answering %s gives %s and stores nothing', async (_, answer, reason) => {
    cloud.setRoute('POST', '/api/bridge/hello', answer)
    const world = setup()
    await world.loading
    const before = { ...world.bridge.table }
    await expect(world.connection.connect(`quillmor://${TOKEN}@${cloud.host}`)).resolves.toEqual({ ok: false, reason })
    expect(stateOf(world.connection)).toMatchObject({ mode: 'auth', host: '', token: '' })
    expect(world.bridge.table).toEqual(before)
    expect(world.secrets.setSecret).not.toHaveBeenCalled()
  })

  it('an unknown token is token_revoked, no answer is network_error, a bad string is invalid_uri without a request', async () => {
    const world = setup()
    await world.loading
    await expect(world.connection.connect(`quillmor://qmr_live_unknown@${cloud.host}`)).resolves.toEqual({
      ok: false,
      reason: 'token_revoked',
    })
    const gone = await startFakeCloud()
    await gone.close()
    await expect(world.connection.connect(`quillmor://${TOKEN}@${gone.host}`)).resolves.toEqual({ ok: false, reason: 'network_error' })
    cloud.requests.length = 0
    for (const text of ['', `QUILLMOR://${TOKEN}@${cloud.host}`, `quillmor://${TOKEN}@${cloud.host}/api`]) {
      await expect(world.connection.connect(text)).resolves.toEqual({ ok: false, reason: 'invalid_uri' })
    }
    expect(cloud.requests).toEqual([])
    expect(world.connection.isAuth.value).toBe(true)
  })

  it.each([
    ['no tenant', {}],
    ['a tenant without a name', { tenant: {} }],
    ['a null tenant', { tenant: null }],
    ['a null answer', null],
  ])('an answer with %s connects with an empty tenant name', async (_, body) => {
    cloud.setRoute('POST', '/api/bridge/hello', { status: 200, body: JSON.stringify(body), contentType: 'application/json' })
    const world = setup()
    await world.loading
    await expect(world.connection.connect(`quillmor://${TOKEN}@${cloud.host}`)).resolves.toEqual({ ok: true })
    expect(world.connection.tenantName.value).toBe('')
    expect(world.bridge.table['connection.tenantName']).toBe('')
  })

  it('without a credential store the connection lasts for the session, is flagged, and the token goes nowhere else', async () => {
    const world = setup({ secrets: fakeSecrets({ failSet: true }) })
    await world.loading
    await expect(world.connection.connect(`quillmor://${TOKEN}@${cloud.host}`)).resolves.toEqual({ ok: true })
    expect(world.connection.isConnected.value).toBe(true)
    expect(world.connection.token.value).toBe(TOKEN)
    expect(world.connection.tokenNotKept.value).toBe(true)
    expect(world.logger.warn).toHaveBeenCalled()
    expect(tokenTraces(world, TOKEN)).toEqual([])
    // A later sign-out clears the flag along with the connection.
    await world.connection.signOut()
    expect(world.connection.tokenNotKept.value).toBe(false)
  })
})

describe('goOffline and signOut', () => {
  it('goOffline keeps host, token and tenant; signOut empties them, deletes the token and keeps the reconcile marks', async () => {
    const world = setup({ table: { 'reconcile.completed_for.hill.quillmor.example': '1' } })
    await world.loading
    await world.connection.connect(`quillmor://${TOKEN}@${cloud.host}`)
    await world.connection.goOffline()
    expect(stateOf(world.connection)).toMatchObject({ mode: 'offline', isOffline: true, host: cloud.host, token: TOKEN })
    expect(world.bridge.table['connection.mode']).toBe('offline')

    await world.connection.signOut()
    expect(stateOf(world.connection)).toEqual({
      mode: 'auth',
      host: '',
      token: '',
      tenantName: '',
      isConnected: false,
      isOffline: false,
      isAuth: true,
    })
    expect(world.bridge.table).toMatchObject({
      'connection.mode': '',
      'connection.host': '',
      'connection.tenantName': '',
      'reconcile.completed_for.hill.quillmor.example': '1',
    })
    expect(world.secrets.deleteSecret).toHaveBeenCalledWith('cloud.token')
    expect(world.secrets.store.has('cloud.token')).toBe(false)
  })

  it('a failed removal from the credential store is logged and the sign-out still completes', async () => {
    const secrets = fakeSecrets({ held: { 'cloud.token': TOKEN } })
    secrets.deleteSecret.mockRejectedValueOnce('no Secret Service is running')
    const world = setup({ table: { 'connection.mode': 'connected', 'connection.host': cloud.host }, secrets })
    await world.loading
    await expect(world.connection.signOut()).resolves.toBeUndefined()
    expect(world.connection.isAuth.value).toBe(true)
    expect(world.logger.warn).toHaveBeenCalledWith(expect.stringMatching(/^\[useConnection\]/), 'no Secret Service is running')
  })
})

describe('restoring at first use', () => {
  it('restores the connected mode at once and the token when the credential store answers', async () => {
    const answer = deferred()
    const secrets = fakeSecrets()
    secrets.getSecret.mockReturnValueOnce(answer.promise)
    const local = { 'connection.mode': 'connected', 'connection.host': 'hill.quillmor.example', 'connection.tenantName': 'Hill' }
    const world = setup({ local, table: local, secrets })
    expect(stateOf(world.connection)).toMatchObject({ mode: 'connected', host: 'hill.quillmor.example', tenantName: 'Hill', token: '' })
    const client = createCloudApi({ connection: world.connection })
    await expect(client.request('/api/bridge/beans')).resolves.toMatchObject({ error: { code: 'no_connection' } })
    answer.resolve(TOKEN)
    await flush()
    expect(world.connection.token.value).toBe(TOKEN)
    expect(world.connection.isConnected.value).toBe(true)
    expect(secrets.getSecret).toHaveBeenCalledWith('cloud.token')
  })

  it.each([
    ['offline', { 'connection.mode': 'offline', 'connection.host': 'h.example' }, 'offline'],
    ['an unknown mode', { 'connection.mode': 'paused' }, 'auth'],
    ['nothing', {}, 'auth'],
  ])('restores %s as %s', async (_, local, mode) => {
    const world = setup({ local, table: local })
    expect(world.connection.mode.value).toBe(mode)
    await world.loading
    await flush()
    expect(world.connection.mode.value).toBe(mode)
  })

  it('a connected mode whose token the credential store cannot give returns to auth, so the string is asked again', async () => {
    for (const secrets of [fakeSecrets(), fakeSecrets({ failGet: true })]) {
      const local = { 'connection.mode': 'connected', 'connection.host': cloud.host }
      const world = setup({ local, table: local, secrets })
      expect(world.connection.isConnected.value).toBe(true)
      await world.loading
      await flush()
      expect(world.connection.isAuth.value).toBe(true)
      // Nothing is erased: a credential store that answers at the next start restores the connection.
      expect(world.bridge.table['connection.mode']).toBe('connected')
    }
  })

  it('reads the state again once the native table is loaded (local storage lost)', async () => {
    const secrets = fakeSecrets({ held: { 'cloud.token': TOKEN } })
    const world = setup({
      table: { 'connection.mode': 'connected', 'connection.host': cloud.host, 'connection.tenantName': 'Hill Roasters' },
      secrets,
      ready: false,
    })
    expect(world.connection.isAuth.value).toBe(true)
    await flush()
    expect(world.connection.token.value).toBe(TOKEN)
    world.bridge.release()
    await world.loading
    expect(stateOf(world.connection)).toMatchObject({ mode: 'connected', host: cloud.host, tenantName: 'Hill Roasters', token: TOKEN })
  })

  it('a choice the user makes before the native table arrives is not overwritten by it', async () => {
    const world = setup({ table: { 'connection.mode': 'connected', 'connection.host': 'old.example' }, ready: false })
    await world.connection.goOffline()
    world.bridge.release()
    await world.loading
    expect(world.connection.mode.value).toBe('offline')
    expect(world.connection.host.value).toBe('')
  })

  it('a token kept in the settings by an older version moves to the credential store and the setting is emptied', async () => {
    const legacy = { 'connection.mode': 'connected', 'connection.host': cloud.host, 'connection.token': TOKEN }
    const world = setup({ local: legacy, table: legacy, secrets: fakeSecrets({ held: { 'cloud.token': 'qmr_live_older' } }) })
    expect(world.connection.token.value).toBe(TOKEN)
    await world.loading
    await flush()
    expect(world.secrets.store.get('cloud.token')).toBe(TOKEN)
    expect(world.secrets.getSecret).not.toHaveBeenCalled()
    expect(world.bridge.table['connection.token']).toBe('')
    expect(world.storage.map.get('didadir.connection.token')).toBe('')
    expect(world.connection.token.value).toBe(TOKEN)
    expect(world.connection.tokenNotKept.value).toBe(false)
  })

  it('the move also empties the setting when the credential store refuses, and flags the session-only token', async () => {
    const legacy = { 'connection.mode': 'connected', 'connection.host': cloud.host, 'connection.token': TOKEN }
    const world = setup({ local: legacy, table: legacy, secrets: fakeSecrets({ failSet: true }) })
    await world.loading
    await flush()
    expect(world.bridge.table['connection.token']).toBe('')
    expect(world.storage.map.get('didadir.connection.token')).toBe('')
    expect(world.connection.isConnected.value).toBe(true)
    expect(world.connection.token.value).toBe(TOKEN)
    expect(world.connection.tokenNotKept.value).toBe(true)
  })

  it('a legacy token found only in the native table is moved too', async () => {
    const world = setup({ table: { 'connection.mode': 'connected', 'connection.host': cloud.host, 'connection.token': TOKEN }, ready: false })
    await flush()
    world.bridge.release()
    await world.loading
    await flush()
    expect(world.connection.token.value).toBe(TOKEN)
    expect(world.connection.isConnected.value).toBe(true)
    expect(world.secrets.store.get('cloud.token')).toBe(TOKEN)
    expect(world.bridge.table['connection.token']).toBe('')
  })
})

describe('the account behind a connection', () => {
  it('a connection kept from before the tenant id was stored asks the cloud once, keeping the name its old key was made of', async () => {
    const world = setup({
      table: { 'connection.mode': 'connected', 'connection.host': cloud.host, 'connection.tenantName': 'Hill Roasters' },
      secrets: fakeSecrets({ held: { 'cloud.token': TOKEN } }),
    })
    await world.loading
    await flush()
    expect(world.connection.tenantId.value).toBe(null)
    cloud.renameTenant('Hill Roasters', 'Hill Roasters Ltd')
    const [first, second] = await Promise.all([world.connection.identify(), world.connection.identify()])
    expect([first, second]).toEqual([true, true])
    expect(cloud.calls('/api/bridge/hello')).toHaveLength(1)
    expect(world.connection.tenantId.value).toBe('1')
    expect(world.connection.tenantName.value).toBe('Hill Roasters Ltd')
    expect(world.connection.formerNames.value).toEqual(['Hill Roasters', 'Hill Roasters Ltd'])
    expect(world.bridge.table['connection.tenantId']).toBe('1')
    await world.connection.identify()
    expect(cloud.calls('/api/bridge/hello')).toHaveLength(1)
    cloud.renameTenant('Hill Roasters', 'Hill Roasters')
  })

  it('a handshake the cloud refuses marks the token as no longer taken, and a new connect clears it', async () => {
    const world = setup({
      table: { 'connection.mode': 'connected', 'connection.host': cloud.host, 'connection.tenantName': 'Hill Roasters' },
      secrets: fakeSecrets({ held: { 'cloud.token': 'qmr_live_revoked' } }),
    })
    await world.loading
    await flush()
    expect(await world.connection.identify()).toBe(false)
    expect(world.connection.tokenRejected.value).toBe(true)
    expect(await world.connection.connect(`quillmor://${TOKEN}@${cloud.host}`)).toEqual({ ok: true })
    expect(world.connection.tokenRejected.value).toBe(false)
    expect(world.connection.tenantId.value).toBe('1')
  })
})
