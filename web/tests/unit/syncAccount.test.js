// An account's key is what stays the same: the tenant's id when the cloud gives one, else the
// host, in one letter case; never the tenant's display name.
import { describe, expect, it } from 'vitest'
import { accountKey, accountLabel } from '../../src/modules/sync/syncAccount.js'
import { tenantIdOf } from '../../src/modules/connection/createConnection.js'

describe('account key', () => {
  it.each([
    ['Cloud.Example', '41', 'cloud.example#41'],
    ['cloud.example', '41', 'cloud.example#41'],
    ['CLOUD.EXAMPLE:8443', '', 'cloud.example:8443'],
    ['cloud.example', null, null],
    ['', '41', null],
  ])('%s with tenant id %j is %j', (host, tenantId, key) => {
    expect(accountKey(host, tenantId)).toBe(key)
  })

  it.each([
    [{ tenant: { id: 41, name: 'Alpha' } }, '41'],
    [{ tenant: { id: 'a-7 ', name: 'Alpha' } }, 'a-7'],
    [{ tenant: { name: 'Alpha' } }, ''],
    [{ tenant: { id: Number.NaN } }, ''],
    [{}, ''],
  ])('the handshake %j gives the tenant id %j', (data, id) => {
    expect(tenantIdOf(data)).toBe(id)
  })

  it('reads as the name the account went by, or the host', () => {
    const names = { 'cloud.example#41': 'Alpha Roastery GmbH (Cloud.Example)' }
    expect(accountLabel('cloud.example#41', names)).toBe('Alpha Roastery GmbH (Cloud.Example)')
    expect(accountLabel('cloud.example#42', names)).toBe('cloud.example')
    // A key of older versions names its tenant itself.
    expect(accountLabel('Cloud.Example|Alpha Roastery', names)).toBe('Alpha Roastery (Cloud.Example)')
  })
})
