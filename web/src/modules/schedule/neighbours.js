// What the schedule screens use of the modules beside them: the inventory (plannable lots, its
// refresh) and the outbox drain, the machines, team and roast planner settings, the coffee profiles
// and the cloud's announcements of schedule changes. They are named here once, so the screens do
// not depend on where each one lives.
import { useGreenLots as greenLots, useInventory } from '../inventory/index.js'
import { useMachines as machines } from '../machines/index.js'
import { useRoastPlannerSettings } from '../planner/index.js'
import { useCoffeeProfiles as coffeeProfiles } from '../profiles/index.js'
import { useRealtime } from '../realtime/index.js'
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
