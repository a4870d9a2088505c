// A connection state the test sets directly, shaped like useConnection's, for screens that only
// show the connection and call its operations.
import { computed, ref } from 'vue'
import { vi } from 'vitest'

const mode = ref('auth')
const host = ref('')
const tenantName = ref('')
const tokenNotKept = ref(false)

export const fakeConnection = {
  mode,
  host,
  token: ref(''),
  tenantName,
  tokenNotKept,
  isConnected: computed(() => mode.value === 'connected'),
  isOffline: computed(() => mode.value === 'offline'),
  isAuth: computed(() => mode.value === 'auth'),
  connect: vi.fn(async () => ({ ok: true })),
  goOffline: vi.fn(async () => {
    mode.value = 'offline'
  }),
  signOut: vi.fn(async () => {
    mode.value = 'auth'
    host.value = ''
    tenantName.value = ''
  }),
}

export function setConnection({ mode: nextMode = 'auth', host: nextHost = '', tenantName: nextTenant = '', tokenNotKept: notKept = false } = {}) {
  mode.value = nextMode
  host.value = nextHost
  tenantName.value = nextTenant
  tokenNotKept.value = notKept
  fakeConnection.connect.mockClear()
  fakeConnection.goOffline.mockClear()
  fakeConnection.signOut.mockClear()
}
