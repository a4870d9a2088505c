// The schedule's page of rows: which cells' texts keep the two-line clamp. The date and time cells
// keep their text on one line, so nothing there is clipped whatever its words (a date has two
// spaces), but for a word long enough to break anywhere; the other cells follow their texts.
import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import ScheduleTable from '../../src/components/schedule/ScheduleTable.vue'
import { i18n } from '../../src/i18n/index.js'

const row = (num, fields = {}) => ({
  num,
  status: 'planned',
  date: '2026-03-02',
  time: '09:00',
  batchNumber: `B-${num}`,
  green: 'Kenya',
  weight: '8.0 kg',
  profile: '',
  machine: '',
  operator: '',
  ...fields,
})

const mounted = []
afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
})

/** Each row's spans as { text, fits, longWord }, by column. */
function cells(wrapper) {
  return wrapper.findAll('tbody tr').map((tr) =>
    tr.findAll('td > span.clipped-text').map((span) => ({
      text: span.text(),
      fits: span.classes('clipped-text--fits'),
      longWord: span.classes('clipped-text--long-word'),
    })),
  )
}

describe('ScheduleTable', () => {
  it('leaves the one-line date and time unclipped and clips the texts that can run past two lines, page after page', async () => {
    const wrapper = mount(ScheduleTable, {
      props: { rows: [row(1, { green: 'Ethiopia Guji Natural' })], today: '2026-03-01' },
      global: { plugins: [createVuetify({ components, directives }), i18n] },
    })
    mounted.push(wrapper)
    const cell = (text, { fits = true, longWord = false } = {}) => ({ text, fits, longWord })
    const first = cells(wrapper)[0]
    expect(first[0].text.split(' ').length).toBeGreaterThan(2)
    expect(first).toEqual([
      cell(first[0].text),
      cell('09:00'),
      cell('B-1'),
      cell('Ethiopia Guji Natural', { fits: false }),
      // The page's en-US chooses pounds.
      cell('17.6 lb'),
      cell('—'),
      cell('—'),
      cell('—'),
    ])

    const longTime = 'x'.repeat(40)
    await wrapper.setProps({ rows: [row(2, { date: null, time: longTime })] })
    expect(cells(wrapper)[0].slice(0, 4)).toEqual([cell('—'), cell(longTime, { fits: false, longWord: true }), cell('B-2'), cell('Kenya')])
  })
})
