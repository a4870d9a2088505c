// A connected list syncs each time its screen opens. Its rows stay where they are while the sync
// runs and when it ends: a row pressed while "Syncing…" showed, and released once it went, opens.
// Had the list moved between the press and the release, the release would land beside the row (on
// the next row, or below the last) and the click would be lost.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { scheduleStore } from '../support/cloudRoutes/schedule.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { holdRoute, invokeNative, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_steadyRows-5K'
const testId = (id) => `[data-testid="${id}"]`

let program
let cloud
let chromium
let page

before(async () => {
  program = await startProgram()
  cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  seedCatalogue(cloud.store, {
    beans: [{ id: 1001, data: { name: 'Gesha', country: 'Panama' } }],
    lots: [{ bean_id: 1001, lot_number: 'L-1', available_kg: 40 }],
  })
  const today = new Date().toLocaleDateString('en-CA')
  scheduleStore(cloud.store).rows.push({ id: 801, green: 'Kenya', weight: '12.0 kg', date: today, time: '09:00', status: 'planned', weight_state: 'pending', batch_number: 'C-801' })
  chromium = await launchBrowser()
  // The width of a common window, where the bars of the catalogue and the stock are full.
  page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click(testId('connect-button'))
  await page.waitForSelector(testId('app-shell'))
  await waitFor(async () => (await invokeNative(page, 'inventory_dry_inventory_list')).length === 1, 'the lot pulled', 60_000)
})

after(async () => {
  await chromium?.close()
  await cloud?.close()
  await program?.stop()
})

const rowBox = async (row) => {
  const { x, y, width, height } = await page.locator(testId(row)).first().boundingBox()
  return { x, y, width, height }
}

test('a row pressed while its list syncs opens when released after the sync ended', async () => {
  const cases = [
    { screen: 'green-beans', root: 'green-beans', row: 'green-beans-row', opened: 'bean-detail', loading: '[role="status"]' },
    { screen: 'inventory', root: 'inventory', row: 'inventory-row', opened: 'lot-dialog', loading: '[role="status"]' },
    { screen: 'schedule', root: 'destination-schedule', row: 'schedule-row-801', opened: 'schedule-row-dialog', loading: '[role="progressbar"][aria-label="Loading…"]' },
  ]
  for (const { screen, root, row, opened, loading } of cases) {
    await page.click(testId('nav-roasts'))
    await page.waitForSelector(testId(root), { state: 'detached' })
    // The screen's own pull waits in the cloud's doorway until the row is pressed.
    const pull = await holdRoute(page.context(), (url) => url.host === cloud.host)
    await page.click(testId(`nav-${screen}`))
    const syncing = page.locator(`${testId(root)} ${loading}`)
    await syncing.waitFor()
    await waitFor(() => pull.held(), `${screen}: its pull sent`)

    const pressed = await rowBox(row)
    // Near the lower edge, where a list that moved up by even a few pixels leaves the pointer off the row.
    await page.mouse.move(pressed.x + pressed.width / 2, pressed.y + pressed.height - 4)
    await page.mouse.down()
    pull.release()
    await syncing.waitFor({ state: 'detached' })
    assert.deepEqual(await rowBox(row), pressed, `${screen}: the row moved when the sync ended`)
    await page.mouse.up()
    await page.waitForSelector(testId(opened))
    await page.keyboard.press('Escape')
    await page.waitForSelector(testId(opened), { state: 'hidden' })
  }
  assert.deepEqual(page.pageErrors, [])
})
