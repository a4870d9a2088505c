// The device connections soaked from outside: the real program (the loopback host) reads every
// connector at once from real peers on loopback (bench/soak/peers.mjs) while each peer pushes ten
// new values a second. It prints, per connector:
//   soak      readings, wrong ones, how old each reading is when it reaches the page's socket
//             (median, 95th percentile, largest), the longest gap between readings, errors seen;
//   restart   seconds from the peer being back to the first reading of a value it sent since;
//   bad       seconds from one wrong message to the first reading of a value sent after it;
//   cycles    threads, descriptors and memory of the program around start/stop cycles.
// usage: node bench/connector_soak.mjs [--seconds 300] [--cycles 20]   (QUILLMOR_BINARY: the program)
// Exits 1 when a reading was wrong, a connector did not come back, or threads or descriptors stayed.
import { createRequire } from 'node:module'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { startCore } from './soak/core.mjs'
import { removePeerFiles, startPeers } from './soak/peers.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const root = resolve(here, '..')
const require = createRequire(join(root, 'web', 'package.json'))
const { WebSocket, WebSocketServer } = require('ws')
const { values: options } = parseArgs({ options: { seconds: { type: 'string', default: '300' }, cycles: { type: 'string', default: '20' } } })
const soakSeconds = Number(options.seconds)
const cycles = Number(options.cycles)
const binary = process.env.QUILLMOR_BINARY ?? join(root, 'build', 'src', 'quillmor')
const PUSH_MS = 100
const RECOVERY_LIMIT_MS = 60000

const sleep = (ms) => new Promise((done) => setTimeout(done, ms))
const seconds = (ms) => (ms / 1000).toFixed(2)
const percentile = (sorted, p) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))] : NaN)
const failures = []

const core = await startCore(binary, WebSocket)
const peers = await startPeers(WebSocketServer)
const pusher = setInterval(() => peers.forEach((peer) => peer.push()), PUSH_MS)

// Readings of every session, by profile id; waiters look for the first fresh one.
const watch = new Map(peers.map((peer) => [peer.profile.id, { peer, readings: [], wrong: [], lastAt: null, longestGap: 0, waiters: new Set() }]))
const errors = []
core.listen((event, payload, at) => {
  if (event === 'hardware:error') errors.push({ at, ...payload })
  if (event !== 'hardware:samples') return
  const entry = watch.get(payload[0]?.machineProfile)
  if (!entry) return
  const bt = payload.find((sample) => sample.metric === 'bt')
  const et = payload.find((sample) => sample.metric === 'et')
  if (!bt || !et) return
  const { feed } = entry.peer
  if (!feed.isRight(bt.value, et.value) || bt.quality !== 'ok' || et.quality !== 'ok') {
    entry.wrong.push({ at, bt: bt.value, et: et.value, quality: bt.quality })
    return
  }
  if (entry.lastAt !== null) entry.longestGap = Math.max(entry.longestGap, at - entry.lastAt)
  entry.lastAt = at
  const setAt = feed.setAt.get(bt.value)
  entry.readings.push(at - setAt)
  for (const waiter of entry.waiters) waiter(setAt, at)
})

/** performance.now() of the first reading of a value the peer set at or after `since`; null when none comes. */
function firstFreshReading(peer, since, within = RECOVERY_LIMIT_MS) {
  const entry = watch.get(peer.profile.id)
  return new Promise((done) => {
    const waiter = (setAt, at) => {
      if (setAt < since) return
      finish(at)
    }
    const timer = setTimeout(() => finish(null), within)
    const finish = (at) => {
      clearTimeout(timer)
      entry.waiters.delete(waiter)
      done(at)
    }
    entry.waiters.add(waiter)
  })
}

// Session threads carry the name "hw:…"; a connector's helper threads inherit it.
const sessionThreads = () => core.threadNames().filter((name) => name.startsWith('hw:')).length

async function startSession(peer) {
  const since = performance.now()
  const fresh = firstFreshReading(peer, since)
  await core.invoke('hardware_start', { profile: peer.profile, primary: false })
  const at = await fresh
  if (at === null) throw new Error(`${peer.name}: no reading after the start`)
  return at - since
}

// Soak: every connector at once.
for (const peer of peers) await startSession(peer)
const before = core.resources()
for (const entry of watch.values()) Object.assign(entry, { readings: [], wrong: [], lastAt: null, longestGap: 0 })
errors.length = 0
console.log(`soak: ${peers.length} sessions, ${1000 / PUSH_MS} pushes a second each, ${soakSeconds} s`)
for (let left = soakSeconds; left > 0; left -= 30) {
  await sleep(Math.min(30, left) * 1000)
  const counts = [...watch.values()].map((entry) => `${entry.peer.name} ${entry.readings.length}`)
  const now = core.resources()
  console.log(`  ${soakSeconds - Math.max(0, left - 30)} s: ${counts.join(', ')}; ${now.threads} threads, ${now.fds} descriptors, ${now.rssKb} kB`)
}
const after = core.resources()
console.log('connector      readings  wrong  age ms median/p95/max  longest gap s')
for (const { peer, readings, wrong, longestGap } of watch.values()) {
  const ages = [...readings].sort((a, b) => a - b)
  const ageText = `${percentile(ages, 50).toFixed(0)}/${percentile(ages, 95).toFixed(0)}/${ages[ages.length - 1]?.toFixed(0)}`
  console.log(`${peer.name.padEnd(14)} ${String(readings.length).padStart(8)} ${String(wrong.length).padStart(6)}  ${ageText.padStart(21)}  ${seconds(longestGap).padStart(13)}`)
  if (wrong.length) failures.push(`${peer.name}: ${wrong.length} wrong readings, first ${JSON.stringify(wrong[0])}`)
  if (readings.length < soakSeconds * 5) failures.push(`${peer.name}: only ${readings.length} readings in ${soakSeconds} s`)
}
console.log(`errors during the soak: ${errors.length}; threads ${before.threads} -> ${after.threads}, descriptors ${before.fds} -> ${after.fds}, memory ${before.rssKb} -> ${after.rssKb} kB`)

// Recovery: each peer restarted, then one wrong message, while the other sessions run on.
console.log('connector      restart s  bad message s  errors  sessions running')
for (const peer of peers) {
  const entry = watch.get(peer.profile.id)
  const errorsBefore = errors.length
  await peer.stop()
  await sleep(3000)
  await peer.start()
  const back = performance.now()
  const restarted = await firstFreshReading(peer, back)
  await sleep(1000)
  const sent = performance.now()
  peer.bad()
  const afterBad = await firstFreshReading(peer, sent)
  await sleep(1000)
  const running = (await core.invoke('hardware_sessions')).length
  const restartText = restarted === null ? 'none' : seconds(restarted - back)
  const badText = afterBad === null ? 'none' : seconds(afterBad - sent)
  console.log(`${peer.name.padEnd(14)} ${restartText.padStart(9)}  ${badText.padStart(12)}  ${String(errors.length - errorsBefore).padStart(6)}  ${running}`)
  if (restarted === null) failures.push(`${peer.name}: no fresh reading within ${RECOVERY_LIMIT_MS / 1000} s of the peer's restart`)
  if (afterBad === null) failures.push(`${peer.name}: no fresh reading within ${RECOVERY_LIMIT_MS / 1000} s of one wrong message`)
  if (running !== peers.length) failures.push(`${peer.name}: ${running} sessions of ${peers.length} after its recovery`)
  if (entry.wrong.length) failures.push(`${peer.name}: ${entry.wrong.length} wrong readings by the end of its recovery, first ${JSON.stringify(entry.wrong[0])}`)
}

// Start/stop cycles, one connector at a time, after every connector has run once.
await core.invoke('hardware_stop')
await sleep(1000)
const idle = core.resources()
console.log(`cycles: ${cycles} start/stop cycles per connector from ${idle.threads} threads, ${idle.fds} descriptors, ${idle.rssKb} kB`)
console.log('connector      start s median/max  threads  descriptors  memory kB')
for (const peer of peers) {
  const starts = []
  const from = core.resources()
  for (let i = 0; i < cycles; i++) {
    starts.push(await startSession(peer))
    await core.invoke('hardware_stop_one', { profileId: peer.profile.id })
  }
  await sleep(500)
  const to = core.resources()
  starts.sort((a, b) => a - b)
  console.log(
    `${peer.name.padEnd(14)} ${`${seconds(percentile(starts, 50))}/${seconds(starts[starts.length - 1])}`.padStart(18)}  ${`${from.threads}->${to.threads}`.padStart(7)}  ${`${from.fds}->${to.fds}`.padStart(11)}  ${from.rssKb}->${to.rssKb}`,
  )
}
const end = core.resources()
console.log(`after all cycles: ${end.threads} threads, ${end.fds} descriptors, ${end.rssKb} kB; session threads left: ${sessionThreads()}`)
if (end.threads > idle.threads) failures.push(`threads ${idle.threads} -> ${end.threads} over the cycles`)
if (end.fds > idle.fds) failures.push(`descriptors ${idle.fds} -> ${end.fds} over the cycles`)
if (sessionThreads() !== 0) failures.push(`${sessionThreads()} session threads left after every session stopped`)

clearInterval(pusher)
for (const peer of peers) await peer.stop()
await core.stop()
removePeerFiles()
console.log(failures.length ? `FAULTS:\n  ${failures.join('\n  ')}` : 'no fault found')
process.exit(failures.length ? 1 : 0)
