// What the window's live-roast tests share: waiting through a page the driver may briefly lose, and
// an offline program with one weighed batch queued for today, the detectors off so the test marks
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

export async function offlineWithWeighedBatch(page, batchNumber) {
  const invoke = invokeIn(page)
  await page.click(testId('use-offline'))
  await page.waitForSelector(testId('app-shell'))
  await invoke('settings_set', { key: 'autoDetect.enabled', value: 'false' })
  await invoke('settings_set', { key: 'charge.autoStartEnabled', value: 'false' })
  const d = new Date()
  const input = {
    dry_inventory_id: -5,
    green_weight_kg: 12,
    scheduled_date: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`,
    scheduled_time: '08:00',
    bean_name_snapshot: 'Finca Lerida',
    batch_number: batchNumber,
  }
  const { schedule } = await invoke('schedules_create_local', { input, outboxPayload: '{}', allocations: null })
  await invoke('schedules_mark_weighed_local', { scheduleLocalNum: schedule.local_num, actualGreenKg: 12 })
  await page.reload()
  await page.waitForSelector(testId('app-shell'))
}
