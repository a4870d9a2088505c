// The connect screen, the cloud connection and the frame in Chromium against the real core, a
// real Secret Service and the fake cloud.
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { holdRoute, invokeNative as invoke, launchBrowser, startProgram } from './support.js'

const TOKEN = 'qmr_live_browserTest-7Q'
const TENANT = 'Copper Kettle Roasters'
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/

let chromium
const homes = []

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  for (const home of homes) rmSync(home, { recursive: true, force: true })
})

function keptHome() {
  const home = mkdtempSync(join(tmpdir(), 'quillmor-frame-'))
  homes.push(home)
  return home
}

// Every file under a folder whose bytes hold the text (the database and its journal included).
function filesHolding(folder, text) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name))
    .filter((file) => readFileSync(file).includes(text))
}

// The texts checked below are the en-GB catalogue's; the browser's language picks the locale.
const newContext = () => chromium.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-GB' })

// A page in its own browser profile unless a context is given: a fresh profile has no local
// storage, so everything the page shows after a restart comes from the core.
async function openPage(program, context = null) {
  const page = await (context ?? (await newContext())).newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  return page
}

const text = async (page, testId) => (await page.locator(`[data-testid="${testId}"]`).first().textContent())?.trim()

async function storedEverywhere(page) {
  const settings = await invoke(page, 'settings_all')
  const local = await page.evaluate(() => Object.fromEntries(Object.entries(localStorage)))
  return JSON.stringify({ settings, local })
}

test('connect with a pasted string, keep the token only in the credential store, survive a restart, sign out', async () => {
  const home = keptHome()
  let program = await startProgram({ home })
  const cloud = await startFakeCloud({ tokens: { [TOKEN]: TENANT }, origin: program.origin })
  try {
    let page = await openPage(program)
    await page.waitForSelector('[data-testid="connection-input"]')
    assert.equal(await page.locator('[data-testid="app-shell"]').count(), 0)

    // A token the cloud does not know: the revoked-connection text, and nothing stored.
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://qmr_live_unknown@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="connect-error"]')
    assert.match(await text(page, 'connect-error'), /This connection isn't recognised by Quillmor/)

    // Pasted with spaces, a line break and a trailing slash, as copied from a web page.
    await page.locator('[data-testid="connection-input"] input').fill(`  quillmor://${TOKEN}@${cloud.host}/ \n`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    await page.waitForFunction((name) => document.querySelector('[data-testid="connection-pill"]')?.textContent.includes(name), TENANT)
    assert.equal(await text(page, 'page-title'), 'Schedule')

    const hellos = cloud.calls('/api/bridge/hello')
    assert.equal(hellos.length, 2)
    assert.equal(hellos[1].headers.authorization, `Bearer ${TOKEN}`)
    assert.match(hellos[1].json.instance_uuid, UUID_V4)
    assert.equal(hellos[1].json.instance_uuid, hellos[0].json.instance_uuid)

    assert.equal(await invoke(page, 'plugin:secrets|get', { key: 'cloud.token' }), TOKEN)
    const stored = await storedEverywhere(page)
    assert.ok(!stored.includes(TOKEN), 'the token is in the settings table or local storage')
    const settings = await invoke(page, 'settings_all')
    assert.equal(settings['connection.mode'], 'connected')
    assert.equal(settings['connection.host'], cloud.host)
    assert.equal(settings['connection.tenantName'], TENANT)
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()

    // A restart of the core on the same port: the connection comes back without the connect screen.
    await program.stop()
    program = await startProgram({ home, port: program.port })
    page = await openPage(program)
    await page.waitForFunction((name) => document.querySelector('[data-testid="connection-pill"]')?.textContent.includes(name), TENANT)
    assert.equal(await page.locator('[data-testid="connection-input"]').count(), 0)

    // Sign out from the cloud section of Preferences: back on the connect screen, token gone.
    await page.click('[data-testid="connection-pill"]')
    await page.click('[data-testid="cloud-disconnect"]')
    await page.click('[data-testid="cloud-disconnect-confirm"]')
    await page.waitForSelector('[data-testid="connection-input"]')
    assert.equal(await invoke(page, 'plugin:secrets|get', { key: 'cloud.token' }), null)
    const after = await invoke(page, 'settings_all')
    assert.equal(after['connection.mode'] ?? '', '')
    assert.equal(after['connection.host'] ?? '', '')
    assert.match(after['device.instance_uuid'], UUID_V4)
    assert.deepEqual(page.pageErrors, [])
    await page.context().close()
  } finally {
    await cloud.close()
    await program.stop()
  }
})

test('use offline, navigate from the native menu, and come back offline after a restart', async () => {
  const home = keptHome()
  let program = await startProgram({ home })
  // The same profile before and after the restart, as in the application window, whose local
  // storage lives in the data folder.
  const context = await newContext()
  try {
    let page = await openPage(program, context)
    await page.click('[data-testid="use-offline"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    assert.match(await text(page, 'connection-pill'), /Offline mode/)
    assert.equal(await text(page, 'page-title'), 'Schedule')

    // The native menu's navigation arrives as an event with spaces around the destination.
    await invoke(page, 'plugin:event|emit', { event: 'menu:navigate', payload: ' roasts ' })
    await page.waitForFunction(() => document.querySelector('[data-testid="page-title"]')?.textContent.trim() === 'Roasts')
    await invoke(page, 'plugin:event|emit', { event: 'menu:navigate', payload: 'settings' })
    await page.click('[data-testid="nav-inventory"]')
    await page.waitForFunction(() => document.querySelector('[data-testid="page-title"]')?.textContent.trim() === 'Inventory')
    assert.equal(await text(page, 'page-subtitle'), 'Green coffee bags on hand')
    assert.deepEqual(page.pageErrors, [])
    await page.close()

    await program.stop()
    program = await startProgram({ home, port: program.port })
    page = await openPage(program, context)
    await page.waitForSelector('[data-testid="app-shell"]')
    assert.equal(await page.locator('[data-testid="connection-input"]').count(), 0)
    assert.match(await text(page, 'connection-pill'), /Offline mode/)
    await page.waitForFunction(() => document.querySelector('[data-testid="page-title"]')?.textContent.trim() === 'Inventory')
  } finally {
    await context.close()
    await program.stop()
  }
})

test('without a credential store the connection lasts for the session and the user is told', async () => {
  const home = keptHome()
  // A session bus address that leads nowhere: no Secret Service can answer.
  const program = await startProgram({ home, env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}` } })
  const cloud = await startFakeCloud({ tokens: { [TOKEN]: TENANT }, origin: program.origin })
  try {
    const page = await openPage(program)
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForFunction((name) => document.querySelector('[data-testid="connection-pill"]')?.textContent.includes(name), TENANT)
    await page.waitForFunction(() => /paste your connection string again after a restart/.test(document.querySelector('[data-testid="message-bar"]')?.textContent ?? ''))
    assert.ok(!(await storedEverywhere(page)).includes(TOKEN), 'the token was written in the clear')
    await page.context().close()
  } finally {
    await cloud.close()
    await program.stop()
  }
  assert.ok(!program.output().includes(TOKEN), 'the token reached the log')
  assert.deepEqual(filesHolding(join(home, 'data'), TOKEN), [])
})

// Runs in the page before its own scripts: keeps the connect screen's headline as first put in the
// document, so a first frame in another language than the chosen one would be seen.
function keepFirstHeadline() {
  const observer = new MutationObserver(() => {
    const headline = document.querySelector('.connect-screen h1')
    if (!headline) return
    window.firstHeadline = headline.textContent.trim()
    observer.disconnect()
  })
  observer.observe(document, { childList: true, subtree: true, characterData: true })
}

test('a first start in another language fetches the connect screen beside its catalogue and opens in that language', async () => {
  const german = JSON.parse(readFileSync(new URL('../../src/i18n/catalogues/de-DE.json', import.meta.url), 'utf8'))
  const program = await startProgram({ home: keptHome() })
  const context = await chromium.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'de-DE' })
  try {
    await context.addInitScript(keepFirstHeadline)
    const page = await openPage(program, context)
    await page.waitForSelector('[data-testid="connection-input"] input', { state: 'visible' })
    assert.equal(await page.evaluate(() => window.firstHeadline), german.authMarketing.headline)

    // Both are asked for before the page's script sets up the root, so neither waits for the other.
    const loads = await page.evaluate(() =>
      performance.getEntriesByType('resource').map(({ name, startTime, responseEnd }) => ({ name, startTime, responseEnd })),
    )
    const load = (pattern) => {
      const found = loads.find(({ name }) => pattern.test(new URL(name).pathname))
      assert.ok(found, `no request for ${pattern} among ${loads.map(({ name }) => name).join(', ')}`)
      return found
    }
    const catalogue = load(/^\/assets\/messages-de-DE-[^/]+\.js$/)
    const screen = load(/^\/assets\/ConnectScreen-[^/]+\.js$/)
    // The page itself names the screen's script and its stylesheet, so they travel beside the main script.
    const served = await page.evaluate(async () => (await fetch(location.href)).text())
    for (const { name } of [screen, load(/^\/assets\/ConnectScreen-[^/]+\.css$/)]) {
      const path = new URL(name).pathname
      assert.match(served, new RegExp(`<link rel="(?:modulepreload|preload)"[^>]*href="${path}"`), `the page does not name ${path}`)
    }
    assert.ok(
      screen.startTime < catalogue.responseEnd,
      `the connect screen's script was asked for at ${screen.startTime} ms, after the catalogue arrived at ${catalogue.responseEnd} ms`,
    )
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await context.close()
    await program.stop()
  }
})

// Runs in the page before its own scripts: before each frame is painted, notes whether the
// page's root is on it without the screen it opens on (the connect screen's field, or the frame
// with its destination's screen), i.e. an empty page drawn before the first screen.
function noteRootWithoutScreen() {
  window.framesWithoutScreen = []
  const screen = '[data-testid="connection-input"] input, [data-testid="app-shell"] [data-testid^="destination-"]'
  const look = () => {
    if (document.querySelector('.v-application') && !document.querySelector(screen)) {
      window.framesWithoutScreen.push(document.querySelector('#app')?.innerHTML.slice(0, 200))
    }
    if (!document.querySelector(screen)) requestAnimationFrame(look)
  }
  requestAnimationFrame(look)
  // The document's language when the connect screen's field takes the focus on entry, which lays
  // the screen out: a language set after that has the whole screen styled and laid out again.
  document.addEventListener('focusin', (event) => (window.langAtFocus ??= event.target.closest?.('[data-testid="connection-input"]') ? document.documentElement.lang : undefined), true)
}

test("the page's first frame is the screen it opens on, the connect screen or the frame, never the root without it, laid out in the page's language", async () => {
  const program = await startProgram({ home: keptHome() })
  const context = await newContext()
  try {
    await context.addInitScript(noteRootWithoutScreen)
    let page = await openPage(program, context)
    await page.waitForSelector('[data-testid="connection-input"] input', { state: 'visible' })
    assert.deepEqual(await page.evaluate(() => window.framesWithoutScreen), [])
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="connection-input"]') !== null)
    assert.equal(await page.evaluate(() => window.langAtFocus), 'en-GB')

    // Offline chosen, the same profile opens on the frame at its destination.
    await page.click('[data-testid="use-offline"]')
    await page.waitForSelector('[data-testid="destination-schedule"]')
    await page.close()
    page = await openPage(program, context)
    await page.waitForSelector('[data-testid="destination-schedule"]', { state: 'visible' })
    assert.deepEqual(await page.evaluate(() => window.framesWithoutScreen), [])
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await context.close()
    await program.stop()
  }
})

test('the connect screen from the keyboard: the field has the focus, the finder opens from its link, takes the focus and hands it back', async () => {
  const program = await startProgram({ home: keptHome() })
  const context = await newContext()
  try {
    const page = await openPage(program, context)
    await page.waitForSelector('[data-testid="connection-input"] input', { state: 'visible' })
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="connection-input"]') !== null)

    // Twice: the first opening brings the dialog in, the second finds it kept.
    for (const round of [1, 2]) {
      await page.locator('[data-testid="open-finder"]').focus()
      await page.keyboard.press('Enter')
      await page.waitForSelector('[data-testid="finder-dialog"]', { state: 'visible' })
      await page.waitForFunction(() => document.activeElement?.closest('.v-dialog') !== null)
      assert.equal(await page.locator('[data-testid="finder-dialog"] [data-step]').count(), 4, `round ${round}`)
      await page.keyboard.press('Escape')
      await page.waitForSelector('[data-testid="finder-dialog"]', { state: 'hidden' })
      await page.waitForFunction(() => document.activeElement?.getAttribute('data-testid') === 'open-finder')
    }
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await context.close()
    await program.stop()
  }
})

// Runs in the page before its scripts: once the connect screen's field is in the page, a task is
// queued from the next frame, as a keystroke on the screen just drawn would be, and whether the field
// had already taken the focus when that task ran is noted.
function noteFocusAtWaitingTask() {
  const field = '[data-testid="connection-input"] input'
  const observer = new MutationObserver(() => {
    if (!document.querySelector(field)) return
    observer.disconnect()
    requestAnimationFrame(() => {
      const channel = new MessageChannel()
      channel.port1.onmessage = () => (window.focusedAtWaitingTask = document.activeElement?.matches(field) ?? false)
      channel.port2.postMessage(null)
    })
  })
  observer.observe(document, { childList: true, subtree: true })
}

test("the work after the connect screen's first paint, the field's focus among it, waits behind a task queued while that frame was drawn", async () => {
  const program = await startProgram({ home: keptHome() })
  const context = await newContext()
  try {
    await context.addInitScript(noteFocusAtWaitingTask)
    const page = await openPage(program, context)
    await page.waitForFunction(() => window.focusedAtWaitingTask !== undefined)
    assert.equal(await page.evaluate(() => window.focusedAtWaitingTask), false)
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="connection-input"]') !== null)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await context.close()
    await program.stop()
  }
})

test("a first start in another language asks for its catalogue without waiting for the start-up's script", async () => {
  const german = JSON.parse(readFileSync(new URL('../../src/i18n/catalogues/de-DE.json', import.meta.url), 'utf8'))
  const program = await startProgram({ home: keptHome() })
  const context = await chromium.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'de-DE' })
  let startScript = { release: () => {} }
  try {
    // The start-up's script (the framework, the root) is held back until the catalogue has been
    // asked for, which therefore has to come from the page's entry alone.
    startScript = await holdRoute(context, /\/assets\/startApp-[^/]+\.js$/)
    const catalogueAsked = new Promise((resolve) =>
      context.on('request', (request) => /^\/assets\/messages-de-DE-[^/]+\.js$/.test(new URL(request.url()).pathname) && resolve()),
    )
    await context.addInitScript(keepFirstHeadline)
    const page = await context.newPage()
    const errors = []
    page.on('pageerror', (error) => errors.push(String(error)))
    await page.goto(program.url, { waitUntil: 'commit' })
    await catalogueAsked
    assert.ok(startScript.held(), "the catalogue was asked for with no start-up script held back")
    startScript.release()
    await page.waitForSelector('[data-testid="connection-input"] input', { state: 'visible' })
    assert.equal(await page.evaluate(() => window.firstHeadline), german.authMarketing.headline)
    assert.deepEqual(errors, [])
  } finally {
    startScript.release()
    await context.close()
    await program.stop()
  }
})

// Runs in the page before its own scripts: whether the page's head stylesheet (the start-up's) had
// been applied when the root was first put on the page.
function noteStylesAtMount() {
  const applied = () => [...document.styleSheets].some((sheet) => sheet.href && /\/assets\/startApp-[^/]+\.css$/.test(new URL(sheet.href).pathname))
  new MutationObserver((changes, observer) => {
    if (!document.querySelector('.v-application')) return
    window.styledAtMount = applied()
    observer.disconnect()
  }).observe(document, { childList: true, subtree: true })
}

test("the page's entry asks for the settings while the page's stylesheets are still on their way, and the root is put up styled", async () => {
  const program = await startProgram({ home: keptHome() })
  const context = await newContext()
  let startStyle = { release: () => {} }
  try {
    startStyle = await holdRoute(context, /\/assets\/startApp-[^/]+\.css$/)
    await context.addInitScript(noteStylesAtMount)
    const page = await context.newPage()
    const errors = []
    page.on('pageerror', (error) => errors.push(String(error)))
    const settingsAsked = new Promise((resolve) =>
      page.on('websocket', (socket) => socket.on('framesent', ({ payload }) => /"cmd":"settings_all"/.test(String(payload)) && resolve())),
    )
    await page.goto(program.url, { waitUntil: 'commit' })
    await settingsAsked
    assert.ok(startStyle.held(), 'the settings were asked for with no stylesheet held back')
    assert.equal(await page.evaluate(() => document.querySelector('.v-application')), null, 'the root was put up before the page was styled')

    startStyle.release()
    await page.waitForSelector('[data-testid="connection-input"] input', { state: 'visible' })
    assert.equal(await page.evaluate(() => window.styledAtMount), true)
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="connection-input"]') !== null)
    assert.deepEqual(errors, [])
  } finally {
    startStyle.release()
    await context.close()
    await program.stop()
  }
})
