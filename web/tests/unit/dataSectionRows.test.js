// The backups table of Preferences, Data: a file the core lists as unusable (damaged, cut short,
// left by an unfinished write) is shown as such, can be deleted, and is never offered for restoring;
// an automatic backup that failed is shown failing.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import DataSection from '../../src/components/preferences/sections/DataSection.vue'
import { i18n } from '../../src/i18n/index.js'
import '../support/overlayGlobals.js'

const { deleteBackup, entry } = vi.hoisted(() => ({
  deleteBackup: vi.fn(async () => {}),
  entry: (file, extra = {}) => ({ file, path: `/b/${file}`, reason: 'manual', actor: 'unknown', os_user: 'unknown', created_at_ms: 1_700_000_000_000, size_bytes: 4096, schema_version: null, note: null, ...extra }),
}))

vi.mock('../../src/modules/backups/index.js', async (importOriginal) => {
  const real = await importOriginal()
  const { ref } = await import('vue')
  const lists = {
    backups: ref([entry('didadir-daily-2.sqlite', { reason: 'daily' }), entry('didadir-manual-1.sqlite', { size_bytes: 0, unusable: 'it is empty' })]),
    resetLog: ref([]),
    outboxPending: ref(0),
    loading: ref(false),
    readFailed: ref(false),
    busy: ref(false),
    schedule: ref('daily'),
    autoBackupFailure: ref('VACUUM INTO snapshot: the database file is damaged'),
  }
  return { ...real, useBackups: () => ({ ...lists, setSchedule: vi.fn(), refresh: vi.fn(), backupNow: vi.fn(), restore: vi.fn(), reset: vi.fn(), deleteBackup, revealFolder: vi.fn() }) }
})

let wrapper = null
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

describe('backups table', () => {
  it('shows an unusable file as damaged, with delete and without restore', async () => {
    wrapper = mount(DataSection, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    await nextTick()
    const rows = [...document.querySelectorAll('[data-testid="backup-row"]')]
    expect(rows.map((row) => row.getAttribute('data-file'))).toEqual(['didadir-daily-2.sqlite', 'didadir-manual-1.sqlite'])
    const [whole, broken] = rows
    expect(whole.querySelector('[data-testid="backup-restore"]')).not.toBeNull()
    expect(whole.querySelector('[data-testid="backup-unusable"]')).toBeNull()

    const mark = broken.querySelector('[data-testid="backup-unusable"]')
    expect(mark.textContent.trim()).toBe(i18n.global.t('backups.unusable'))
    expect(mark.getAttribute('title')).toBe('it is empty')
    expect(broken.querySelector('[data-testid="backup-restore"]')).toBeNull()
    broken.querySelector('[data-testid="backup-delete"]').click()
    expect(deleteBackup).toHaveBeenCalledWith('didadir-manual-1.sqlite')

    // The automatic backup that failed at launch is shown failing, with the reason.
    expect(document.querySelector('[data-testid="auto-backup-failing"]').textContent.trim()).toBe(
      i18n.global.t('backups.autoFailing', { reason: 'VACUUM INTO snapshot: the database file is damaged' }),
    )
  })
})
