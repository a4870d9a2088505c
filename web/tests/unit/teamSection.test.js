// The team editor: Save waits for a name and an address an invitation can reach, a member still waiting to be sent is
// changed rather than invited twice, and a failure stays in the editor.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { computed, nextTick, shallowRef } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import TeamSection from '../../src/components/preferences/sections/TeamSection.vue'
import { i18n } from '../../src/i18n/index.js'

const team = vi.hoisted(() => ({}))
vi.mock('../../src/modules/team/index.js', () => ({ useTeam: () => team }))

function fakeTeam(members) {
  const list = shallowRef(members)
  Object.assign(team, {
    active: computed(() => list.value.filter((m) => !m.suspended_at)),
    suspended: computed(() => list.value.filter((m) => m.suspended_at)),
    create: vi.fn(),
    updateInvitation: vi.fn(),
    update: vi.fn(async () => {}),
    suspend: vi.fn(async () => {
      throw new Error('Removing a team member requires a cloud connection.')
    }),
  })
}

let wrapper = null
afterEach(() => wrapper?.unmount())

async function flush() {
  for (let i = 0; i < 4; i++) await nextTick()
}

async function mountSection() {
  wrapper = mount(TeamSection, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
  await flush()
}

const field = (name) => wrapper.get(`[data-field="${name}"] input`)
const saveButton = () => wrapper.get('[data-testid="member-save"]')

describe('TeamSection', () => {
  it('keeps Save disabled while a field holds only spaces or no address, then invites a new member', async () => {
    fakeTeam([])
    await mountSection()
    await wrapper.get('[data-testid="member-add"]').trigger('click')
    await flush()
    await field('name').setValue('Noor')
    await field('email').setValue('   ')
    expect(saveButton().attributes('disabled')).toBeDefined()
    expect(wrapper.get('[data-field="email"]').text()).not.toContain('name@example.com')
    for (const notAnAddress of ['not-an-email', 'noor@roastery', 'noor @x.example']) {
      await field('email').setValue(notAnAddress)
      expect(saveButton().attributes('disabled'), notAnAddress).toBeDefined()
      expect(wrapper.get('[data-field="email"]').text(), notAnAddress).toContain('Enter an email address such as name@example.com.')
    }
    await wrapper.get('[data-testid="member-editor"]').trigger('submit')
    expect(team.create).not.toHaveBeenCalled()
    await field('email').setValue('noor@x.example')
    expect(saveButton().attributes('disabled')).toBeUndefined()
    await wrapper.get('[data-testid="member-editor"]').trigger('submit')
    await flush()
    expect(team.create).toHaveBeenCalledWith({ name: 'Noor', email: 'noor@x.example' })
    expect(wrapper.find('[data-testid="member-editor"]').exists()).toBe(false)
  })

  it('saving a pending member changes its invitation, never a new one', async () => {
    fakeTeam([{ cloud_id: null, didadir_event_uuid: 'u-1', name: 'Bo', email: 'bo@typo', sync_status: 'error', sync_error: 'server_error' }])
    await mountSection()
    // The mark says the failed invitation's code as the catalogue's sentence, never the bare code.
    expect(wrapper.get('[data-testid="member-error"]').attributes('title')).toBe("Quillmor couldn't save this change. Try again.")
    expect(wrapper.get('[data-testid="member-error"]').attributes('aria-label')).toBe("Quillmor couldn't save this change. Try again.")
    await wrapper.get('[data-testid="member-row"]').trigger('click')
    await flush()
    expect(wrapper.find('[data-testid="member-suspend"]').exists()).toBe(false)
    await field('email').setValue('bo@roastery.example')
    await wrapper.get('[data-testid="member-editor"]').trigger('submit')
    await flush()
    expect(team.updateInvitation).toHaveBeenCalledWith('u-1', { name: 'Bo', email: 'bo@roastery.example' })
    expect(team.create).not.toHaveBeenCalled()
  })

  it('a failed suspension shows its message and keeps the editor open', async () => {
    fakeTeam([{ cloud_id: 9, didadir_event_uuid: 'cloud-9', name: 'Cy', email: 'cy@x', is_master: true, sync_status: 'synced' }])
    await mountSection()
    expect(wrapper.get('[data-testid="member-row"]').text()).toContain('Master')
    await wrapper.get('[data-testid="member-row"]').trigger('click')
    await flush()
    await wrapper.get('[data-testid="member-suspend"]').trigger('click')
    await flush()
    expect(wrapper.get('[data-testid="member-error-line"]').text()).toBe('Removing a team member needs a connection to Quillmor. Connect, then try again.')
    expect(wrapper.find('[data-testid="member-editor"]').exists()).toBe(true)
  })
})
