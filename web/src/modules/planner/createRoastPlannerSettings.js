// The roast planner's parameters: one record shared with the cloud, kept locally, pushed when
// changed. A flag remembers a change the cloud has not accepted; while it is set the next sending
// carries the whole record, so a change made offline is never left behind by a later patch.
// Sendings go one at a time, so answers arrive in the order the changes were made.
import { computed, shallowRef, unref, watch } from 'vue'
import { cloudPath } from '../cloud/cloudUrl.js'
import { isPlainObject, readJsonObject, writeJson } from '../settings/jsonSetting.js'
import { defaultPlannerRecord, mergePlannerRecord, plannerPatch } from './plannerRecord.js'

export const PLANNER_KEY = 'roastPlannerSettings'
export const PLANNER_DIRTY_KEY = 'roastPlannerSettings.dirty'
export const PLANNER_TABLE = 'ext_quillmor_settings'

const PLANNER_PATH = cloudPath('roast-planner-settings')

function recordOf(result) {
  const record = result.ok ? result.data?.data : null
  return isPlainObject(record) ? record : null
}

/**
 * settings: the settings store; connection: { isConnected, token } (refs); api: { request };
 * realtime: { onTableChanged, onReconnect }
 * enterAccount: () => resolves once the settings hold the connected account's record
 *   (syncAccount.js); nothing is sent or read before. whenAccountSwitched(callback): runs the
 *   callback after the settings were swapped over to another account's.
 */
export function createRoastPlannerSettings({
  settings,
  connection,
  api,
  realtime,
  enterAccount = async () => {},
  whenAccountSwitched = () => {},
  logger = console,
}) {
  const read = () => mergePlannerRecord(defaultPlannerRecord(), readJsonObject(settings, PLANNER_KEY) ?? {})
  const record = shallowRef(read())
  settings.whenReady(() => {
    record.value = read()
  })
  // Another account's record (the defaults for an account new here), with its own unsent flag:
  // a change that waited for this account goes out now.
  whenAccountSwitched(() => {
    record.value = read()
    if (isConnected() && isDirty()) void refresh()
  })

  const isDirty = () => settings.get(PLANNER_DIRTY_KEY) === 'true'
  const setDirty = (dirty) => settings.set(PLANNER_DIRTY_KEY, dirty ? 'true' : 'false')
  const isConnected = () => connection.isConnected.value

  function keep(next) {
    record.value = next
    return writeJson(settings, PLANNER_KEY, next)
  }

  // One sending at a time; `waiting` counts the queued ones, so an answer that a later local
  // change has already overtaken is not merged over it.
  let queue = Promise.resolve()
  let waiting = 0
  function enqueue(work) {
    waiting++
    const run = queue.then(async () => {
      try {
        await work()
      } catch (error) {
        logger.warn('[useRoastPlannerSettings] sending failed', error)
      } finally {
        waiting--
      }
    })
    queue = run
    return run
  }

  async function mergeAnswer(answer) {
    if (waiting > 1) return
    await keep(mergePlannerRecord(record.value, answer))
  }

  async function put(body) {
    return api.request(PLANNER_PATH, { method: 'PUT', body: JSON.stringify(body) })
  }

  async function save(fields) {
    const patch = plannerPatch(fields)
    await keep(mergePlannerRecord(record.value, patch))
    return enqueue(async () => {
      if (!isConnected()) return setDirty(true)
      try {
        await enterAccount()
      } catch (error) {
        // Not known which account this is (or the program now works for another): the change
        // waits, flagged as unsent, for the account it was made for.
        logger.warn('[useRoastPlannerSettings] the change waits for its account', error)
        return setDirty(true)
      }
      const answer = recordOf(await put(isDirty() ? record.value : patch))
      if (!answer) return setDirty(true)
      await mergeAnswer(answer)
      await setDirty(false)
    })
  }

  function refresh() {
    return enqueue(async () => {
      if (!isConnected()) return
      // The flag and the record read below are the connected account's, not the one's before.
      await enterAccount()
      if (isDirty()) {
        // Until the cloud has taken the unsent change, its record is older than ours: reading it
        // now would overwrite the change and the next push would send the old values.
        const sent = await put(record.value)
        if (!sent.ok) return
        await setDirty(false)
      }
      const answer = recordOf(await api.request(PLANNER_PATH, { method: 'GET' }))
      if (answer) await mergeAnswer(answer)
    })
  }

  // A change made offline goes out as soon as the cloud is back.
  // The token of a restored connection arrives a moment after the mode, so both are watched.
  watch(
    () => [connection.isConnected.value, unref(connection.token)],
    ([connected, token]) => {
      if (connected && token && isDirty()) void refresh()
    },
    { immediate: true },
  )
  realtime.onTableChanged(PLANNER_TABLE, () => {
    if (isConnected()) void refresh()
  })
  // A change announced while the channel was down is caught up once it is back.
  realtime.onReconnect?.(() => {
    if (isConnected()) void refresh()
  })

  return {
    settings: computed(() => record.value),
    refresh,
    save,
    isDirty,
  }
}
