// Show folder on a desktop without a file manager: the core's failure names the backups folder,
// and the data section says so in the user's language with that path; any other failure is shown
// as the core words it.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import DataSection from '../../src/components/preferences/sections/DataSection.vue'
import { i18n } from '../../src/i18n/index.js'
import '../support/overlayGlobals.js'

const { revealFolder } = vi.hoisted(() => ({ revealFolder: vi.fn() }))

vi.mock('../../src/modules/backups/index.js', async (importOriginal) => {
  const real = await importOriginal()
  const { ref } = await import('vue')
  const lists = { backups: ref([]), resetLog: ref([]), outboxPending: ref(0), loading: ref(false), readFailed: ref(false), busy: ref(false), schedule: ref('daily'), autoBackupFailure: ref(null) }
  return { ...real, useBackups: () => ({ ...lists, setSchedule: vi.fn(), refresh: vi.fn(), backupNow: vi.fn(), restore: vi.fn(), reset: vi.fn(), deleteBackup: vi.fn(), revealFolder }) }
})

const FOLDER = '/home/roaster/.local/share/quillmor: main/backups'

let wrapper = null
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

describe('Show folder', () => {
  it.each([
    ['the opener fails', `could not open the backups folder: ${FOLDER}`, `No file manager could open the backups folder on this computer. Open it yourself: ${FOLDER}`],
    ['no opener can be started', `could not open the folder: No such file or directory; the backups folder is ${FOLDER}`, `No file manager could open the backups folder on this computer. Open it yourself: ${FOLDER}`],
    ['another failure', 'create backups folder: Permission denied', 'create backups folder: Permission denied'],
  ])('when %s, says so with the folder', async (_, failure, shown) => {
    revealFolder.mockRejectedValueOnce(failure)
    wrapper = mount(DataSection, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    await nextTick()
    document.querySelector('[data-testid="backup-reveal"]').click()
    for (let i = 0; i < 6; i++) await nextTick()
    expect(document.querySelector('[data-testid="backup-error"]').textContent.trim()).toBe(shown)
  })
})
