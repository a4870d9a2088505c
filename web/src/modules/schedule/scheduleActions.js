// What the schedule screens do to one batch. A local schedule always goes through its native
// command; a cloud schedule goes to the cloud while connected and, when the cloud cannot be
// reached, through the native command that queues the same change for the cloud. The row shows the
// change at once; when the change cannot be kept the row goes back to what it was and the caller
// gets the error to show, so a failure never looks like a success.
import { cloudPath } from '../cloud/cloudUrl.js'
import { isLocalSchedule } from './scheduleRows.js'

/** The fields a patch changes, as they were on the row, so the patch can be taken back. */
function snapshotOf(row, patch) {
  const before = {}
  for (const key of Object.keys(patch)) before[key] = row ? row[key] : undefined
  return before
}

function errorText(failure) {
  if (failure && typeof failure === 'object' && 'message' in failure) return String(failure.message || failure.code)
  return String(failure)
}

/**
 * schedule: { updateRowLocally, rowByNum }; isConnected: () => boolean;
 * request: the cloud client's request; native: the schedule commands of native/schedules.js;
 * drainOutbox, refreshInventory, refreshLocalSchedules: () => Promise (refreshes after a change).
 */
export function createScheduleActions({
  schedule,
  isConnected,
  request,
  native,
  drainOutbox = async () => {},
  refreshInventory = async () => {},
  refreshLocalSchedules = async () => {},
  logger = console,
}) {
  const goesLocal = (row) => isLocalSchedule(row) || !isConnected()

  function patch(row, fields) {
    const before = snapshotOf(schedule.rowByNum(row.num), fields)
    schedule.updateRowLocally(row.num, fields)
    return () => schedule.updateRowLocally(row.num, before)
  }

  function startDrain() {
    Promise.resolve()
      .then(drainOutbox)
      .catch((failure) => logger.warn('[schedule] outbox drain failed', failure))
  }

  // One action: the local command, or the cloud request with the local command as the offline road.
  async function run(row, fields, { local, cloud, localFailure, cloudFailure, afterLocal, afterCloud }) {
    const undo = patch(row, fields)
    const viaLocal = async () => {
      try {
        await local()
      } catch (failure) {
        logger.warn(localFailure, failure)
        undo()
        return { ok: false, error: errorText(failure) }
      }
      await afterLocal?.()
      return { ok: true, queued: true }
    }
    if (goesLocal(row) || !cloud) {
      if (local) return viaLocal()
      undo()
      return { ok: false, error: 'no_connection' }
    }
    const answer = await cloud()
    if (answer.ok) {
      await afterCloud?.()
      return { ok: true }
    }
    logger.warn(cloudFailure, answer.error)
    // The cloud was not reached: keep the change and queue it for the cloud instead.
    if (answer.error.code === 'network_error' && local) return viaLocal()
    undo()
    return { ok: false, error: errorText(answer.error) }
  }

  const post = (id, action, body) =>
    request(cloudPath('schedules', id, action), { method: 'POST', body: JSON.stringify(body) })

  return {
    weighed(row, kg) {
      return run(row, { weightState: 'weighed_out', actualGreenKg: kg }, {
        local: () => native.markScheduleWeighed(row.num, kg),
        cloud: () => post(row.num, 'mark-weighed', { actual_green_kg: kg }),
        localFailure: '[schedule] queue mark-weighed failed',
        cloudFailure: '[schedule] mark-weighed failed',
        afterLocal: startDrain,
      })
    },
    weighInRoasted(row, kg) {
      return run(row, { status: 'done', actualRoastedKg: kg }, {
        local: () => native.weighInRoastedSchedule(row.num, kg),
        cloud: () => post(row.num, 'weigh-in-roasted', { roasted_weight_kg: kg }),
        localFailure: '[schedule] queue weigh-in-roasted failed',
        cloudFailure: '[schedule] weigh-in-roasted failed',
        afterLocal: startDrain,
      })
    },
    // A cloud row has no reset of its own: only the shown row changes, until the next refresh.
    resetToQueue(row) {
      if (!isLocalSchedule(row)) {
        schedule.updateRowLocally(row.num, { status: 'planned' })
        return Promise.resolve({ ok: true })
      }
      return run(row, { status: 'planned' }, {
        local: () => native.markSchedulePlanned(row.num),
        localFailure: '[schedule] reset-to-queue failed',
        afterLocal: refreshLocalSchedules,
      })
    },
    cancelRelease(row) {
      return run(row, { status: 'cancelled' }, {
        local: () => native.cancelReleaseSchedule(row.num),
        cloud: () => post(row.num, 'cancel', {}),
        localFailure: '[schedule] cancel-release failed',
        cloudFailure: '[schedule] cancel-release failed',
        afterLocal: async () => {
          await Promise.allSettled([refreshLocalSchedules(), refreshInventory()])
          startDrain()
        },
        afterCloud: () => refreshInventory(),
      })
    },
    // Only cloud rows can be adjusted, and only while connected (the screen offers Edit nowhere
    // else): no local command or queued event keeps a new date or time.
    adjust(row, changes) {
      const fields = {}
      if (changes.scheduled_date) fields.date = changes.scheduled_date
      if (changes.scheduled_time) fields.time = changes.scheduled_time
      return run(row, fields, {
        cloud: () => post(row.num, 'adjust', changes),
        cloudFailure: '[schedule] adjust failed',
        afterCloud: () => refreshInventory(),
      })
    },
  }
}

/** Whether a row's date, time and notes can be changed and kept. */
export const canAdjust = (row, connected) => !isLocalSchedule(row) && connected
