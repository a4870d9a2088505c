// ctest-timeout: 600
// Readable and keyboard-usable in the light theme: the inventory with lots and its dialogs
// (readableScreens.js), and the inventory's and green beans' records and dialogs at the window's
// smallest size in Finnish, Greek and Latvian, whose words run longest in those dialogs' fields
// (readableRecords.js).
import { after, before, test } from 'node:test'
import { sweepRecordScreens } from './readableRecords.js'
import { assertInventoryReadable } from './readableScreens.js'
import { launchBrowser } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

test('inventory with lots and its dialogs in the light theme', async () => {
  await assertInventoryReadable(chromium, 'light')
})

for (const locale of ['fi-FI', 'el-GR', 'lv-LV']) {
  test(`the inventory's and green beans' records and dialogs in ${locale} at 1024 × 700, light theme`, () =>
    sweepRecordScreens(chromium, 'light', locale, { only: ['nav-inventory', 'nav-green-beans'] }))
}
