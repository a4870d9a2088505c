// @vitest-environment node
// The cloud client against the fake cloud over real loopback HTTP (Node's own fetch).
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { cloudBaseUrl, cloudPath, isLocalHost } from '../../src/modules/cloud/cloudUrl.js'
import { createCloudApi } from '../../src/modules/cloud/createCloudApi.js'
import { startFakeCloud } from '../support/fakeCloud.js'

const TOKEN = 'qmr_live_client1'

describe('cloudBaseUrl', () => {
  it.each([
    ['', ''],
    ['localhost', 'http://localhost'],
    ['localhost:8000', 'http://localhost:8000'],
    ['127.0.0.1', 'http://127.0.0.1'],
    ['127.0.0.1:9', 'http://127.0.0.1:9'],
    ['[::1]', 'http://[::1]'],
    ['[::1]:8443', 'http://[::1]:8443'],
    // The token must not cross a network in the clear, whatever the name suggests.
    ['roastery.local', 'https://roastery.local'],
    ['roastery.local:8000', 'https://roastery.local:8000'],
    ['cloud.test', 'https://cloud.test'],
    ['localhost.evil.example', 'https://localhost.evil.example'],
    ['127.0.0.1.nip.example', 'https://127.0.0.1.nip.example'],
    ['localhost:', 'https://localhost:'],
    ['localhost:80x', 'https://localhost:80x'],
    // A host name has no letter case: the URL reaches this machine either way.
    ['LOCALHOST', 'http://LOCALHOST'],
    ['LocalHost:8000', 'http://LocalHost:8000'],
    ['hill.quillmor.example', 'https://hill.quillmor.example'],
    ['hill.quillmor.example:8443', 'https://hill.quillmor.example:8443'],
  ])('%j → %j', (host, url) => {
    expect(cloudBaseUrl(host)).toBe(url)
    expect(isLocalHost(host)).toBe(url.startsWith('http://'))
  })

  it('cloudPath encodes every segment, so an id cannot add a segment or a query', () => {
    expect(cloudPath('schedules', 42, 'mark-weighed')).toBe('/api/bridge/schedules/42/mark-weighed')
    expect(cloudPath('team', '7/../../admin?x=1')).toBe('/api/bridge/team/7%2F..%2F..%2Fadmin%3Fx%3D1')
  })
})

describe('cloud client over HTTP', () => {
  let cloud
  let connection

  beforeAll(async () => {
    cloud = await startFakeCloud({ tokens: { [TOKEN]: 'Hill Roasters' } })
  })
  afterAll(() => cloud.close())
  beforeEach(() => {
    cloud.resetRoutes()
    cloud.requests.length = 0
    connection = { host: ref(cloud.host), token: ref(TOKEN) }
  })

  const api = (options = {}) => createCloudApi({ connection, ...options })

  it.each([
    ['401 JSON with a message', { status: 401, body: { message: 'Revoked on 3 May.' } },
      { code: 'invalid_token', message: 'Revoked on 3 May.', status: 401 }],
    ['401 HTML', { status: 401, body: '<html><body>nope</body></html>', contentType: 'text/html' },
      { code: 'invalid_token', message: 'Token rejected.', status: 401 }],
    ['204', { status: 204 }, { code: 'invalid_response', message: 'Response was not valid JSON.' }],
    ['empty 200', { status: 200 }, { code: 'invalid_response', message: 'Response was not valid JSON.' }],
    ['200 with text', { status: 200, body: 'hello' }, { code: 'invalid_response', message: 'Response was not valid JSON.' }],
    ['500 text', { status: 500, body: 'upstream exploded' },
      { code: 'server_error', message: 'HTTP 500', status: 500, body: null }],
    ['422 JSON', { status: 422, body: { errors: { weight: ['too heavy'] } } },
      { code: 'server_error', message: 'HTTP 422', status: 422, body: { errors: { weight: ['too heavy'] } } }],
    ['404 JSON', { status: 404, body: { message: 'gone' } },
      { code: 'server_error', message: 'HTTP 404', status: 404, body: { message: 'gone' } }],
  ])('%s', async (_, answer, error) => {
    cloud.setRoute('GET', '/api/bridge/beans', answer)
    await expect(api().request('/api/bridge/beans')).resolves.toEqual({ ok: false, error })
  })

  it('a 2xx JSON answer is handed over as is, null and lists included', async () => {
    for (const body of [{ data: [{ id: 1 }] }, [1, 2], null, 0]) {
      cloud.setRoute('GET', '/api/bridge/greens', { status: 200, body: JSON.stringify(body), contentType: 'application/json' })
      await expect(api().request('/api/bridge/greens?available=1')).resolves.toEqual({ ok: true, data: body })
    }
    expect(cloud.calls('/api/bridge/greens')[0].query).toEqual({ available: '1' })
  })

  it('sets Accept and the bearer token, keeps the caller Content-Type, adds one only with a body', async () => {
    cloud.setRoute('POST', '/api/bridge/roasts', { status: 201, body: { id: 9 } })
    cloud.setRoute('GET', '/api/bridge/team', { status: 200, body: [] })
    const client = api()
    await client.request('/api/bridge/roasts', {
      method: 'POST',
      body: 'a=1',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded', Authorization: 'Bearer stolen', 'X-Trace': 't1' },
    })
    await client.request('/api/bridge/roasts', { method: 'POST', body: '{"a":1}' })
    await client.request('/api/bridge/team')
    const [custom, plain, get] = cloud.calls()
    expect(custom.headers).toMatchObject({
      authorization: `Bearer ${TOKEN}`,
      accept: 'application/json',
      'content-type': 'application/x-www-form-urlencoded',
      'x-trace': 't1',
    })
    expect(custom.body).toBe('a=1')
    expect(plain.headers['content-type']).toBe('application/json')
    expect(plain.json).toEqual({ a: 1 })
    expect(get.method).toBe('GET')
    expect(get.headers.authorization).toBe(`Bearer ${TOKEN}`)
    expect(get.headers).not.toHaveProperty('content-type')
  })

  it('answers no_connection without a request when host or token is missing', async () => {
    for (const [host, token] of [['', TOKEN], [cloud.host, ''], ['', '']]) {
      connection.host.value = host
      connection.token.value = token
      await expect(api().request('/api/bridge/beans')).resolves.toEqual({
        ok: false,
        error: { code: 'no_connection', message: 'Not connected to Quillmor.' },
      })
    }
    await expect(createCloudApi().request('/api/bridge/beans')).resolves.toMatchObject({ error: { code: 'no_connection' } })
    expect(cloud.requests).toEqual([])
  })

  it('reads the connection at the moment of each call, and an override replaces each value', async () => {
    cloud.setRoute('GET', '/api/bridge/team', { status: 200, body: [] })
    connection.token.value = 'qmr_live_old'
    const client = api()
    connection.token.value = TOKEN
    await expect(client.request('/api/bridge/team')).resolves.toEqual({ ok: true, data: [] })
    await client.request('/api/bridge/team', undefined, { token: 'qmr_live_other' })
    connection.host.value = ''
    await client.request('/api/bridge/team', {}, { host: cloud.host })
    expect(cloud.calls().map((r) => r.headers.authorization)).toEqual([
      `Bearer ${TOKEN}`,
      'Bearer qmr_live_other',
      `Bearer ${TOKEN}`,
    ])
    await expect(client.request('/api/bridge/team', {}, { token: '' })).resolves.toMatchObject({ error: { code: 'no_connection' } })
  })

  it('hello sends its own host, token and identity even while another connection is stored', async () => {
    connection.host.value = 'other.quillmor.example'
    connection.token.value = 'qmr_live_stored'
    const client = api()
    await expect(client.hello(cloud.host, TOKEN, 'f2d5c1f4-6a1b-4c3d-9e8f-0a1b2c3d4e5f')).resolves.toEqual({
      ok: true,
      data: { tenant: { id: 1, name: 'Hill Roasters' } },
    })
    await expect(client.hello(cloud.host, 'qmr_live_unknown')).resolves.toMatchObject({
      ok: false,
      error: { code: 'invalid_token', status: 401, message: 'This connection token is not recognised.' },
    })
    const [first, second] = cloud.calls('/api/bridge/hello')
    expect(first.method).toBe('POST')
    expect(first.json).toEqual({ instance_uuid: 'f2d5c1f4-6a1b-4c3d-9e8f-0a1b2c3d4e5f' })
    expect(first.headers['content-type']).toBe('application/json')
    expect(second.json).toEqual({ instance_uuid: null })
  })

  it('a 401 to any call ends the session for every call: the token is marked refused and nothing more goes out with it, a handshake aside', async () => {
    const marked = []
    const tokenRejected = ref(false)
    connection = { ...connection, tokenRejected, markTokenRejected: (token) => marked.push(token) && (tokenRejected.value = true) }
    const client = api()
    await client.hello(cloud.host, 'qmr_live_unknown')
    expect(marked).toEqual([])

    cloud.setRoute('GET', '/api/bridge/schedule/today', { status: 401, body: { message: 'Token expired.' } })
    await expect(client.request('/api/bridge/schedule/today')).resolves.toMatchObject({ ok: false, error: { code: 'invalid_token', message: 'Token expired.' } })
    expect(marked).toEqual([TOKEN])
    const sent = cloud.calls().length
    await expect(client.request('/api/bridge/suppliers', { method: 'POST', body: '{}' })).resolves.toEqual({
      ok: false,
      error: { code: 'invalid_token', message: 'Token rejected.', status: 401 },
    })
    expect(cloud.calls()).toHaveLength(sent)
    // A new connection string is proved with its own handshake all the same.
    await expect(client.hello(cloud.host, TOKEN)).resolves.toMatchObject({ ok: true })
  })

  it('a closed port gives network_error with the failure text', async () => {
    const gone = await startFakeCloud()
    await gone.close()
    const result = await api().request('/api/bridge/beans', {}, { host: gone.host })
    expect(result.ok).toBe(false)
    expect(result.error.code).toBe('network_error')
    expect(result.error.message).toEqual(expect.any(String))
    expect(result.error.message).not.toBe('')
  })

  it('a request that never answers ends as a timed-out network_error', async () => {
    cloud.setRoute('GET', '/api/bridge/schedule/today', { hang: true })
    const result = await api({ timeoutMs: 150 }).request('/api/bridge/schedule/today')
    expect(result).toEqual({ ok: false, error: { code: 'network_error', message: 'Request timed out after 0.15 s.' } })
  })

  it('an answer whose body stops arriving also ends as a timed-out network_error', async () => {
    cloud.setRoute('GET', '/api/bridge/cuppings', { status: 200, body: '[1,', contentType: 'application/json', hang: 'body' })
    const result = await api({ timeoutMs: 150 }).request('/api/bridge/cuppings')
    expect(result).toEqual({ ok: false, error: { code: 'network_error', message: 'Request timed out after 0.15 s.' } })
  })

  it('the caller can still cancel a request with its own signal', async () => {
    cloud.setRoute('GET', '/api/bridge/audit-log', { hang: true })
    const controller = new AbortController()
    const pending = api().request('/api/bridge/audit-log', { signal: controller.signal })
    controller.abort()
    const result = await pending
    expect(result.error.code).toBe('network_error')
    expect(result.error.message).not.toMatch(/timed out/)
  })
})
