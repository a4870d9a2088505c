// A connection state the test sets directly, shaped like useConnection's, for screens that only
// show the connection and call its operations.
import { computed, ref } from 'vue'
import { vi } from 'vitest'

const mode = ref('auth')
const host = ref('')
const tenantName = ref('')
const tokenNotKept = ref(false)
const tokenRejected = ref(false)
const tenantId = ref(null)

export const fakeConnection = {
  mode,
  host,
  token: ref(''),
  tenantName,
  tokenNotKept,
  tokenRejected,
  tenantId,
  formerNames: ref([]),
  isConnected: computed(() => mode.value === 'connected'),
  isOffline: computed(() => mode.value === 'offline'),
  isAuth: computed(() => mode.value === 'auth'),
  connect: vi.fn(async () => ({ ok: true })),
  // The cloud that would be asked names no tenant id: the account is the host.
  identify: vi.fn(async () => {
    if (mode.value !== 'connected') return false
    tenantId.value ??= ''
    return true
  }),
  followStored: vi.fn(async () => {}),
  markTokenRejected: vi.fn(() => {
    tokenRejected.value = true
  }),
  goOffline: vi.fn(async () => {
    mode.value = 'offline'
  }),
  signOut: vi.fn(async () => {
    mode.value = 'auth'
    host.value = ''
    tenantName.value = ''
  }),
}

export function setConnection({
  mode: nextMode = 'auth',
  host: nextHost = '',
  tenantName: nextTenant = '',
  tokenNotKept: notKept = false,
  tokenRejected: rejected = false,
  tenantId: nextTenantId = null,
} = {}) {
  tokenRejected.value = rejected
  tenantId.value = nextTenantId
  mode.value = nextMode
  host.value = nextHost
  tenantName.value = nextTenant
  tokenNotKept.value = notKept
  fakeConnection.connect.mockClear()
  fakeConnection.goOffline.mockClear()
  fakeConnection.signOut.mockClear()
}
