// A cupping entered here while connected reaches the fake cloud through the outbox drain, once,
// with its fields and its event uuid, and takes the cloud's id.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { invokeNative as invoke, launchBrowser, startProgram } from './support.js'

const TOKEN = 'qmr_live_qualityDrain-7Q'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

const testId = (id) => `[data-testid="${id}"]`

async function choose(page, selectId, optionText) {
  await page.click(`${testId(selectId)} .v-field`)
  await page.locator('.v-overlay--active .v-list-item', { hasText: optionText }).first().click()
  await page.waitForSelector('.v-overlay--active .v-list-item', { state: 'hidden', timeout: 5000 }).catch(() => {})
}

async function waitFor(check, what, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 200))
  }
}

test('a cupping saved while connected is POSTed once with its fields and takes the cloud id', async () => {
  const program = await startProgram()
  const page = await chromium.browser.newPage({ viewport: { width: 1400, height: 900 }, locale: 'en-GB' })
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  const errors = []
  page.on('pageerror', (error) => errors.push(String(error)))
  try {
    await page.goto(program.url, { waitUntil: 'load' })
    await page.waitForSelector(testId('connection-input'))
    await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click(testId('connect-button'))
    await page.waitForSelector(testId('app-shell'))

    const roast = { roast_schedule_id: 41, meta: { bean_name: 'Kochere', batch_number: 'B-12' }, started_at: new Date().toISOString() }
    await invoke(page, 'roasts_insert', { localUuid: '5a1e7c2d-3b4f-4c6d-8e9f-0a1b2c3d4e5f', payloadJson: JSON.stringify(roast) })
    await page.click(testId('nav-cuppings'))
    await page.click(testId('cupping-add'))
    await page.waitForSelector(testId('cupping-roast-picker'))
    await choose(page, 'cupping-roast-picker', 'Kochere · B-12')
    await page.click(testId('cupping-save'))
    await page.waitForSelector(testId('cupping-form'), { state: 'hidden' })

    const [post] = await waitFor(() => {
      const posts = cloud.calls('/api/bridge/cuppings').filter((r) => r.method === 'POST')
      return posts.length > 0 && posts
    }, 'the cupping POST')
    const stored = await waitFor(async () => {
      const [row] = await invoke(page, 'cuppings_list')
      return row?.id !== null && row?.id !== undefined && row
    }, 'the cloud id on the stored cupping')

    assert.equal(Object.keys(post.json).length, 23, 'the 22 fields and the event uuid')
    assert.equal(post.json.roast_schedule_id, 41)
    assert.equal(post.json.cupping_date, stored.cupping_date)
    assert.equal(post.json.total_score, undefined)
    assert.match(post.json.didadir_event_uuid, /^[0-9a-f-]{36}$/)
    assert.equal(stored.id, cloud.store.postedCuppings[0].id)
    assert.equal(stored.sync_status, 'synced')
    const left = (await invoke(page, 'inventory_outbox_pending')).filter((e) => e.event_type === 'cupping.upsert')
    assert.deepEqual(left, [])
    assert.equal(cloud.calls('/api/bridge/cuppings').filter((r) => r.method === 'POST').length, 1)
    assert.deepEqual(errors, [])
  } finally {
    await page.close()
    await cloud.close()
    await program.stop()
  }
})
