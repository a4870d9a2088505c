// ctest-timeout: 600
// Readable and keyboard-usable in the dark theme: connect screen, finder, frame and every destination (readableScreens.js).
import { after, before, test } from 'node:test'
import { assertConnectAndFrameReadable } from './readableScreens.js'
import { launchBrowser } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

test('connect screen, finder, frame and every destination in the dark theme', async () => {
  await assertConnectAndFrameReadable(chromium, 'dark')
})
