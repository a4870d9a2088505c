// The people who roast. The cloud owns them; a member added here is invited through the cloud, and
// an invitation made while offline waits in a small outbox of its own until the connection is back.
import { computed, shallowRef, unref, watch } from 'vue'
import { coalescedPull } from '../cloud/coalescedPull.js'
import { cloudPath } from '../cloud/cloudUrl.js'
import { isPlainObject, readJsonList, writeJson } from '../settings/jsonSetting.js'
import { looksLikeEmail } from '../emailAddress.js'

export const TEAM_KEY = 'team.v2'
export const TEAM_OUTBOX_KEY = 'team.outbox.v1'
export const TEAM_TABLE = 'users'
export const MAX_INVITE_ATTEMPTS = 3
const UNSENT_CODES = ['network_error', 'no_connection']

export const TEAM_ERRORS = Object.freeze({
  required: 'Name and email are required.',
  email: 'The email address is not one an invitation can reach.',
  editNeedsCloud: 'Editing a team member requires a cloud connection.',
  removeNeedsCloud: 'Removing a team member requires a cloud connection.',
})

/** A team row of the cloud as a member; `key` is kept when the row answers our own invitation. */
export function memberFromCloudRow(row, key = null) {
  return {
    cloud_id: row.id,
    didadir_event_uuid: key ?? `cloud-${row.id}`,
    name: typeof row.name === 'string' ? row.name : '',
    email: typeof row.email === 'string' ? row.email : '',
    is_admin: Boolean(row.is_admin),
    is_super_admin: Boolean(row.is_super_admin),
    is_master: Boolean(row.is_master),
    suspended_at: row.suspended_at ?? null,
    sync_status: 'synced',
  }
}

function cloudRowOf(result) {
  const row = result?.data?.data
  return isPlainObject(row) && row.id !== undefined && row.id !== null ? row : null
}

function trimmed(fields) {
  return { name: String(fields?.name ?? '').trim(), email: String(fields?.email ?? '').trim() }
}

// The cloud mails its invitation to the address: one it cannot reach is refused before it is kept.
function checkedFields(fields) {
  const checked = trimmed(fields)
  if (!checked.name || !checked.email) throw new Error(TEAM_ERRORS.required)
  if (!looksLikeEmail(checked.email)) throw new Error(TEAM_ERRORS.email)
  return checked
}

/**
 * settings: the settings store; connection: { isConnected, token } (refs); api: { request } (the REST
 * client); realtime: { onTableChanged, onReconnect }; newUuid: () => UUID v4
 * enterAccount: () => resolves once the settings hold the connected account's team (syncAccount.js);
 *   nothing is sent or pulled before. whenAccountSwitched(callback): runs the callback after the
 *   settings were swapped over to another account's.
 */
export function createTeam({
  settings,
  connection,
  api,
  realtime,
  newUuid,
  enterAccount = async () => {},
  whenAccountSwitched = () => {},
  now = () => new Date(),
  logger = console,
}) {
  const members = shallowRef(readJsonList(settings, TEAM_KEY))
  let outbox = readJsonList(settings, TEAM_OUTBOX_KEY).filter(isPlainObject)
  settings.whenReady(() => {
    if (members.value.length === 0) members.value = readJsonList(settings, TEAM_KEY)
    if (outbox.length === 0) outbox = readJsonList(settings, TEAM_OUTBOX_KEY).filter(isPlainObject)
  })
  // Another account's team and waiting invitations: what was held for the one before is dropped,
  // never sent to or shown for this one.
  whenAccountSwitched(() => {
    members.value = readJsonList(settings, TEAM_KEY)
    outbox = readJsonList(settings, TEAM_OUTBOX_KEY).filter(isPlainObject)
  })

  const isConnected = () => connection.isConnected.value

  function writeMembers(next) {
    members.value = next
    return writeJson(settings, TEAM_KEY, next)
  }

  function writeOutbox() {
    return writeJson(settings, TEAM_OUTBOX_KEY, outbox)
  }

  function patchMember(key, change) {
    return writeMembers(members.value.map((member) => (member.didadir_event_uuid === key ? change(member) : member)))
  }

  let draining = false
  let drainAgain = false

  async function drainPass() {
    for (const key of outbox.map((queued) => queued.didadir_event_uuid)) {
      // Looked up again each time: an entry edited meanwhile goes out as it now stands.
      const entry = outbox.find((queued) => queued.didadir_event_uuid === key)
      if (!entry || (entry.attempts ?? 0) >= MAX_INVITE_ATTEMPTS) continue
      const sent = { ...entry.payload }
      const result = await api.request(cloudPath('team'), {
        method: 'POST',
        body: JSON.stringify({ didadir_event_uuid: key, name: sent.name, email: sent.email }),
      })
      const row = result.ok ? cloudRowOf(result) : null
      if (row) {
        outbox = outbox.filter((queued) => queued.didadir_event_uuid !== key)
        await Promise.all([patchMember(key, () => memberFromCloudRow(row, key)), writeOutbox()])
        continue
      }
      const code = result.ok ? 'invalid_response' : result.error.code
      // An unreachable cloud, or a token not read back yet, says nothing about the invitation;
      // it must not use up its tries.
      const notTried = UNSENT_CODES.includes(code)
      if (!notTried) {
        outbox = outbox.map((queued) => (queued.didadir_event_uuid === key ? { ...queued, attempts: (queued.attempts ?? 0) + 1 } : queued))
      }
      await Promise.all([patchMember(key, (member) => ({ ...member, sync_status: 'error', sync_error: code })), writeOutbox()])
      if (notTried) return
    }
  }

  async function drainTeamOutbox() {
    if (!isConnected()) return
    if (draining) {
      // An invitation made during a pass goes out right after it rather than at the next connect.
      drainAgain = true
      return
    }
    draining = true
    try {
      // The invitations are those of the connected account, read again if it is another one.
      await enterAccount()
      do {
        drainAgain = false
        await drainPass()
      } while (drainAgain && isConnected())
    } catch (error) {
      logger.warn('[useTeam] sending invitations failed', error)
    } finally {
      draining = false
    }
  }

  const pullTeam = coalescedPull(async () => {
    if (!isConnected()) return
    await enterAccount()
    const result = await api.request(cloudPath('team'), { method: 'GET' })
    const rows = result.ok ? result.data?.data : null
    if (!Array.isArray(rows)) return
    const fromCloud = rows.filter((row) => isPlainObject(row) && row.id !== undefined && row.id !== null).map((row) => memberFromCloudRow(row))
    const waiting = members.value.filter((member) => member.cloud_id === null || member.cloud_id === undefined)
    await writeMembers([...fromCloud, ...waiting])
  })

  function create(fields) {
    const { name, email } = checkedFields(fields)
    const key = newUuid()
    const member = {
      cloud_id: null,
      didadir_event_uuid: key,
      name,
      email,
      is_admin: true,
      is_super_admin: false,
      is_master: false,
      suspended_at: null,
      sync_status: 'pending',
    }
    outbox = [...outbox, { didadir_event_uuid: key, type: 'create', payload: { name, email }, attempts: 0 }]
    void writeMembers([...members.value, member])
    void writeOutbox()
    void drainTeamOutbox()
    return member
  }

  // A member still waiting to be sent is changed in place, queued entry included: saving it again
  // must never send a second invitation. A corrected entry gets its tries back.
  function updateInvitation(key, fields) {
    const { name, email } = checkedFields(fields)
    const entry = outbox.find((queued) => queued.didadir_event_uuid === key)
    if (entry) {
      outbox = outbox.map((queued) => (queued === entry ? { ...queued, payload: { name, email }, attempts: 0 } : queued))
    }
    void writeOutbox()
    void patchMember(key, (member) => {
      const next = { ...member, name, email, sync_status: 'pending' }
      delete next.sync_error
      return next
    })
    void drainTeamOutbox()
  }

  async function update(cloudId, fields) {
    if (!isConnected()) throw new Error(TEAM_ERRORS.editNeedsCloud)
    const { name, email } = checkedFields(fields)
    const result = await api.request(cloudPath('team', cloudId), { method: 'PATCH', body: JSON.stringify({ name, email }) })
    if (!result.ok) throw new Error(result.error.code)
    const row = cloudRowOf(result)
    if (!row) throw new Error('invalid_response')
    await writeMembers(members.value.map((member) => (member.cloud_id === cloudId ? memberFromCloudRow(row, member.didadir_event_uuid) : member)))
  }

  async function suspend(cloudId) {
    if (!isConnected()) throw new Error(TEAM_ERRORS.removeNeedsCloud)
    const result = await api.request(cloudPath('team', cloudId), { method: 'DELETE' })
    if (!result.ok) throw new Error(result.error.code)
    const at = now().toISOString()
    await writeMembers(members.value.map((member) => (member.cloud_id === cloudId ? { ...member, suspended_at: at } : member)))
  }

  // The token of a restored connection arrives a moment after the mode, so both are watched.
  watch(
    () => [connection.isConnected.value, unref(connection.token)],
    async ([connected, token]) => {
      if (!connected || !token) return
      await drainTeamOutbox()
      await pullTeam()
    },
    { immediate: true },
  )
  realtime.onTableChanged(TEAM_TABLE, () => void pullTeam())
  realtime.onReconnect(() => void pullTeam())

  return {
    members: computed(() => members.value),
    active: computed(() => members.value.filter((member) => !member.suspended_at)),
    suspended: computed(() => members.value.filter((member) => Boolean(member.suspended_at))),
    create,
    update,
    updateInvitation,
    suspend,
    drainTeamOutbox,
    pullTeam,
    /** The invitations waiting to be sent (a copy). */
    pendingInvitations: () => outbox.map((entry) => ({ ...entry, payload: { ...entry.payload } })),
  }
}
