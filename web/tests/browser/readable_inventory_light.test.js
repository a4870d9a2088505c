// Readable and keyboard-usable in the light theme: the inventory with lots and its dialogs (readableScreens.js).
import { after, before, test } from 'node:test'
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
