// The core's lease on the outbox drain. Every page on one core (the window, a browser tab on the
// loopback address) drains the same outbox; only the page holding the lease sends, so no event is
// sent by two pages at once. The holder renews it before every event; a page that goes away
// mid-pass loses it once it runs out, which must outlast the slowest request (the cloud client gives
// up on a request after DEFAULT_TIMEOUT_MS).
import { DEFAULT_TIMEOUT_MS } from '../cloud/createCloudApi.js'

export const DRAIN_LEASE_MS = DEFAULT_TIMEOUT_MS * 2

/** native: { outboxLease(holder, ttlMs), outboxLeaseRelease(holder) }; holder: this page's own id. */
export function createDrainLease({ native, holder, ttlMs = DRAIN_LEASE_MS }) {
  const take = async () => (await native.outboxLease(holder, ttlMs))?.granted === true
  return {
    acquire: take,
    renew: take,
    release: () => native.outboxLeaseRelease(holder),
  }
}
