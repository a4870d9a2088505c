// What the window's live-roast tests share: waiting through a page the driver may briefly lose, and
// an offline program with weighed batches queued for today, the detectors off so the test marks
// the roast itself.

const testId = (id) => `[data-testid="${id}"]`
const pad = (n) => String(n).padStart(2, '0')

export async function until(check, what, timeoutMs = 60_000) {
  const deadline = Date.now() + timeoutMs
  let last = null
  for (;;) {
    // While the page is loaded again the driver may answer with an error: that is asking too early.
    const value = await check().catch((error) => void (last = error))
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`)
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

export const invokeIn = (page) => (cmd, args = {}) =>
  page.evaluate(([c, a]) => globalThis.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])

// With several batches, each is planned earlier in the day than the one before, so the last is next up.
export async function offlineWithWeighedBatch(page, ...batchNumbers) {
  const invoke = invokeIn(page)
  await page.click(testId('use-offline'))
  await page.waitForSelector(testId('app-shell'))
  await invoke('settings_set', { key: 'autoDetect.enabled', value: 'false' })
  await invoke('settings_set', { key: 'charge.autoStartEnabled', value: 'false' })
  const d = new Date()
  for (const [i, batchNumber] of batchNumbers.entries()) {
    const input = {
      dry_inventory_id: -5,
      green_weight_kg: 12,
      scheduled_date: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`,
      scheduled_time: `08:${pad(59 - i)}`,
      bean_name_snapshot: 'Finca Lerida',
      batch_number: batchNumber,
    }
    const { schedule } = await invoke('schedules_create_local', { input, outboxPayload: '{}', allocations: null })
    await invoke('schedules_mark_weighed_local', { scheduleLocalNum: schedule.local_num, actualGreenKg: 12 })
  }
  await page.reload()
  await page.waitForSelector(testId('app-shell'))
}

/** Starts a simulated roaster of 200 ms readings; returns its profile. */
export async function startSimulatedRoaster(page, id) {
  const invoke = invokeIn(page)
  const profile = await invoke('hardware_profile_validate', {
    json: JSON.stringify({ id, name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
  await invoke('hardware_start', { profile })
  return profile
}

/**
 * The next batch roasted the way a roaster does it: started from the live screen, charged, marked,
 * dropped after `roastMs` more, weighed out and saved, and the live screen back to waiting (for the
 * next batch, or with nothing left to roast).
 */
export async function roastNextBatch(page, roastMs = 0) {
  const invoke = invokeIn(page)
  const textOf = (selector) => page.evaluate((s) => document.querySelector(s)?.textContent.trim() ?? '', selector)
  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('start-now'))
  const stored = (await invoke('roasts_list')).length
  await page.click(testId('start-now'))
  await page.waitForSelector(testId('roast-view'))
  await until(async () => /\d/.test(await textOf(testId('readout-bt'))), 'a reading')
  for (const type of ['charge', 'dryEnd', 'firstCrackStart']) {
    await page.click(testId(`event-${type}`))
    await until(async () => /\d:\d\d/.test(await textOf(testId(`event-${type}`))), `${type} marked`)
  }
  if (roastMs > 0) await new Promise((resolve) => setTimeout(resolve, roastMs))
  await page.click(testId('event-drop'))
  await page.fill(`${testId('drop-roasted')} input`, '10.2')
  await page.click(testId('drop-save'))
  await page.waitForSelector(testId('drop-dialog'), { state: 'detached' })
  await until(async () => (await invoke('roasts_list')).length === stored + 1, 'the roast stored')
  await page.waitForSelector(testId('roast-view'), { state: 'detached' })
}
