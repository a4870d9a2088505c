// The team section's texts fit the user's situation: offline, saving keeps the member here and the
// invite goes out later, and a waiting member carries a mark that says when, never a bare dot.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import TeamSection from '../../src/components/preferences/sections/TeamSection.vue'
import { i18n } from '../../src/i18n/index.js'
import '../support/overlayGlobals.js'

const world = vi.hoisted(() => ({ situation: null }))
vi.mock('../../src/modules/cloud/index.js', async (importOriginal) => ({ ...(await importOriginal()), useCloudSituation: () => world.situation }))
vi.mock('../../src/modules/team/index.js', () => ({
  useTeam: () => ({
    active: ref([{ cloud_id: null, didadir_event_uuid: 'u-1', name: 'Ana Roaster', email: 'ana@roastery.example', sync_status: 'pending' }]),
    suspended: ref([]),
  }),
}))

let wrapper = null
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

describe('team texts by situation', () => {
  it.each([
    ['neverConnected', "Ruzazoz isn't connected to Quillmor yet.", 'Pending sync — will be invited once you connect to Quillmor.'],
    ['offline', "You're working offline.", 'Pending sync — will be invited when you reconnect.'],
    ['lostConnection', "Quillmor isn't answering right now.", 'Pending sync — will be invited when you reconnect.'],
  ])('%s', async (situation, note, pending) => {
    world.situation = ref(situation)
    wrapper = mount(TeamSection, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    await nextTick()
    const noteText = document.querySelector('[data-testid="team-invite-note"]')?.textContent ?? ''
    expect(noteText).toContain(note)
    expect(noteText).not.toContain('Saving sends an invite email')
    const row = document.querySelector('[data-testid="member-row"]')
    expect(row.textContent).not.toContain('·')
    expect(row.querySelector('[data-testid="member-pending"]').getAttribute('aria-label')).toBe(pending)
  })
})
