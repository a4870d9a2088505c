// The inventory's rows after a filter or page change in the program's own window (rowsAfterChangeWindow.js).
import { rowsAfterChangeSuite } from './rowsAfterChangeWindow.js'

const cloudRow = (id, data) => ({ id, data: JSON.stringify(data), created_at: 1, updated_at: 1, deleted_at: null })

// A bean whose long name wraps sorts first.
const BEANS = [
  { name: 'Abadir Lychee Double Anaerobic Thermal Shock Natural Reserve', country: 'Ethiopia', process: 'Natural' },
  { name: 'Gatomboya', country: 'Kenya', process: 'Washed' },
  { name: 'Huila', country: 'Colombia', process: 'Honey' },
]
const LOTS = 180

rowsAfterChangeSuite({
  search: '[data-testid="inventory-search"] input',
  count: '[data-testid="inventory-count"]',
  countText: (n) => String(n),
  row: '[data-testid="inventory-row"]',
  nav: 'nav-inventory',
  total: LOTS,
  narrow: 'kenya',
  other: 'huila',
  seed: async (invoke) => {
    await invoke('inventory_upsert_beans', { rows: BEANS.map((bean, i) => cloudRow(1 + i, bean)) })
    await invoke('inventory_upsert_dry_inventory', {
      rows: Array.from({ length: LOTS }, (_, i) =>
        cloudRow(100 + i, { bean_id: 1 + (i % BEANS.length), lot_number: `L-${i}`, weight_balance: 1000 + i, received_date: '2026-03-02' }),
      ),
    })
  },
})
