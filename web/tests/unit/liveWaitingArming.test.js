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
