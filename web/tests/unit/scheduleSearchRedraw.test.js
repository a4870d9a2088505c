// A keystroke in the schedule's search redraws the bar that holds the search and nothing else of
// the screen: the alerts, the page of rows, the pager and the dialogs stay as they are until the
// list takes the search, once the keystroke's frame is drawn.
import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import ScheduleView from '../../src/components/schedule/ScheduleView.vue'
import { i18n } from '../../src/i18n/index.js'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'
import '../support/overlayGlobals.js'

// Every native command the screen calls as it opens answers with an empty result.
const emptyAnswers = new Proxy({}, { get: () => () => [] })

const redraws = new Map()
const countRedraws = {
  updated() {
    const name = this.$options.__name
    if (name) redraws.set(name, (redraws.get(name) ?? 0) + 1)
  },
}
const mounted = []
afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  redraws.clear()
  removeFakeBridge()
})

describe('the schedule screen', () => {
  it('redraws only its filter bar for a keystroke in the search', async () => {
    installFakeBridge(emptyAnswers)
    const wrapper = mount(ScheduleView, {
      attachTo: document.body,
      global: { plugins: [createVuetify({ components, directives }), i18n], mixins: [countRedraws] },
    })
    mounted.push(wrapper)
    await nextTick()
    redraws.clear()

    const search = wrapper.get('[data-testid="schedule-search"] input')
    await search.setValue('Kenya')
    await nextTick()

    expect(search.element.value).toBe('Kenya')
    expect(redraws.get('ScheduleFilterBar')).toBeGreaterThan(0)
    expect(redraws.get('ScheduleView')).toBeUndefined()
    expect(redraws.get('ScheduleTable')).toBeUndefined()
  })
})
