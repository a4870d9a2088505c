// ctest-resource-lock: realtime
// Coffee profiles and cuppings follow the cloud's announcements of their tables: the real core, the
// fake cloud and the realtime test server on the fixed socket port of a loopback cloud host.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { startRealtimeServer } from '../support/realtimeServer.js'
import { launchBrowser, startProgram } from './support.js'

const TOKEN = 'qmr_live_qualityRealtime-2M'
const CHANNEL = 'private-extension.ext_quillmor'

let program
let chromium
let cloud
let realtime
let page

before(async () => {
  program = await startProgram()
  realtime = await startRealtimeServer({ origin: program.origin })
  cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin, realtimeSecret: realtime.secret })
  chromium = await launchBrowser()
  page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' })
  await page.goto(program.url, { waitUntil: 'load' })
  await page.waitForSelector('[data-testid="connection-input"]')
  await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click('[data-testid="connect-button"]')
  await page.waitForSelector('[data-testid="app-shell"]')
})

after(async () => {
  await chromium?.close()
  await program?.stop()
  await cloud?.close()
  await realtime?.close()
})

test('an announcement of the cuppings or the profiles table brings the new rows in', async () => {
  await realtime.waitForSubscriber(CHANNEL)
  await page.click('[data-testid="nav-cuppings"]')
  await page.waitForSelector('[data-testid="cuppings-empty"]')
  const pullsBefore = cloud.calls('/api/bridge/coffee-profiles').length

  cloud.store.cuppings.push({ id: 51, coffee_name_snapshot: 'Sidama', cupping_date: '2026-03-05', total_score: 87.5, updated_at: '2026-03-05T09:00:00Z' })
  realtime.announce('ext_quillmor_cuppings', { kind: 'created' })
  await page.waitForFunction(() => document.querySelector('[data-testid="cuppings-count"]')?.textContent.trim() === 'Shown: 1')
  const [row] = await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('cuppings_list', {}))
  assert.equal(row.id, 51)
  // Only the table that changed is pulled again.
  assert.equal(cloud.calls('/api/bridge/coffee-profiles').length, pullsBefore)

  await page.click('[data-testid="nav-profiles"]')
  await page.waitForSelector('[data-testid="profiles-empty"]')
  cloud.store.coffeeProfiles.push({ id: 61, name: 'Sidama filter', updated_at: '2026-03-05T09:00:00Z' })
  realtime.announce('ext_quillmor_roast_profiles', { kind: 'updated' })
  await page.waitForFunction(() => document.querySelector('[data-testid="profile-name"]')?.textContent.trim() === 'Sidama filter')
})

test('after the socket drops and comes back, what was announced meanwhile is caught up with one pull', async () => {
  await realtime.waitForSubscriber(CHANNEL)
  await page.click('[data-testid="nav-cuppings"]')
  await page.waitForSelector('[data-testid="cuppings-count"]')
  const shown = () => page.evaluate(() => document.querySelector('[data-testid="cuppings-count"]')?.textContent.trim())
  const before = await shown()

  realtime.dropAll()
  await realtime.waitForNoSubscribers(CHANNEL)
  // Announced while no socket listened: lost, unless the page catches up on its own.
  cloud.store.cuppings.push({ id: 52, coffee_name_snapshot: 'Guji', cupping_date: '2026-03-06', total_score: 86, updated_at: '2026-03-06T09:00:00Z' })
  realtime.announce('ext_quillmor_cuppings', { kind: 'created' })
  await realtime.waitForSubscriber(CHANNEL)
  await page.waitForFunction((previous) => document.querySelector('[data-testid="cuppings-count"]')?.textContent.trim() !== previous, before)
  const rows = await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('cuppings_list', {}))
  assert.ok(rows.some((row) => row.id === 52))
})
