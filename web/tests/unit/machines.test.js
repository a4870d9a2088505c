// The machine list over a real settings store.
import { describe, expect, it, vi } from 'vitest'
import { createMachines } from '../../src/modules/machines/createMachines.js'
import { createSettingsStore } from '../../src/modules/settings/createSettingsStore.js'
import { memoryStorage } from '../support/memoryStorage.js'

function setup(stored) {
  const storage = memoryStorage(stored === undefined ? {} : { 'didadir.machines': stored })
  const settings = createSettingsStore({ native: { isDesktopShell: () => false, settingsSet: vi.fn(), settingsAll: vi.fn() }, storage })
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

describe('machine editor form', () => {
  it('types weights in the user unit and stores kilograms; an untouched field keeps its value exactly', async () => {
    const { formFromMachine, machineFromForm } = await import('../../src/modules/machines/machineForm.js')
    const stored = { name: 'Kiln', make: 'Acme', capacity_kg: 12, min_batch_size_kg: 1.5, drum_speed_rpm: 52, fuel_type: 'gas', is_active: true }
    const form = formFromMachine(stored, 'imperial')
    expect(form).toMatchObject({ capacity_kg: '26.46', min_batch_size_kg: '3.31', drum_speed_rpm: '52', notes: '', model: '' })

    form.min_batch_size_kg = '4'
    form.model = '  '
    const saved = machineFromForm(form, 'imperial', stored)
    expect(saved.capacity_kg).toBe(12)
    expect(saved.min_batch_size_kg).toBeCloseTo(1.814, 3)
    expect(saved).toMatchObject({ model: null, notes: null, drum_speed_rpm: 52, max_batch_size_kg: null, fuel_type: 'gas' })

    expect(machineFromForm({ ...formFromMachine(null, 'metric'), name: ' Solo ', capacity_kg: '6,5' }, 'metric')).toMatchObject({
      name: 'Solo',
      capacity_kg: 6.5,
      make: null,
      fuel_type: null,
      is_active: true,
    })
  })
})
