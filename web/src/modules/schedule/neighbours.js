// What the schedule screens use of the modules beside them: the inventory (plannable lots, its
// refresh) and the outbox drain, the machines, team and roast planner settings, the coffee profiles
// and the cloud's announcements of schedule changes. They are named here once, so the screens do
// not depend on where each one lives.
import { useGreenLots as greenLots, useInventory } from '../inventory/index.js'
import { useMachines as machines } from '../machines/index.js'
import { useRoastPlannerSettings } from '../planner/index.js'
import { useCoffeeProfiles as coffeeProfiles } from '../profiles/index.js'
import { boundScheduleNum } from '../live/roastViewData.js'
import { useRealtime } from '../realtime/index.js'
import { useRoastSession } from '../roasting/useRoastSession.js'
import { useTeam as team } from '../team/index.js'

export function refreshInventory() {
  return useInventory().refresh()
}

export function drainOutbox() {
  return useInventory().drainOutbox()
}

export const useGreenLots = greenLots

export const useMachines = machines
export const useTeam = team

export const useCoffeeProfiles = coffeeProfiles

export function subscribeScheduleChanges(handler) {
  return useRealtime().onScheduleChanged(handler)
}

export function subscribeRealtimeReconnect(handler) {
  return useRealtime().onReconnect(handler)
}

export const plannerSettings = useRoastPlannerSettings

/**
 * The schedule row a charged roast holds and the mark the roast gives it ("active" while it roasts,
 * "roasted" once dropped), or null while no roast runs.
 */
export function rowHeldByRoast() {
  const session = useRoastSession()
  const status = session.status.value
  if (status === 'idle') return null
  const num = boundScheduleNum(session.context.value)
  return num === null ? null : { num, status: status === 'completed' ? 'roasted' : 'active' }
}
