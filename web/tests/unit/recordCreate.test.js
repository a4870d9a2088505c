// Creating a coffee profile and a cupping through their modules, against a stand-in bridge.
import { afterEach, describe, expect, it } from 'vitest'
import { createCoffeeProfile } from '../../src/modules/profiles/index.js'
import { createCupping } from '../../src/modules/cuppings/index.js'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'

afterEach(removeFakeBridge)

function bridgeRecording(listCommand, createCommand) {
  const calls = []
  installFakeBridge({
    [createCommand]: (args) => {
      calls.push(args)
      return { local_uuid: 'new-uuid', didadir_event_uuid: 'event-uuid' }
    },
    [listCommand]: () => [],
  })
  return calls
}

describe('creating records here', () => {
  it('answers null and calls nothing outside the application window', async () => {
    await expect(createCoffeeProfile({ name: 'House' })).resolves.toBeNull()
    await expect(createCupping({ flavor: 8 })).resolves.toBeNull()
  })

  it('records a coffee profile with the store input and the outbox payload apart', async () => {
    const calls = bridgeRecording('coffee_profiles_list', 'coffee_profiles_create_local')
    const uuid = await createCoffeeProfile({ name: 'House', target_first_crack_time_seconds: 585.4, curve_points: { samples: [] } })
    expect(uuid).toBe('new-uuid')
    const [{ input, outboxPayload }] = calls
    expect(input.curve_points).toBe('{"samples":[]}')
    expect(JSON.parse(outboxPayload)).toMatchObject({ name: 'House', is_active: true, target_first_crack_time_seconds: 585.4, curve_points: { samples: [] } })
  })

  it('records a cupping with its own total, whatever total it was given', async () => {
    const calls = bridgeRecording('cuppings_list', 'cuppings_create_local')
    await createCupping({ flavor: 8, body: 7.5, defect_taints: 1, total_score: 99 })
    const [{ input, outboxPayload }] = calls
    expect(input.total_score).toBe(13.5)
    expect(JSON.parse(outboxPayload).total_score).toBeUndefined()
  })

  it('hands a refusal of the store to the caller', async () => {
    installFakeBridge({ cuppings_create_local: () => Promise.reject('invalid args `input` for command cuppings_create_local') })
    await expect(createCupping({ flavor: 8 })).rejects.toMatch(/invalid args/)
  })
})
