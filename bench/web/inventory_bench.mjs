// Filter changes on the inventory screen with 10,000 lots, each timed from the input event to its
// next painted frame and to the frame showing the filtered list, and from a real keystroke's own
// time stamp to the painted frame showing the new count, against a bare text input on the same page
// (the reference). The lots come in as cloud rows, as a pull of a large roastery's
// catalogue would bring them.
import { enterApp, launchBrowser, startProgram } from '../../web/tests/browser/support.js'
import { timeFilterChanges } from './filterChangeTiming.mjs'

const LOTS = 10000
const BEANS = 60
const ROUNDS = 40
const COUNTRIES = ['Ethiopia', 'Colombia', 'Kenya', 'Brazil', 'Guatemala', 'Peru']
const PROCESSES = ['Washed', 'Natural', 'Honey']

const cloudRow = (id, data) => ({ id, data: JSON.stringify(data), created_at: 1, updated_at: 1, deleted_at: null })

const program = await startProgram()
const chromium = await launchBrowser()
try {
  const page = await (await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB' })).newPage()
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
  await invoke('inventory_upsert_beans', {
    rows: Array.from({ length: BEANS }, (_, i) =>
      cloudRow(1 + i, { name: `Coffee ${i}`, country: COUNTRIES[i % COUNTRIES.length], process: PROCESSES[i % PROCESSES.length] }),
    ),
  })
  for (let start = 0; start < LOTS; start += 1000) {
    await invoke('inventory_upsert_dry_inventory', {
      rows: Array.from({ length: 1000 }, (_, k) => {
        const i = start + k
        return cloudRow(5000 + i, { bean_id: 1 + (i % BEANS), lot_number: `L-${i}`, weight_balance: 1000 + i, received_date: '2026-03-02' })
      }),
    })
  }
  await page.click('[data-testid="nav-schedule"]')
  await page.click('[data-testid="nav-inventory"]')
  await page.waitForFunction((n) => document.querySelector('[data-testid="inventory-count"]')?.textContent === String(n), LOTS, { timeout: 60000 })
  await timeFilterChanges(page, { search: '[data-testid="inventory-search"] input', count: '[data-testid="inventory-count"]', needles: ['L-1', 'kenya', 'coffee 3', '', 'washed', 'zzz', ''], rounds: ROUNDS, what: `inventory filter change, ${LOTS} lots` })
} finally {
  await chromium.close()
  await program.stop()
}
