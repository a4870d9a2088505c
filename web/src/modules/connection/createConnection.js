// The connection state of the page: connected to a cloud account, offline by choice, or not
// decided yet ("auth", the connect screen). Mode, host and tenant name are kept in the settings
// store; the token only in the credential store, and in memory while the page runs.
import { computed, readonly, ref } from 'vue'
import { CLOUD_TOKEN_KEY } from '../../native/secrets.js'
import { parseConnectionString } from './connectionString.js'

export const CONNECTION_SETTING_KEYS = Object.freeze({
  mode: 'connection.mode',
  host: 'connection.host',
  tenantName: 'connection.tenantName',
  // The tenant's id as the handshake gave it ("" when it gave none); absent when the connection
  // was made before the id was kept, until the next handshake tells it.
  tenantId: 'connection.tenantId',
  // Where older versions kept the token in the clear; moved to the credential store at start.
  legacyToken: 'connection.token',
})

const STORED_MODES = ['connected', 'offline']

/** The connect flow's reason for a failed handshake, from the cloud client's error code. */
export function connectFailureReason(code) {
  if (code === 'network_error') return 'network_error'
  if (code === 'invalid_token') return 'token_revoked'
  return 'handshake_failed'
}

function tenantNameOf(data) {
  const name = data?.tenant?.name
  return typeof name === 'string' ? name : ''
}

/** The tenant's id from a handshake answer as text, or "" when it gave none. */
export function tenantIdOf(data) {
  const id = data?.tenant?.id
  if (typeof id === 'number' && Number.isFinite(id)) return String(id)
  return typeof id === 'string' ? id.trim() : ''
}

/**
 * settings: { get, set, whenReady } (the settings store)
 * secrets: { getSecret, setSecret, deleteSecret } (the credential store)
 * hello: (host, token, instanceUuid) => Promise<CloudResult>
 * ensureInstanceUuid: () => Promise<string>
 */
export function createConnection({ settings, secrets, hello, ensureInstanceUuid, logger = console }) {
  const mode = ref('auth')
  const host = ref('')
  const token = ref('')
  const tenantName = ref('')
  // null until known: a connection made before the id was kept learns it from a handshake.
  const tenantId = ref(null)
  // Display names the account went by on this machine: keys of older versions were made of them.
  const formerNames = ref([])
  const tokenNotKept = ref(false)
  // The cloud answered that it no longer takes the token: nothing is sent until a new string.
  const tokenRejected = ref(false)

  // Once the user connects, goes offline or signs out, what was read at start no longer counts.
  let changedByUser = false
  // Bumped whenever the in-memory token is replaced, so a late credential-store answer is dropped.
  let tokenVersion = 0
  let tokenSettled = false
  let legacyTokenTaken = false

  function readStoredState() {
    const storedMode = settings.get(CONNECTION_SETTING_KEYS.mode)
    mode.value = STORED_MODES.includes(storedMode) ? storedMode : 'auth'
    host.value = settings.get(CONNECTION_SETTING_KEYS.host) ?? ''
    tenantName.value = settings.get(CONNECTION_SETTING_KEYS.tenantName) ?? ''
    const storedId = settings.get(CONNECTION_SETTING_KEYS.tenantId)
    tenantId.value = typeof storedId === 'string' && mode.value === 'connected' && host.value ? storedId : null
    formerNames.value = [tenantName.value]
  }

  async function keepToken(value) {
    const version = tokenVersion
    try {
      await secrets.setSecret(CLOUD_TOKEN_KEY, value)
      if (version === tokenVersion) tokenNotKept.value = false
    } catch (error) {
      if (version !== tokenVersion) return
      // The connection works for this run; the user is told to paste the string again after a
      // restart. The token goes nowhere else.
      tokenNotKept.value = true
      logger.warn('[useConnection] the credential store did not keep the token; connected for this session only:', error)
    }
  }

  function takeLegacyToken() {
    if (legacyTokenTaken) return true
    const legacy = settings.get(CONNECTION_SETTING_KEYS.legacyToken)
    if (!legacy) return false
    legacyTokenTaken = true
    tokenVersion++
    tokenSettled = true
    token.value = legacy
    // The clear-text copy goes whether or not the credential store took the token.
    void keepToken(legacy).finally(() => settings.set(CONNECTION_SETTING_KEYS.legacyToken, ''))
    return true
  }

  // A connected mode without a token would look connected while every request answers
  // no_connection; without a stored token the connection string is needed again.
  function dropConnectedModeWithoutToken() {
    if (!tokenSettled || mode.value !== 'connected' || token.value) return
    mode.value = 'auth'
    logger.warn('[useConnection] no stored token; the connection string is needed again')
  }

  async function restoreToken() {
    const version = tokenVersion
    let stored = null
    try {
      stored = await secrets.getSecret(CLOUD_TOKEN_KEY)
    } catch (error) {
      logger.warn('[useConnection] reading the token from the credential store failed:', error)
    }
    if (version !== tokenVersion) return
    if (stored) token.value = stored
    tokenSettled = true
    if (!changedByUser) dropConnectedModeWithoutToken()
  }

  // At first use the store holds only the local-storage mirror; once the native table is loaded
  // the state is read again, so a page whose local storage was lost still finds its connection.
  function rereadWhenSettingsReady() {
    if (changedByUser) return
    readStoredState()
    takeLegacyToken()
    dropConnectedModeWithoutToken()
  }

  readStoredState()
  if (!takeLegacyToken()) void restoreToken()
  settings.whenReady(rereadWhenSettingsReady)

  async function connect(text) {
    const parsed = parseConnectionString(text)
    if (!parsed) return { ok: false, reason: 'invalid_uri' }
    const instanceUuid = await ensureInstanceUuid()
    const answer = await hello(parsed.host, parsed.token, instanceUuid)
    if (!answer.ok) return { ok: false, reason: connectFailureReason(answer.error?.code) }

    const name = tenantNameOf(answer.data)
    const id = tenantIdOf(answer.data)
    changedByUser = true
    tokenVersion++
    tokenSettled = true
    // All of it changes in one turn, so watchers of the state see a whole connection.
    mode.value = 'connected'
    host.value = parsed.host
    token.value = parsed.token
    tenantName.value = name
    tenantId.value = id
    formerNames.value = [name]
    tokenNotKept.value = false
    tokenRejected.value = false
    await Promise.allSettled([
      keepToken(parsed.token),
      settings.set(CONNECTION_SETTING_KEYS.mode, 'connected'),
      settings.set(CONNECTION_SETTING_KEYS.host, parsed.host),
      settings.set(CONNECTION_SETTING_KEYS.tenantName, name),
      settings.set(CONNECTION_SETTING_KEYS.tenantId, id),
    ])
    return { ok: true }
  }

  // One handshake at a time learns the id of a connection kept from before it was stored.
  let identifying = null

  /**
   * Makes sure the connected account's tenant id is known (asking the cloud once when it is not);
   * resolves whether it is. The name the cloud gives now is taken too.
   */
  function identify() {
    if (mode.value !== 'connected' || !host.value) return Promise.resolve(false)
    if (tenantId.value !== null) return Promise.resolve(true)
    identifying ??= (async () => {
      try {
        if (!token.value) return false
        const asked = { host: host.value, token: token.value }
        const answer = await hello(asked.host, asked.token, await ensureInstanceUuid())
        if (host.value !== asked.host || token.value !== asked.token) return false
        if (!answer.ok) {
          if (answer.error?.code === 'invalid_token') tokenRejected.value = true
          return false
        }
        const name = tenantNameOf(answer.data)
        tenantId.value = tenantIdOf(answer.data)
        if (!formerNames.value.includes(name)) formerNames.value = [...formerNames.value, name]
        tenantName.value = name
        await Promise.allSettled([
          settings.set(CONNECTION_SETTING_KEYS.tenantId, tenantId.value),
          settings.set(CONNECTION_SETTING_KEYS.tenantName, name),
        ])
        return true
      } catch (error) {
        logger.warn('[useConnection] asking the cloud which account this is failed:', error)
        return false
      } finally {
        identifying = null
      }
    })()
    return identifying
  }

  /**
   * Takes the connection another page of this program made (settings and token as stored now),
   * so this page works for the account the program works for.
   */
  async function followStored() {
    changedByUser = false
    tokenVersion++
    tokenSettled = false
    token.value = ''
    tokenRejected.value = false
    readStoredState()
    await restoreToken()
  }

  function goOffline() {
    changedByUser = true
    mode.value = 'offline'
    return settings.set(CONNECTION_SETTING_KEYS.mode, 'offline')
  }

  async function signOut() {
    changedByUser = true
    tokenVersion++
    mode.value = 'auth'
    host.value = ''
    token.value = ''
    tenantName.value = ''
    tenantId.value = null
    formerNames.value = []
    tokenNotKept.value = false
    tokenRejected.value = false
    await Promise.allSettled([
      settings.set(CONNECTION_SETTING_KEYS.mode, ''),
      settings.set(CONNECTION_SETTING_KEYS.host, ''),
      settings.set(CONNECTION_SETTING_KEYS.tenantName, ''),
      settings.set(CONNECTION_SETTING_KEYS.tenantId, ''),
      secrets.deleteSecret(CLOUD_TOKEN_KEY).catch((error) => {
        logger.warn('[useConnection] removing the token from the credential store failed:', error)
      }),
    ])
  }

  return {
    mode: readonly(mode),
    host: readonly(host),
    token: readonly(token),
    tenantName: readonly(tenantName),
    tenantId: readonly(tenantId),
    formerNames: readonly(formerNames),
    tokenNotKept: readonly(tokenNotKept),
    tokenRejected: readonly(tokenRejected),
    /** The cloud answered that it no longer takes the token (a 401 to a request made with it). */
    markTokenRejected(rejectedToken = token.value) {
      if (mode.value === 'connected' && rejectedToken === token.value) tokenRejected.value = true
    },
    isConnected: computed(() => mode.value === 'connected'),
    isOffline: computed(() => mode.value === 'offline'),
    isAuth: computed(() => mode.value === 'auth'),
    connect,
    identify,
    followStored,
    goOffline,
    signOut,
  }
}
