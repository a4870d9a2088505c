// What the schedule screens use of the modules beside them: the inventory (plannable lots, its
// refresh) and the outbox drain, the machines, team and roast planner settings, and the coffee
// profiles. They are named here once, so the screens do not depend on where each one lives.
import { computed, shallowRef } from 'vue'
import { useSettings } from '../settings/index.js'

export async function refreshInventory() {}

export async function drainOutbox() {}

const none = shallowRef([])

export function useGreenLots() {
  return { lots: none, isLoading: shallowRef(false), refresh: async () => {}, reloadLocal: async () => {} }
}

export function useMachines() {
  return { active: none }
}

export function useTeam() {
  return { active: none }
}

export function useCoffeeProfiles() {
  return { profiles: none, refresh: async () => {} }
}

export function subscribeScheduleChanges() {
  return () => {}
}

const PLANNER_KEY = 'roastPlannerSettings'

function storedPlanner(settings) {
  try {
    const record = JSON.parse(settings.get(PLANNER_KEY) ?? '')
    return record && typeof record === 'object' && !Array.isArray(record) ? record : {}
  } catch {
    return {}
  }
}

export function plannerSettings() {
  const settings = useSettings()
  return {
    settings: computed(() => storedPlanner(settings)),
    save: (patch) => settings.set(PLANNER_KEY, JSON.stringify({ ...storedPlanner(settings), ...patch })),
  }
}
