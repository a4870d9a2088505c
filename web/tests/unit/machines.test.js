// The machine list over a real settings store.
import { describe, expect, it, vi } from 'vitest'
import { createMachines } from '../../src/modules/machines/createMachines.js'
import { createSettingsStore } from '../../src/modules/settings/createSettingsStore.js'
import { memoryStorage } from '../support/memoryStorage.js'

function setup(stored) {
  const storage = memoryStorage(stored === undefined ? {} : { 'didadir.machines': stored })
  const settings = createSettingsStore({ bridge: { isDesktopShell: () => false, invoke: vi.fn() }, storage })
  let clock = 1000
  const machines = createMachines({ settings, newUuid: () => `uuid-${clock}`, now: () => ++clock })
  return { machines, stored: () => JSON.parse(settings.get('machines')) }
}

describe('machines', () => {
  it.each([['{"uuid":"x"}'], ['not json'], ['']])('a stored %j that is not a list reads as no machines', (text) => {
    expect(setup(text).machines.active.value).toEqual([])
  })

  it('creates with nulls for every missing field, archives off the active list and restores with its data', async () => {
    const { machines, stored } = setup()
    const made = machines.create({ name: 'Probat', capacity_kg: 12, uuid: 'forged', archived_at: 5 })
    expect(made).toMatchObject({ name: 'Probat', capacity_kg: 12, make: null, fuel_type: null, notes: null, is_active: true, archived_at: null })
    expect(made.uuid).not.toBe('forged')
    expect(stored()).toEqual([made])

    await machines.archive(made.uuid)
    expect(machines.active.value).toEqual([])
    expect(machines.archived.value[0]).toMatchObject({ name: 'Probat', capacity_kg: 12 })
    expect(stored()[0].archived_at).toBeGreaterThan(made.created_at)

    await machines.restore(made.uuid)
    await machines.update(made.uuid, { cooldown_minutes: 4, uuid: 'other' })
    expect(machines.active.value).toEqual([expect.objectContaining({ uuid: made.uuid, capacity_kg: 12, cooldown_minutes: 4, archived_at: null })])
    expect(stored()[0].updated_at).toBeGreaterThan(made.updated_at)
  })
})
