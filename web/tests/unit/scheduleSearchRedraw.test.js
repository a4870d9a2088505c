// A keystroke in the schedule's search redraws the bar that holds the search, and the list in the
// same update when the rows that pass change; the dialogs stay as they are, and a keystroke that
// leaves the same rows passing redraws nothing but the bar.
import { afterEach, describe, expect, it, vi } from 'vitest'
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
function mountScreen() {
  const wrapper = mount(ScheduleView, {
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n], mixins: [countRedraws] },
  })
  mounted.push(wrapper)
  return wrapper
}
afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  redraws.clear()
  removeFakeBridge()
})

describe('the schedule screen', () => {
  it('redraws only its filter bar for a keystroke that leaves the list as it was', async () => {
    installFakeBridge(emptyAnswers)
    const wrapper = mountScreen()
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

  it('shows the filtered rows in the update of the keystroke that changes them, without redrawing a dialog', async () => {
    const local = (num, coffee) => ({ local_num: num, bean_name_snapshot: coffee, batch_number: `L-${num}`, green_weight_kg: 8, scheduled_date: '2026-03-02' })
    const localRows = [local(1, 'Kenya AA'), local(2, 'Brazil Cerrado'), local(3, 'Kenya AB')]
    installFakeBridge(new Proxy({ schedules_list_unsynced: () => localRows }, { get: (own, cmd) => own[cmd] ?? (() => []) }))
    const wrapper = mountScreen()
    const shownRows = () => wrapper.findAll('[data-testid^="schedule-row-"]').map((row) => row.attributes('data-testid'))
    await vi.waitFor(() => expect(shownRows()).toEqual(['schedule-row-1', 'schedule-row-2', 'schedule-row-3']))
    const dialogs = ['ScheduleRowDialog', 'ScheduleEditDialog', 'JobCardPrintDialog', 'ScheduleRoastDialog', 'WeighingListDialog']
    const search = wrapper.get('[data-testid="schedule-search"] input')

    const cases = [
      { text: 'kenya', rows: ['schedule-row-1', 'schedule-row-3'], count: 'Rows: 2', listRedrawn: true },
      { text: 'kenya a', rows: ['schedule-row-1', 'schedule-row-3'], count: 'Rows: 2', listRedrawn: false },
      { text: 'l-2', rows: ['schedule-row-2'], count: 'Rows: 1', listRedrawn: true },
      { text: '', rows: ['schedule-row-1', 'schedule-row-2', 'schedule-row-3'], count: 'Rows: 3', listRedrawn: true },
    ]
    for (const { text, rows, count, listRedrawn } of cases) {
      redraws.clear()
      await search.setValue(text)
      await nextTick()
      expect(shownRows(), text).toEqual(rows)
      expect(wrapper.get('[data-testid="schedule-count"]').text(), text).toBe(count)
      expect(redraws.get('ScheduleFilterBar'), text).toBeGreaterThan(0)
      expect(redraws.has('ScheduleTable'), text).toBe(listRedrawn)
      for (const dialog of dialogs) expect(redraws.get(dialog), `${text}: ${dialog}`).toBeUndefined()
    }
  })
})
