// The cloud client's cost per request over loopback HTTP: the same GET to the fake cloud through the
// client (headers, time-out guard, status handling, JSON) and through a bare fetch that only reads
// and parses the body, measured in the same run. Runs from web/ so the page's modules resolve.
import { createCloudApi } from '../../web/src/modules/cloud/createCloudApi.js'
import { startFakeCloud } from '../../web/tests/support/fakeCloud.js'

const TOKEN = 'qmr_live_bench'
const REQUESTS = 2000
const ROUNDS = 5
const PATH = '/api/bridge/greens'
const ROWS = Array.from({ length: 50 }, (_, i) => ({ id: i + 1, name: `Lot ${i + 1}`, weight_balance: 60000 - i }))

const cloud = await startFakeCloud({ tokens: [TOKEN] })
cloud.setRoute('GET', PATH, { body: ROWS })
const api = createCloudApi({ connection: { host: cloud.host, token: TOKEN } })

async function viaClient() {
  const result = await api.request(PATH)
  if (!result.ok) throw new Error(result.error.message)
}

async function viaFetch() {
  const response = await fetch(cloud.url + PATH, { headers: { Authorization: `Bearer ${TOKEN}`, Accept: 'application/json' } })
  JSON.parse(await response.text())
}

async function perRequestMs(send) {
  const start = performance.now()
  for (let i = 0; i < REQUESTS; i++) await send()
  return (performance.now() - start) / REQUESTS
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

// Warm both paths (connection pool, JIT) before measuring, then alternate rounds so drift hits both.
await perRequestMs(viaFetch)
await perRequestMs(viaClient)
const ours = []
const reference = []
for (let round = 0; round < ROUNDS; round++) {
  reference.push(await perRequestMs(viaFetch))
  ours.push(await perRequestMs(viaClient))
  cloud.requests.length = 0
}
const o = median(ours)
const r = median(reference)
console.log(`cloud request over loopback: client ${(o * 1000).toFixed(0)} µs, bare fetch ${(r * 1000).toFixed(0)} µs, ratio ${(o / r).toFixed(2)}x`)
await cloud.close()
