// A weighed batch waiting on the live screen of a page in offline mode, and its start: the ground of
// the browser tests that run a roast against the real core.
import { enterApp, invokeNative, openProgramPage, waitFor } from './support.js'

export const testId = (id) => `[data-testid="${id}"]`
const pad = (n) => String(n).padStart(2, '0')
export const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

// Each batch is planned earlier in the day than the one before, so that it is next up.
let nextHour = 10

// A local batch of `kg` green coffee, weighed out, which the page shows next up once it loads.
export async function weighedBatch(page, kg, batch) {
  nextHour -= 1
  const input = {
    dry_inventory_id: -5,
    green_weight_kg: kg,
    scheduled_date: today(),
    scheduled_time: `${pad(nextHour)}:00`,
    bean_name_snapshot: 'Finca Lerida',
    batch_number: batch,
  }
  const { schedule } = await invokeNative(page, 'schedules_create_local', { input, outboxPayload: '{}', allocations: null })
  await invokeNative(page, 'schedules_mark_weighed_local', { scheduleLocalNum: schedule.local_num, actualGreenKg: kg })
  return schedule.local_num
}

// A page in offline mode with a batch of `kg` waiting, whose detectors are off so that only the
// test's clicks mark the roast; `settings` are stored before the page loads again.
export async function openBatchPage(browser, program, { kg, batch, autoDetect = 'false', beforeLoad = null, settings = {} }) {
  const page = await openProgramPage(browser, program, { width: 1440, height: 900 })
  if (beforeLoad) await page.context().addInitScript(beforeLoad)
  const stored = { 'autoDetect.enabled': autoDetect, 'charge.autoStartEnabled': 'false', ...settings }
  for (const [key, value] of Object.entries(stored)) await invokeNative(page, 'settings_set', { key, value })
  const num = await weighedBatch(page, kg, batch)
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  return { page, num }
}

export async function startNextBatch(page, batch) {
  await page.click(testId('nav-live'))
  await waitFor(async () => (await page.locator(testId('next-up-line')).textContent().catch(() => '')).includes(batch), `batch ${batch} next up`, 30000)
  await page.click(testId('start-now'))
  // A locator, not a handle: the browser's inspector keeps the element behind a handle
  // (page.waitForSelector) for the page's whole life, and with it the roast view after it is gone.
  await page.locator(testId('roast-view')).waitFor()
}

/** The one stored roast's payload, once the page has stored it. */
export async function storedPayload(page) {
  await waitFor(async () => (await invokeNative(page, 'roasts_list')).length >= 1, 'the stored roast')
  const [roast] = await invokeNative(page, 'roasts_list')
  return JSON.parse((await invokeNative(page, 'roasts_get', { localUuid: roast.localUuid })).payload)
}

/**
 * The core keeps a charged roast until it is saved or given up, whatever page goes: a test that
 * leaves one charged lets it go, so that the next page on the same program starts with none.
 */
export async function letKeptRoastGo(page) {
  const kept = await invokeNative(page, 'roasts_live_get')
  if (kept) await invokeNative(page, 'roasts_live_release', { uuid: kept.state.uuid })
}
