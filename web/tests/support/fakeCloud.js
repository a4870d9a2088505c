// A stand-in for the cloud's REST API under /api/bridge/, served on 127.0.0.1 at a free port.
// It checks bearer tokens like the cloud does, answers the page's cross-origin calls for one page
// origin, records every request for assertions, and lets a test script any answer: a status, a
// body of any content type, a delay, or no answer at all.
//
//   const cloud = await startFakeCloud({ tokens: { qmr_live_abc: 'Hill Roasters' }, origin })
//   cloud.setRoute('GET', '/api/bridge/schedule/today', { status: 200, body: [] })
//   cloud.setRoute('POST', '/api/bridge/schedules/:id/cancel', (req) => ({ body: { id: req.params.id } }))
//   cloud.setRoute('GET', '/api/bridge/beans', { hang: true })           // never answers
//   cloud.setRoute('GET', '/api/bridge/beans', { hang: 'body', body: '[' }) // headers, then stalls
//   cloud.setRoute('GET', '/api/bridge/beans', { drop: true })           // connection cut, no answer
//   cloud.setChaos({ seed: 7, fail: 0.2, close: 0.1, delay: 0.1, delayMs: 3000, applies: (req) => ... })
//                  // a seeded share of matching requests answers 500 unapplied, is applied and then
//                  // cut before its answer, or is answered late; setChaos(null) ends it
//   const cloud = await startFakeCloud({ tokens: { qmr_live_a: 'Alpha', qmr_live_b: 'Beta' } })
//   cloud.storeOf('Beta')  // each tenant has its own records, ids from 1000 as every tenant's
//   cloud.callsOf('Beta')  // the requests made with a token of that tenant
//   // hello names each tenant with an id (1, 2, ... in the order given) and its name; a tenant
//   // given as { name, id: null } has no id to give, and one renamed keeps its id and records:
//   const cloud = await startFakeCloud({ tokens: { qmr_live_a: { name: 'Alpha', id: 41 } } })
//   cloud.renameTenant('Alpha', 'Alpha GmbH')
//   cloud.revokeToken('qmr_live_a')  // answered 401 from now on
//   cloud.setDown(true)  // every request cut without an answer (an outage), until setDown(false)
//   ... cloud.requests ...
//   await cloud.close()
import http from 'node:http'
import { readdirSync } from 'node:fs'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { REALTIME_TEST_APP_SECRET } from './realtimeAuth.js'

export const DEFAULT_TENANT_NAME = 'Fake Roastery'

const CORS_ALLOW_HEADERS = 'Authorization, Content-Type, Accept'
const CORS_ALLOW_METHODS = 'GET, POST, PUT, PATCH, DELETE, OPTIONS'

// The routes every fake cloud starts with. Each area of the cloud (catalogue, schedule, team ...)
// adds its endpoints in a module of its own under cloudRoutes/ (see loadAreaRoutes), or a test
// scripts one with setRoute. A handler gets the request record (with params, token, authorised
// and tenantName) and returns an answer.
const DEFAULT_ROUTES = [
  {
    method: 'POST',
    path: '/api/bridge/hello',
    handle: (req) =>
      req.authorised
        ? { status: 200, body: { tenant: req.tenantCard } }
        : { status: 401, body: { message: 'This connection token is not recognised.' } },
  },
]

// Every module in cloudRoutes/ exports `default (store) => [{ method, path, handle }]`. `store` is
// one plain object per fake cloud that the areas keep their records in (cloud.store in tests), so
// a POST is seen by the next GET of the same cloud.
const AREA_ROUTE_DIR = fileURLToPath(new URL('./cloudRoutes/', import.meta.url))
const AREA_ROUTE_MODULES = await Promise.all(
  safeReaddir(AREA_ROUTE_DIR)
    .filter((name) => name.endsWith('.js'))
    .sort()
    .map(async (name) => (await import(pathToFileURL(AREA_ROUTE_DIR + name).href)).default),
)

function safeReaddir(dir) {
  try {
    return readdirSync(dir)
  } catch {
    return []
  }
}

// token → tenant name (the tenant's records are kept by the name it was given), and the card hello
// answers for each tenant: { id, name }, without an id for a tenant given none.
function tokenTable(tokens) {
  const entries = Array.isArray(tokens) ? tokens.map((token) => [token, DEFAULT_TENANT_NAME]) : Object.entries(tokens ?? {})
  const accepted = new Map()
  const cards = new Map()
  for (const [token, given] of entries) {
    const name = typeof given === 'string' ? given : given.name
    accepted.set(token, name)
    if (cards.has(name)) continue
    const id = typeof given === 'string' || given.id === undefined ? cards.size + 1 : given.id
    cards.set(name, id === null ? { name } : { id, name })
  }
  return { accepted, cards }
}

function compilePath(path) {
  const names = []
  const pattern = path
    .split('/')
    .map((segment) => {
      if (!segment.startsWith(':')) return segment.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
      names.push(segment.slice(1))
      return '([^/]+)'
    })
    .join('/')
  const regex = new RegExp(`^${pattern}$`)
  return (candidate) => {
    const match = regex.exec(candidate)
    if (!match) return null
    return Object.fromEntries(names.map((name, i) => [name, decodeURIComponent(match[i + 1])]))
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// A small seeded generator (mulberry32): the same seed gives the same run of chaos.
function seededRandom(seed) {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = []
    req.on('data', (chunk) => chunks.push(chunk))
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')))
    req.on('error', reject)
  })
}

function parseJsonOrUndefined(text) {
  if (!text) return undefined
  try {
    return JSON.parse(text)
  } catch {
    return undefined
  }
}

/**
 * tokens: a list of accepted bearer tokens, or { token: tenant name }
 * origin: the page origin allowed to call cross-origin: the loopback host's ("http://127.0.0.1:5123"),
 *   or the program window's own page ("quillmor://app"), or null
 * realtimeSecret: the secret channel authorisations are signed with; pass the realtime server's own
 *   (server.secret) so that only this cloud's pages can subscribe there
 */
export async function startFakeCloud({ tokens = [], origin = null, realtimeSecret = REALTIME_TEST_APP_SECRET } = {}) {
  const { accepted, cards } = tokenTable(tokens)
  const requests = []
  // Each tenant (roastery) keeps its records apart, numbered from the same first ids as every
  // other tenant's, as the cloud's do. `store` is the first tenant's (cloud.store in tests).
  const stores = new Map()
  const tenantRoutes = new Map()
  const firstTenant = accepted.size > 0 ? [...accepted.values()][0] : DEFAULT_TENANT_NAME
  const storeOf = (tenant) => {
    if (!stores.has(tenant)) stores.set(tenant, {})
    return stores.get(tenant)
  }
  const store = storeOf(firstTenant)
  const compiled = (routes) => routes.map((route) => ({ method: route.method.toUpperCase(), match: compilePath(route.path), handle: route.handle }))
  // Routes of a request that names no tenant (no or an unknown token) are the first tenant's.
  const areaRoutesOf = (tenant) => {
    const name = tenant ?? firstTenant
    if (!tenantRoutes.has(name)) tenantRoutes.set(name, compiled(AREA_ROUTE_MODULES.flatMap((build) => build(storeOf(name), { realtimeSecret }))))
    return tenantRoutes.get(name)
  }
  areaRoutesOf(firstTenant)
  const defaultRoutes = compiled(DEFAULT_ROUTES)
  // Answers a test scripted, for every tenant; a null handle takes the route away.
  const overrides = []
  let chaos = null
  let down = false
  const chaosLog = []

  function setRoute(method, path, answer) {
    const key = `${method.toUpperCase()} ${path}`
    const at = overrides.findIndex((route) => route.key === key)
    if (at >= 0) overrides.splice(at, 1)
    const handle = answer === null || answer === undefined ? null : typeof answer === 'function' ? answer : () => answer
    overrides.unshift({ key, method: method.toUpperCase(), match: compilePath(path), handle })
  }

  function resetRoutes() {
    overrides.length = 0
  }

  function corsHeaders() {
    return origin ? { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' } : {}
  }

  function findRoute(method, path, tenant) {
    for (const route of [...overrides, ...defaultRoutes, ...areaRoutesOf(tenant)]) {
      if (route.method !== method) continue
      const params = route.match(path)
      if (params) return route.handle ? { route, params } : null
    }
    return null
  }

  async function send(res, answer) {
    // Either way the socket stays open until the test closes the cloud.
    if (answer.hang === true) return
    if (answer.delayMs) await sleep(answer.delayMs)
    if (answer.drop) {
      res.socket?.destroy()
      return
    }
    const status = answer.status ?? 200
    const headers = { ...corsHeaders(), ...(answer.headers ?? {}) }
    let payload = ''
    if (typeof answer.body === 'string') {
      payload = answer.body
      headers['Content-Type'] = answer.contentType ?? 'text/plain; charset=utf-8'
    } else if (answer.body !== undefined) {
      payload = JSON.stringify(answer.body)
      headers['Content-Type'] = answer.contentType ?? 'application/json'
    } else if (answer.contentType) {
      headers['Content-Type'] = answer.contentType
    }
    if (answer.hang === 'body') {
      res.writeHead(status, { ...headers, 'Content-Length': String(Buffer.byteLength(payload) + 1) })
      res.write(payload)
      return
    }
    res.writeHead(status, headers)
    res.end(status === 204 || status === 304 ? undefined : payload)
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'http://fake-cloud')
    const body = await readBody(req)
    const record = {
      method: req.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers: { ...req.headers },
      body,
      json: parseJsonOrUndefined(body),
    }
    requests.push(record)

    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        ...corsHeaders(),
        'Access-Control-Allow-Headers': CORS_ALLOW_HEADERS,
        'Access-Control-Allow-Methods': CORS_ALLOW_METHODS,
        'Access-Control-Max-Age': '600',
      })
      res.end()
      return
    }

    const bearer = /^Bearer (.+)$/.exec(req.headers.authorization ?? '')
    const token = bearer ? bearer[1] : null
    const authorised = token !== null && accepted.has(token)
    const tenantName = authorised ? accepted.get(token) : null
    record.tenantName = tenantName
    record.tenantCard = tenantName === null ? null : (cards.get(tenantName) ?? { name: tenantName })
    const found = findRoute(req.method, url.pathname, tenantName)
    if (!found) {
      await send(res, authorised ? { status: 404, body: { message: 'Not found.' } } : { status: 401, body: { message: 'Unauthenticated.' } })
      return
    }
    const context = { ...record, params: found.params, token, authorised, tenantName }
    if (down) {
      res.socket?.destroy()
      return
    }
    if (chaos && chaos.applies(context)) {
      const roll = chaos.random()
      if (roll < chaos.fail) {
        chaosLog.push({ kind: 'fail', method: req.method, path: url.pathname })
        await send(res, { status: 500, body: { message: 'Chaos: failed.' } })
        return
      }
      if (roll < chaos.fail + chaos.close) {
        // The cloud did the work; the answer is lost on the way back.
        chaosLog.push({ kind: 'close', method: req.method, path: url.pathname })
        await found.route.handle(context)
        res.socket?.destroy()
        return
      }
      if (roll < chaos.fail + chaos.close + chaos.delay) {
        chaosLog.push({ kind: 'delay', method: req.method, path: url.pathname })
        await sleep(chaos.delayMs)
      }
    }
    await send(res, await found.route.handle(context))
  }

  let inFlight = 0
  const server = http.createServer((req, res) => {
    inFlight += 1
    res.once('close', () => (inFlight -= 1))
    handle(req, res).catch((error) => {
      if (!res.headersSent) res.writeHead(500, { ...corsHeaders(), 'Content-Type': 'text/plain' })
      res.end(`fake cloud failed: ${error?.stack ?? error}`)
    })
  })
  await new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(0, '127.0.0.1', resolve)
  })
  const { port } = server.address()
  const host = `127.0.0.1:${port}`

  return {
    host,
    url: `http://${host}`,
    port,
    requests,
    store,
    /** The records of one tenant (by its name), kept apart from every other tenant's. */
    storeOf,
    setRoute,
    resetRoutes,
    /** { seed, fail, close, delay, delayMs, applies(req) } shares of matching requests, or null. */
    setChaos(options) {
      chaos = options
        ? { fail: 0, close: 0, delay: 0, delayMs: 3000, applies: () => true, ...options, random: seededRandom(options.seed ?? 1) }
        : null
    },
    /** What the chaos did, in order: { kind: 'fail' | 'close' | 'delay', method, path }. */
    chaosLog,
    setDown(value) {
      down = Boolean(value)
    },
    /** Requests received and not yet answered or cut. */
    inFlight: () => inFlight,
    /** Requests other than CORS preflights, optionally only those to one path. */
    calls(path) {
      return requests.filter((r) => r.method !== 'OPTIONS' && (path === undefined || r.path === path))
    },
    /** The tenant (by the name it was given) is called `displayName` from now on; nothing else changes. */
    renameTenant(tenant, displayName) {
      cards.set(tenant, { ...(cards.get(tenant) ?? {}), name: displayName })
    },
    /** The token is no longer accepted: every request with it is answered 401. */
    revokeToken(token) {
      accepted.delete(token)
    },
    /** The calls that carried a token of this tenant. */
    callsOf(tenant) {
      return requests.filter((r) => r.method !== 'OPTIONS' && r.tenantName === tenant)
    },
    close() {
      // Hanging answers and kept-alive sockets would hold the close forever.
      server.closeAllConnections()
      return new Promise((resolve) => server.close(() => resolve()))
    },
  }
}
