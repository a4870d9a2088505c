// The cloud account whose records the local tables hold. Every outbox event is stamped in the
// core with the account it was made under; before anything is pulled or sent the page names the
// account it is connected to. An account is keyed on what stays the same: the tenant's id when
// the cloud gives one, else the host in one letter case; never on its display name, which the
// roastery may change in the cloud. Only a connect the user makes switches the core to another
// account (parking the other's records until it comes back); every other page of the program
// then follows that switch and says so. So no record, id or event of one roastery ever reaches
// another's cloud.
import { unref } from 'vue'
import { isDesktopShell, listenEvent } from '../../native/index.js'
import { outboxUseAccount } from '../../native/inventory.js'
import { useConnection } from '../connection/index.js'
import { forPage } from '../pageScope.js'
import { useSettings } from '../settings/index.js'

// Keys of older versions: the host as typed and the tenant's display name.
const OLD_SEPARATOR = '|'
const ID_SEPARATOR = '#'
// The names the user knows the accounts by, by key, for the texts that name an account.
export const ACCOUNT_NAMES_KEY = 'sync.accountNames'

const onSwitch = new Set()
const onFollow = new Set()

/** The account's key as the core stores it, or null without a host or while the id is unknown. */
export function accountKey(host, tenantId) {
  if (typeof host !== 'string' || host === '' || tenantId === null || tenantId === undefined) return null
  const lowerHost = host.toLowerCase()
  return tenantId === '' ? lowerHost : `${lowerHost}${ID_SEPARATOR}${tenantId}`
}

function storedNames() {
  try {
    const names = JSON.parse(useSettings().get(ACCOUNT_NAMES_KEY) ?? '{}')
    return names !== null && typeof names === 'object' && !Array.isArray(names) ? names : {}
  } catch {
    return {}
  }
}

/** The account as the user reads it: "Tenant (host)", or the host alone. */
export function accountLabel(key, names = storedNames()) {
  if (typeof key !== 'string' || key === '') return ''
  if (typeof names[key] === 'string' && names[key] !== '') return names[key]
  const old = key.indexOf(OLD_SEPARATOR)
  if (old >= 0) {
    const host = key.slice(0, old)
    const tenant = key.slice(old + 1)
    return tenant ? `${tenant} (${host})` : host
  }
  const id = key.indexOf(ID_SEPARATOR)
  return id >= 0 ? key.slice(0, id) : key
}

/** The key of the connection's account (connection: useConnection()), or null. */
export function connectionAccountKey(connection) {
  if (!unref(connection.isConnected)) return null
  return accountKey(unref(connection.host), unref(connection.tenantId))
}

function nameOf(connection) {
  const host = unref(connection.host)
  const tenant = unref(connection.tenantName)
  return tenant ? `${tenant} (${host})` : host
}

async function rememberName(key, connection) {
  const names = storedNames()
  const name = nameOf(connection)
  if (names[key] === name) return
  await useSettings().set(ACCOUNT_NAMES_KEY, JSON.stringify({ ...names, [key]: name }))
}

// One change of account at a time: a caller that comes while another account is being taken in
// waits until the settings are read again and every module has reloaded, so none of them sends
// from what it held for the account before.
let entering = Promise.resolve()

export class AccountElsewhereError extends Error {
  constructor(account) {
    super(`the program works for another account (${account}) now`)
    this.account = account
  }
}

async function enter(connection, key, take) {
  const aliases = unref(connection.formerNames).map((name) => ({ host: unref(connection.host), name }))
  // Sent first, on the same way to the core: a page that follows this switch names the account from it.
  void rememberName(key, connection).catch((error) => console.warn('[sync] keeping the account name failed', error))
  const answer = await outboxUseAccount(key, { aliases, take })
  if (answer?.refused) throw new AccountElsewhereError(answer.previous)
  if (!answer?.switched) return
  // The core swapped the account's settings too (its team and roast-planner record).
  await useSettings().loadAll()
  await Promise.allSettled([...onSwitch].map(async (callback) => callback(key)))
}

/**
 * Tells the core which account the page works for; resolves with its key once the tables hold
 * that account's records (swapped over if need be, and the page's modules reloaded), or null
 * outside the application window or while not connected. `take`: switch the core over from
 * another account (only a connect the user made does); without it, a core that works for another
 * account makes this page follow it, and the call rejects. Rejects too while the account cannot
 * be told (its id not known yet): the caller must then neither pull nor send.
 */
export async function enterConnectedAccount({ take = false } = {}) {
  const connection = useConnection()
  if (!isDesktopShell()) return null
  // While this page connects, its own modules wait for the account it is connecting to, rather
  // than take the account the program still works for as another page's.
  if (!take) await connecting
  if (!unref(connection.isConnected)) return null
  watchAccountSwitches()
  if (!(await connection.identify())) {
    const code = unref(connection.tokenRejected) ? 'invalid_token' : 'network_error'
    throw new Error(`${code}: the connected account is not known yet`)
  }
  const key = connectionAccountKey(connection)
  if (!key) throw new Error('the connected account is not known yet')
  const turn = entering.then(() => enter(connection, key, take))
  entering = turn.catch(() => {})
  try {
    await turn
  } catch (error) {
    if (error instanceof AccountElsewhereError) void follow(error.account)
    throw error
  }
  return key
}

let connecting = Promise.resolve()

/**
 * For the connect flow, before it connects: every other module's entering of the account waits
 * until the returned function is called (once the connect has taken its account, or failed).
 */
export function holdAccountForConnect() {
  let release
  const held = new Promise((resolve) => {
    release = resolve
  })
  const before = connecting
  connecting = before.then(() => held)
  return () => release()
}

let following = null

// Another page connected the program to another account: this page takes that connection.
function follow(account) {
  following ??= (async () => {
    try {
      const connection = useConnection()
      const before = connectionAccountKey(connection)
      if (before === account) return
      await useSettings().loadAll()
      await connection.followStored()
      await Promise.allSettled([...onSwitch].map(async (callback) => callback(account)))
      // Said only when the page now works for another account than before.
      if (connectionAccountKey(connection) !== before) {
        await Promise.allSettled([...onFollow].map(async (callback) => callback(account)))
      }
    } finally {
      following = null
    }
  })()
  return following
}

let watching = false

/** Once per page: follows the account every other page of the program switches to. */
export function watchAccountSwitches() {
  if (watching || !isDesktopShell()) return
  watching = true
  forPage(() => {
    listenEvent('sync:account-changed', ({ payload }) => {
      const account = payload?.account
      if (typeof account !== 'string' || account === '') return
      const connection = useConnection()
      const mine = connectionAccountKey(connection)
      // The page's own switch, or a page that has not chosen an account: nothing to follow.
      if (mine === account || !unref(connection.isConnected) || unref(connection.tenantId) === null) return
      void follow(account)
    }).catch((error) => console.warn('[sync] following account switches is not possible', error))
  })
}

/**
 * Runs the callback (which may answer a promise) after the tables and the account's settings were
 * swapped over to another account's.
 */
export function whenSyncAccountSwitched(callback) {
  onSwitch.add(callback)
  return () => onSwitch.delete(callback)
}

/** Runs the callback (with the account's key) when this page took another page's connection. */
export function whenAccountFollowed(callback) {
  onFollow.add(callback)
  return () => onFollow.delete(callback)
}
