import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { liveSample } from '../support/liveSample.js'

const STEADY = 200
const sample = (elapsedSeconds, btC) => liveSample({ elapsedSeconds, btC, etC: 230, rorCPerMin: 0, state: 3 })

const flush = async () => {
  for (let i = 0; i < 4; i++) await nextTick()
}

// The waiting screen and the page-wide modules are loaded afresh for each case.
let wrapper
beforeEach(() => vi.resetModules())
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  localStorage.clear()
})

async function waitingScreen() {
  const { i18n } = await import('../../src/i18n/index.js')
  const { default: LiveRoastWaiting } = await import('../../src/components/live/LiveRoastWaiting.vue')
  wrapper = mount(LiveRoastWaiting, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
  await flush()
}

describe('the waiting screen arms the charge auto-start', () => {
  it.each([
    ['switched on after the screen opened (settings arriving late)', 'false', 'true', true],
    ['switched off while the screen waits', 'true', 'false', false],
  ])('follows the switch %s', async (_, before, after, charged) => {
    const { useSettings } = await import('../../src/modules/settings/index.js')
    await useSettings().set('charge.autoStartEnabled', before)
    await waitingScreen()
    await useSettings().set('charge.autoStartEnabled', after)
    await flush()
    const live = await import('../../src/modules/live/liveSamples.js')
    const { useRoastSession } = await import('../../src/modules/roasting/useRoastSession.js')
    for (let t = 0; t < 20; t++) live.pushLiveSample(sample(t, STEADY))
    for (const [t, bt] of [[20, 190], [21, 180], [22, 170], [23, 160]]) live.pushLiveSample(sample(t, bt))
    await flush()
    expect(useRoastSession().status.value).toBe(charged ? 'roasting' : 'idle')
  })
})

describe('the waiting screen always offers a way on', () => {
  const row = (num, fields) => ({ num, green: 'Kenya AA', weight: '10.0 kg', date: '2026-12-14', time: '09:00', status: 'planned', ...fields })

  it.each([
    ['a weighed batch waits', [row(1, { weightState: 'weighed_out' })], false, 'Ready when you are.', ['start-now']],
    ['only unweighed batches wait', [row(1, { weightState: 'pending' })], false, 'Batches are waiting to be weighed out.', ['open-schedule']],
    ['a batch is left marked roasting', [row(1, { status: 'active', weightState: 'weighed_out' })], false, 'A batch is still marked as roasting.', ['open-schedule']],
    ['a roast runs', [row(1, { status: 'active', weightState: 'weighed_out' })], true, 'A roast is in progress.', ['back-to-roast']],
    ['nothing is planned', [row(1, { status: 'done', weightState: 'weighed_out' })], false, 'Nothing scheduled.', ['schedule-roast']],
  ])('%s', async (_, rows, roasting, headline, buttons) => {
    const { ref } = await import('vue')
    const schedule = ref(rows)
    vi.doMock('../../src/modules/schedule/index.js', () => ({
      useSchedule: () => ({ schedule, refresh: async () => {} }),
      refreshLocalSchedules: async () => {},
    }))
    try {
      if (roasting) (await import('../../src/modules/roasting/useRoastSession.js')).useRoastSession().recordEvent('charge')
      await waitingScreen()
      expect(wrapper.find('[data-testid="live-waiting-headline"]').text()).toBe(headline)
      for (const id of buttons) expect(wrapper.find(`[data-testid="${id}"]`).exists(), id).toBe(true)
      // A screen that says to start below has something below to start.
      if (headline === 'Ready when you are.') expect(wrapper.find('[data-testid="next-up"]').exists()).toBe(true)
    } finally {
      vi.doUnmock('../../src/modules/schedule/index.js')
    }
  })
})
