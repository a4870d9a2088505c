// The inventory's page of rows: a new page of lots (a filter change, the next page) updates the
// rows' texts and leaves the rows' buttons and chips as they are, however many there are.
import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import InventoryTable from '../../src/components/inventory/InventoryTable.vue'
import TableButton from '../../src/components/TableButton.vue'
import TableChip from '../../src/components/TableChip.vue'

const labels = {
  columns: { bean: 'Bean', country: 'Country', process: 'Process', supplier: 'Supplier', lotNumber: 'Lot', location: 'Location', onHand: 'On hand', status: 'Status', market: 'Marketplace' },
  sell: 'Sell',
  sellTooltip: 'Sell tip',
  discard: 'Discard',
  discardTooltip: 'Discard tip',
  pendingSync: 'Pending',
  synced: 'Synced',
}
const row = (name, { isLocalOnly = false, kg = 1 } = {}) => ({
  key: `uuid-${name}`,
  lot: { local_uuid: `uuid-${name}` },
  beanName: name,
  country: 'Kenya',
  process: 'Washed',
  supplierName: '—',
  lotNumber: `L-${name}`,
  locationName: '—',
  onHandKg: kg,
  isLocalOnly,
})

// Counts the redraws of the rows' buttons and chips.
const redraws = new Map()
const countRedraws = {
  updated() {
    const name = this.$options.__name
    if (name === 'TableButton' || name === 'TableChip') redraws.set(name, (redraws.get(name) ?? 0) + 1)
  },
}
const mounted = []
function mountTable(rows) {
  const wrapper = mount(InventoryTable, { props: { rows, labels }, global: { plugins: [createVuetify({ components, directives })], mixins: [countRedraws] } })
  mounted.push(wrapper)
  return wrapper
}
afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  redraws.clear()
})

const shown = (wrapper) =>
  wrapper.findAll('[data-testid="inventory-row"]').map((tr) => ({
    bean: tr.find('td').text(),
    status: tr.find('[data-testid="inventory-status"]').text(),
    buttons: tr.findAll('button').map((button) => button.text()),
  }))

describe('InventoryTable', () => {
  it.each([
    ['a page of the same kinds of lots', [row('A'), row('B', { isLocalOnly: true })], [row('C'), row('D', { isLocalOnly: true })]],
    ['a shorter page', [row('A'), row('B'), row('C')], [row('D')]],
    // A lot in the cloud in place of one that is not: its chip and its sell or discard button are
    // other elements, made anew rather than redrawn.
    ['a page whose lots are of the other kind', [row('A', { isLocalOnly: true })], [row('B')]],
  ])('draws %s with the new texts and leaves the buttons and chips alone', async (_, before, after) => {
    const wrapper = mountTable(before)
    await wrapper.setProps({ rows: after })
    expect(shown(wrapper)).toEqual(
      after.map((lot) => ({ bean: lot.beanName, status: lot.isLocalOnly ? 'Pending' : 'Synced', buttons: lot.isLocalOnly ? ['Discard'] : ['Sell'] })),
    )
    expect(Object.fromEntries(redraws)).toEqual({})
    // Only a lot the cloud holds can be sold, under a column that says so.
    expect(wrapper.findAll('thead th').map((th) => th.text())).toContain('Marketplace')
  })

  // A long text shows whole on hover and a word longer than any column may break anywhere; a new
  // page in the same places takes both away again where its texts need neither. A text that may
  // wrap in more than one place, or between any two of its characters, keeps the clamp and its clip;
  // one that can take two lines at most in its column is left unclipped.
  it('gives each text cell the clipping and hover copy of its own text, page after page', async () => {
    const long = 'Finca El Paraíso Lychee Double Anaerobic Thermal Shock'
    const word = 'x'.repeat(40)
    const spans = (wrapper) =>
      wrapper.findAll('[data-testid="inventory-row"] td span.clipped-text').map((span) => ({
        text: span.text(),
        dir: span.attributes('dir'),
        title: span.attributes('title') ?? null,
        longWord: span.classes('clipped-text--long-word'),
        fits: span.classes('clipped-text--fits'),
      }))
    const cell = (text, { title = null, longWord = false, fits = true } = {}) => ({ text, dir: 'auto', title, longWord, fits })
    const wrapper = mountTable([{ ...row('A'), beanName: long, lotNumber: word, supplierName: null }])
    expect(spans(wrapper)).toEqual([cell(long, { title: long, fits: false }), cell('Kenya'), cell('Washed'), cell(''), cell(word, { longWord: true, fits: false }), cell('—')])
    await wrapper.setProps({ rows: [row('B')] })
    expect(spans(wrapper)).toEqual([cell('B'), cell('Kenya'), cell('Washed'), cell('—'), cell('L-B'), cell('—')])
    await wrapper.setProps({
      rows: [{ ...row('Finca El Paraíso'), country: 'Costa Rica', process: 'Semi-washed Natural', supplierName: '耶加雪菲', lotNumber: 'ET 7/2', locationName: "Bay 4, O'Hare" }],
    })
    expect(spans(wrapper)).toEqual([
      cell('Finca El Paraíso', { fits: false }),
      cell('Costa Rica'),
      cell('Semi-washed Natural', { fits: false }),
      cell('耶加雪菲', { fits: false }),
      cell('ET 7/2', { fits: false }),
      cell("Bay 4, O'Hare", { fits: false }),
    ])
  })
})
