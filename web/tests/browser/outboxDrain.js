// What the sync tests do with the page's outbox: make a change that waits for the cloud, read what
// waits, and wait for a drain.
import { invokeNative as invoke, waitForNudging } from './support.js'

export const pending = (page) => invoke(page, 'inventory_outbox_pending')

export const createSupplier = (page, name) =>
  invoke(page, 'inventory_suppliers_create_local', { supplierData: JSON.stringify({ name }), outboxPayload: JSON.stringify({ name }) })

// The page drains when it comes back into view.
export const nudge = (page) => page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))

// Waits for the check, bringing the page back into view now and then: a drain that was already
// running when a change was made does not see it, and the next would come only with the timer.
export const drainedUntil = (page, check, what, timeoutMs = 30_000) => waitForNudging(check, () => nudge(page), what, timeoutMs)
