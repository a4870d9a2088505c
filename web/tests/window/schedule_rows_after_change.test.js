// The schedule's rows after a filter or page change in the program's own window (rowsAfterChangeWindow.js).
import { rowsAfterChangeSuite } from './rowsAfterChangeWindow.js'

// A coffee whose long name wraps comes first.
const COFFEES = ['Abadir Lychee Double Anaerobic Thermal Shock Natural Reserve', 'Kenya Gatomboya', 'Colombia Huila']
const BATCHES = 180

rowsAfterChangeSuite({
  search: '[data-testid="schedule-search"] input',
  count: '[data-testid="schedule-count"]',
  countText: (n) => `Rows: ${n}`,
  row: '[data-testid="schedule-table"] tbody tr',
  nav: 'nav-schedule',
  total: BATCHES,
  narrow: 'kenya',
  other: 'huila',
  seed: async (invoke) => {
    for (let i = 0; i < BATCHES; i++) {
      const input = {
        dry_inventory_id: -1,
        green_weight_kg: 8 + (i % 4),
        scheduled_date: '2026-03-02',
        bean_name_snapshot: COFFEES[i % COFFEES.length],
        batch_number: `L-${i}`,
        operator_name_snapshot: `Operator ${i % 3}`,
      }
      await invoke('schedules_create_local', { input, outboxPayload: '{}', allocations: null })
    }
  },
})
