// A realistic offline day reaches a cloud that fails, cuts and delays a seeded share of requests:
// suppliers, beans, lots with edits, write-offs and a delete, schedules through all their steps with
// their roasts, profiles and cuppings. On the way the cloud goes down for longer than five drain
// passes, the core is restarted in the middle of a drain, and a second page on the same core drains
// beside the first. In the end every event is applied exactly once by its event uuid, each batch's
// steps in order, nothing deleted comes back, and nothing is left pending.
// ctest-timeout: 420
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { localPseudoId } from '../../src/modules/inventory/pseudoId.js'
import { catalogueOf, seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { scheduleStore } from '../support/cloudRoutes/schedule.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_syncDay-29'
const DRAIN_INTERVAL_MS = 60_000
let chromium

before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

// A page whose timers the test can run fast: the drain's minute passes on demand.
async function openFastPage(program) {
  const context = await chromium.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-GB' })
  const page = await context.newPage()
  await page.clock.install()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  return page
}

// The day's records, written through the core's own commands while offline. Answers every event
// uuid the day queued, and what the checks need to know about the records.
async function offlineDay(page) {
  const events = []
  const keep = (answer) => {
    events.push(answer.didadir_event_uuid ?? answer.event_uuid)
    return answer
  }
  const suppliers = []
  for (const name of ['Finca Alta', 'Cooperativa Sur']) {
    suppliers.push(keep(await invoke(page, 'inventory_suppliers_create_local', {
      supplierData: JSON.stringify({ name }),
      outboxPayload: JSON.stringify({ name, company_name: name }),
    })).local_uuid)
  }
  const beans = []
  for (const [i, name] of ['Gesha', 'Bourbon', 'Typica'].entries()) {
    const supplier = suppliers[i % suppliers.length]
    beans.push(keep(await invoke(page, 'inventory_beans_create_local', {
      beanData: JSON.stringify({ name, didadir_local_supplier_uuid: supplier }),
      outboxPayload: JSON.stringify({ name, supplier_contact_id: null, didadir_local_supplier_uuid: supplier }),
    })).local_uuid)
  }
  const lots = []
  for (let i = 0; i < 6; i++) {
    const bean = beans[i % beans.length]
    const received = keep(await invoke(page, 'inventory_receive_local', {
      lotData: JSON.stringify({ didadir_local_bean_uuid: bean, lot_number: `L-${i}`, weight_balance: 20000, total_weight: 20000 }),
      outboxPayload: JSON.stringify({ bean_id: null, didadir_local_bean_uuid: bean, weight_grams: 20000, lot_number: `L-${i}` }),
    }))
    lots.push({ uuid: received.lot_local_uuid, lotNumber: `L-${i}`, lastNotes: null })
  }
  for (const [i, lot] of lots.entries()) {
    for (const notes of [`first edit ${i}`, `last edit ${i}`]) {
      keep(await invoke(page, 'inventory_lot_update_local', {
        lotLocalUuid: lot.uuid,
        patchJson: JSON.stringify({ notes }),
        outboxPayload: JSON.stringify({ notes }),
      }))
      lot.lastNotes = notes
    }
    if (i % 2 === 0) {
      keep(await invoke(page, 'inventory_lot_writeoff_local', {
        lotLocalUuid: lot.uuid,
        weightGrams: 500,
        outboxPayload: JSON.stringify({ weight_grams: 500, reason: 'spilled' }),
      }))
    }
  }
  // The lot that reached the cloud yesterday, deleted today.
  const [yesterdays] = (await invoke(page, 'inventory_dry_inventory_list')).filter((row) => row.id === 5001)
  keep(await invoke(page, 'inventory_lot_delete_local', { lotLocalUuid: yesterdays.local_uuid, outboxPayload: JSON.stringify({ lot_id: 5001 }) }))

  // Each batch planned on a lot that has no cloud id yet, weighed, roasted and weighed in.
  const batches = []
  for (const [i, lot] of lots.entries()) {
    const created = keep(await invoke(page, 'schedules_create_local', {
      input: {
        dry_inventory_id: localPseudoId(lot.uuid),
        dry_inventory_local_uuid: lot.uuid,
        bean_name_snapshot: `Batch ${i}`,
        green_weight_kg: 2,
        scheduled_date: today(),
        scheduled_time: `0${8 + (i % 2)}:${String(10 * i).padStart(2, '0')}`,
        batch_number: `B-${i}`,
      },
      outboxPayload: JSON.stringify({
        dry_inventory_id: null,
        didadir_local_dry_inventory_uuid: lot.uuid,
        bean_name_snapshot: `Batch ${i}`,
        green_weight_kg: 2,
        scheduled_date: today(),
        batch_number: `B-${i}`,
      }),
    }))
    const schedule = created.schedule
    const roast = `5a1e7c2d-3b4f-4c6d-8e9f-00000000000${i}`
    keep(await invoke(page, 'schedules_mark_weighed_local', { scheduleLocalNum: schedule.local_num, actualGreenKg: 2.01 }))
    keep(await invoke(page, 'inventory_outbox_enqueue_generic', {
      eventType: 'schedule.start',
      payloadJson: JSON.stringify({ schedule_id: null, didadir_local_schedule_uuid: schedule.local_uuid, instance_uuid: 'station-1', live_session_uuid: roast, actual_charge_temperature: 201 }),
      localUuid: roast,
    }))
    keep(await invoke(page, 'inventory_outbox_enqueue_generic', {
      eventType: 'roast.complete',
      payloadJson: JSON.stringify({ uuid: roast, roast_schedule_id: null, didadir_local_schedule_uuid: schedule.local_uuid, dry_inventory_id: localPseudoId(lot.uuid), total_seconds: 600 + i }),
      localUuid: roast,
    }))
    keep(await invoke(page, 'schedules_weigh_in_roasted_local', { scheduleLocalNum: schedule.local_num, roastedWeightKg: 1.7 }))
    batches.push({ createEvent: created.event_uuid, roast, lot })
  }
  for (let i = 0; i < 2; i++) {
    keep(await invoke(page, 'inventory_outbox_enqueue_generic', { eventType: 'coffee_profile.upsert', payloadJson: JSON.stringify({ name: `Profile ${i}` }), localUuid: null }))
  }
  for (let i = 0; i < 3; i++) {
    keep(await invoke(page, 'inventory_outbox_enqueue_generic', { eventType: 'cupping.upsert', payloadJson: JSON.stringify({ total_score: 80 + i }), localUuid: null }))
  }
  return { events, lots, batches }
}

// Every application the cloud made, by event uuid.
function appliedByEvent(cloud) {
  const store = cloud.store
  const applied = [
    ...catalogueOf(store).applied.map((entry) => entry.event_uuid),
    ...scheduleStore(store).applied.map((entry) => entry.event_uuid),
    ...(store.postedRoasts ?? []).map((record) => record.didadir_event_uuid ?? null),
    ...(store.postedCoffeeProfiles ?? []).map((record) => record.didadir_event_uuid ?? null),
    ...(store.postedCuppings ?? []).map((record) => record.didadir_event_uuid ?? null),
  ]
  const counts = new Map()
  for (const uuid of applied) counts.set(uuid, (counts.get(uuid) ?? 0) + 1)
  return counts
}

const pendingOf = (page) => invoke(page, 'inventory_outbox_pending')

// The page's minute timer runs at once. A jump of a minute also ends every request still waiting
// for its answer (the cloud client gives up after 30 s), so the clock moves only while nothing is
// on its way to the cloud.
async function runMinute(page, cloud) {
  await waitFor(async () => cloud.inFlight() === 0, 'the cloud to answer what is on its way', 30_000)
  await page.clock.fastForward(DRAIN_INTERVAL_MS)
}

// Runs the page's minutes until `done` holds, giving each pass a moment to run.
async function runMinutesUntil(page, cloud, done, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs
  while (!(await done())) {
    if (Date.now() > deadline) {
      const seen = cloud.calls().slice(-12).map((r) => `${r.method} ${r.path}`)
      const pending = (await pendingOf(page)).slice(0, 5).map((e) => [e.event_type, e.attempts, e.last_error])
      throw new Error(`timed out waiting for ${what}; last calls ${JSON.stringify(seen)}; pending ${JSON.stringify(pending)}`)
    }
    await runMinute(page, cloud)
    await new Promise((resolve) => setTimeout(resolve, 1000))
  }
}

test('an offline day reaches a failing, cutting and slow cloud exactly once, in order, through an outage, a restart and a second page', async () => {
  const home = mkdtempSync(join(tmpdir(), 'quillmor-day-'))
  let program = await startProgram({ home })
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  const pages = []
  try {
    seedCatalogue(cloud.store, { beans: [{ id: 5000, data: { name: 'Yesterday' } }], lots: [{ id: 5001, bean_id: 5000, available_kg: 9 }] })
    let page = await openFastPage(program)
    pages.push(page)
    await enterApp(page)
    // This host's first-connect choice is made already, so the regular drain sends the day.
    await invoke(page, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    // Yesterday's pull left the cloud's lot here.
    const at = Date.now()
    await invoke(page, 'inventory_upsert_dry_inventory', {
      rows: [{ id: 5001, data: JSON.stringify({ bean_id: 5000, weight_balance: 9000 }), created_at: at, updated_at: at }],
    })
    const day = await offlineDay(page)
    assert.ok(day.events.length > 60, `the day queued ${day.events.length} events`)
    assert.equal(new Set(day.events).size, day.events.length)

    // The cloud fails 20 %, cuts 10 % after doing the work and delays 10 % by three seconds.
    cloud.setChaos({
      seed: 29,
      fail: 0.2,
      close: 0.1,
      delay: 0.1,
      delayMs: 3000,
      applies: (req) => req.path !== '/api/bridge/hello' && !req.path.startsWith('/api/bridge/broadcasting/'),
    })

    // Connect from offline mode through Preferences: the engine keeps its timer and its triggers.
    await page.click('[data-testid="connection-pill"]')
    await page.click('[data-testid="cloud-connect"]')
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')

    const applied = () => [...appliedByEvent(cloud).values()].reduce((a, b) => a + b, 0)
    await runMinutesUntil(page, cloud, async () => applied() >= 12, 'the first dozen events to reach the cloud', 120_000)

    // An outage longer than five drain passes only delays: no event is counted or capped by it.
    cloud.setDown(true)
    // Each pass meets the dead cloud at its first event and ends; the next minute starts another.
    let before = null
    for (let pass = 0; pass < 7; pass++) {
      const tried = cloud.calls().length
      await runMinutesUntil(page, cloud, async () => cloud.calls().length > tried, `drain pass ${pass + 1} against the dead cloud`, 60_000)
      // Counted from the first pass that found the cloud gone (one sent before it may still have been answered).
      before ??= new Map((await pendingOf(page)).map((event) => [event.event_uuid, event.attempts]))
    }
    for (const event of await pendingOf(page)) {
      assert.equal(event.attempts, before.get(event.event_uuid) ?? 0, `${event.event_type} was counted for the outage`)
    }
    // The details say why each event waits: none is left without a reason on screen.
    await page.click('[data-testid="sync-pill"]')
    await page.waitForSelector('[data-testid="sync-details-row"]')
    const reasons = await page.locator('[data-testid="sync-details-row"]').evaluateAll((rows) =>
      rows.map((row) => ({
        waiting: row.querySelector('[data-testid="sync-waiting"]')?.textContent.trim() ?? '',
        error: row.querySelector('.sync-details__error')?.textContent.trim() ?? '',
      })),
    )
    assert.ok(reasons.length > 0)
    for (const reason of reasons) assert.ok(reason.waiting !== '' || reason.error.replace('—', '').trim() !== '', JSON.stringify(reason))
    assert.ok(reasons.some((reason) => /could not be reached/.test(reason.waiting)), 'the outage is named')
    await page.keyboard.press('Escape')
    cloud.setDown(false)

    // The core stops in the middle of a drain and starts again on the same port and data.
    const sent = cloud.calls().length
    await runMinutesUntil(page, cloud, async () => cloud.calls().length > sent, 'a drain pass to be under way', 60_000)
    await program.stop()
    program = await startProgram({ home, port: program.port })
    await page.goto(program.url, { waitUntil: 'load' })
    await page.waitForSelector('[data-testid="app-shell"]')

    // A second page on the same core drains beside the first.
    const second = await openProgramPage(chromium.browser, program)
    pages.push(second)
    await second.waitForSelector('[data-testid="app-shell"]')

    await runMinutesUntil(
      page,
      cloud,
      async () => {
        const pending = await pendingOf(page)
        // An event the cloud refused five times waits for the user, as the details say: retry all.
        if (pending.some((event) => event.attempts >= 5)) {
          await page.click('[data-testid="sync-pill"]')
          await page.click('[data-testid="sync-retry-all"]')
          await page.keyboard.press('Escape')
        }
        await second.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))
        return pending.length === 0
      },
      'the outbox to empty',
      240_000,
    )

    // Every event applied exactly once by its uuid; nothing applied without one.
    const counts = appliedByEvent(cloud)
    for (const uuid of day.events) assert.equal(counts.get(uuid), 1, `event ${uuid} applied ${counts.get(uuid) ?? 0} times`)
    assert.equal(counts.size, day.events.length, 'nothing else was applied')

    // Each batch's steps in order, ending done; its roast names the batch and the lot by cloud id.
    const schedule = scheduleStore(cloud.store)
    const catalogue = catalogueOf(cloud.store)
    for (const batch of day.batches) {
      const id = schedule.applied.find((entry) => entry.event_uuid === batch.createEvent).id
      const steps = schedule.applied.filter((entry) => entry.id === id).map((entry) => entry.action)
      assert.deepEqual(steps, ['create', 'mark-weighed', 'start', 'weigh-in-roasted'], `batch ${id}`)
      assert.equal(schedule.rows.find((row) => String(row.id) === id).status, 'done')
      const roast = cloud.store.postedRoasts.find((record) => record.uuid === batch.roast)
      assert.equal(String(roast.roast_schedule_id), id)
      const [localLot] = (await invoke(page, 'inventory_dry_inventory_list')).filter((row) => row.local_uuid === batch.lot.uuid)
      assert.ok(localLot.id > 0)
      assert.equal(roast.dry_inventory_id, localLot.id)
      // The lot's edits in order: the cloud has the last one.
      assert.equal(catalogue.lots.find((lot) => lot.id === localLot.id).notes, batch.lot.lastNotes)
    }

    // The lot deleted offline stays deleted, here and in the cloud, after more pulls.
    assert.equal(catalogue.lots.some((lot) => lot.id === 5001), false)
    // A lot new in the cloud marks the landing of a pull made after the day.
    seedCatalogue(cloud.store, { lots: [{ id: 5999, bean_id: 5000, available_kg: 1 }] })
    cloud.setChaos(null)
    await page.reload({ waitUntil: 'load' })
    await page.waitForSelector('[data-testid="app-shell"]')
    await waitFor(async () => (await invoke(page, 'inventory_dry_inventory_list')).some((row) => row.id === 5999), 'a pull after the day to land', 60_000)
    assert.equal((await invoke(page, 'inventory_dry_inventory_list')).some((row) => row.id === 5001), false)
    assert.deepEqual(await pendingOf(page), [])
    for (const each of pages) assert.deepEqual(each.pageErrors, [])
  } finally {
    for (const each of pages) await each.context().close().catch(() => {})
    await cloud.close()
    await program.stop()
    rmSync(home, { recursive: true, force: true })
  }
})
