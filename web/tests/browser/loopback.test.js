// The page in Chromium against the real core through the loopback host.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { enterApp, launchBrowser, startProgram } from './support.js'

let program
let chromium
let page
const consoleErrors = []

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
  page = await chromium.browser.newPage()
  page.on('pageerror', (error) => consoleErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

test('the page mounts, finds the bridge and shows the version the core answers', async () => {
  assert.equal(await page.evaluate(() => typeof window.__QUILLMOR_IPC__), 'object')
  assert.equal(await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('plugin:app|version')), '1.1.34')
  // The version stands in Preferences, About.
  await enterApp(page)
  await page.click('[data-testid="open-preferences"]')
  await page.click('[data-testid="pref-section-about"]')
  await page.waitForFunction(() => document.querySelector('[data-testid="app-version"]')?.textContent === '1.1.34')
  assert.equal(await page.evaluate(() => crypto.randomUUID().length), 36)
  assert.deepEqual(consoleErrors, [])
})

test('an event emitted in the core reaches the page listener', async () => {
  const payload = await page.evaluate(async () => {
    const ipc = window.__QUILLMOR_IPC__
    let resolveEvent
    const received = new Promise((resolve) => { resolveEvent = resolve })
    const unlisten = await ipc.listen('test:ping', (event) => resolveEvent(event.payload))
    await ipc.invoke('plugin:event|emit', { event: 'test:ping', payload: { n: 42 } })
    const got = await Promise.race([received, new Promise((_, reject) => setTimeout(() => reject('no event'), 5000))])
    await unlisten()
    return got
  })
  assert.deepEqual(payload, { n: 42 })
})

test('a menu event from the core moves the frame to its destination', async () => {
  await page.evaluate(() =>
    window.__QUILLMOR_IPC__.invoke('plugin:event|emit', { event: 'menu:navigate', payload: ' roasts ' }),
  )
  await page.waitForFunction(
    () => document.querySelector('[data-testid="nav-roasts"]')?.getAttribute('aria-current') === 'page',
  )
  assert.deepEqual(consoleErrors, [])
})

test('commands answer errors as texts and a refused opener never opens', async () => {
  const results = await page.evaluate(async () => {
    const ipc = window.__QUILLMOR_IPC__
    const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }))
    return {
      unknown: await settle(ipc.invoke('no_such_command', {})),
      openPath: await settle(ipc.invoke('plugin:opener|open_path', { path: '/bin/sh' })),
      fileUrl: await settle(ipc.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' })),
      settings: await settle(ipc.invoke('settings_all', {})),
    }
  })
  assert.equal(results.unknown.err, 'command no_such_command not found')
  assert.match(results.openPath.err, /not allowed/)
  assert.match(results.fileUrl.err, /not allowed/)
  assert.equal(typeof results.settings.ok, 'object')
})

test('a route without a file serves the page, and the bridge works there too', async () => {
  const origin = new URL(program.url).origin
  await page.goto(`${origin}/schedule`, { waitUntil: 'load' })
  assert.equal(await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('plugin:app|version')), '1.1.34')
})
