// Writing the rows of one cloud answer into the store. The store refuses a batch whole when one
// row does not fit it; then the rows go one by one, so that row is left out with a warning and
// every other row still lands.
import { failureMessage } from './cloudRowValues.js'

/**
 * upsert(rows): the store's command; warn(text): where a left-out row is reported. Rejects only
 * when not one row could be written (the store itself failed, not a row).
 */
export async function upsertEach(upsert, rows, warn) {
  if (rows.length === 0) return
  try {
    await upsert(rows)
    return
  } catch (error) {
    if (rows.length === 1) throw error
  }
  let landed = 0
  let refusal = null
  for (const row of rows) {
    try {
      await upsert([row])
      landed++
    } catch (error) {
      refusal = error
      warn(`left out cloud row ${JSON.stringify(row?.id ?? null)}: ${failureMessage(error)}`)
    }
  }
  if (landed === 0) throw refusal
}
