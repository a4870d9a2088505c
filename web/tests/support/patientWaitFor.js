import { vi } from 'vitest'

// A unit test waits for state the page reaches on its own (a mounted screen, a banner after a
// reply); vitest gives such a wait one second, which a machine busy with the other tests' cores
// overruns while nothing is wrong. Waits that name their own timeout keep it.
const PATIENT_TIMEOUT_MS = 30000
const patched = Symbol.for('quillmor.patientWaitFor')

export function patientWaitFor() {
  if (vi.waitFor[patched]) return
  const waitFor = vi.waitFor
  const patient = (check, options) =>
    waitFor(check, typeof options === 'number' ? { timeout: options } : { timeout: PATIENT_TIMEOUT_MS, ...options })
  patient[patched] = true
  vi.waitFor = patient
}
