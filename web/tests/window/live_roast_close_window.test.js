// ctest-timeout: 600
// Closing the window during a roast asks first, in the window's own dialog and in the page's
// language: keeping on roasting leaves the window and the recording as they were; quitting anyway
// ends the program with every sample it had received kept for the next start. Without a roast
// the window closes at once. The window's menu and dialog are driven through the accessibility
// tree, as the window tests under tests/gtk do, on a session bus of this test's own.
import assert from 'node:assert/strict'
import { execFile, spawn } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { after, before, test } from 'node:test'
import { tmpdir } from 'node:os'
import { basename, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { heardNotKept, keptOnDisk } from '../support/keptRoast.js'
import { invokeIn, offlineWithWeighedBatch, until } from './liveRoastSetup.js'
import { processesOfHome, startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`
const A11Y = fileURLToPath(new URL('../../../tests/gtk/page_a11y.py', import.meta.url))

// The German texts of the question: the page's language, not the window toolkit's.
const QUESTION = 'Beenden, während eine Röstung läuft?'
const KEEP_ROASTING = 'Weiterrösten'
const QUIT_ANYWAY = 'Trotzdem beenden'
const CLOSE_WINDOW = 'Fenster schließen'
const QUIT = 'Beenden'

let bus

// A session bus that starts the accessibility bus on demand (the keyring's bus the tests run
// beside starts nothing). The accessibility bus it starts places its socket in the runtime folder
// it is given, else in the user's cache folder, where another run's accessibility bus would take
// the same name and remove it: this one gets a folder of its own.
function startSessionBus() {
  const runtime = mkdtempSync(join(tmpdir(), 'quillmor-a11y-'))
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
    env: { ...process.env, XDG_RUNTIME_DIR: runtime },
  })
  const address = new Promise((resolve, reject) => {
    let text = ''
    child.stdout.on('data', (chunk) => {
      text += chunk
      if (text.includes('\n')) resolve(text.trim())
    })
    child.once('exit', (code) => reject(new Error(`dbus-daemon ended with ${code}`)))
  })
  return address.then((value) => ({
    address: value,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once('exit', r))
        child.kill('SIGTERM')
        await exited
      }
      rmSync(runtime, { recursive: true, force: true })
    },
  }))
}

// The window's own controls (menu, dialogs) through the accessibility tree: page_a11y.py's verbs.
function a11y(...args) {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address, QUILLMOR_A11Y_APP: basename(process.env.QUILLMOR_BINARY) }
  delete env.DISPLAY
  return new Promise((resolve, reject) => {
    execFile('/usr/bin/python3', [A11Y, ...args], { env }, (error, stdout, stderr) => {
      if (error) reject(new Error(`page_a11y ${args.join(' ')}: ${stderr.trim() || error.message}`))
      else resolve(stdout.trim())
    })
  })
}

const openWindow = () => startWindow({ locale: 'de-DE', viewport: { width: 1440, height: 900 }, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } })
const programOf = (window) => processesOfHome(window.home, 'quillmor')
const ended = (pids) => pids.every((pid) => !existsSync(`/proc/${pid}`))

before(async () => {
  bus = await startSessionBus()
})

after(async () => {
  await bus?.stop()
})

test('without a roast in progress the window closes at once', async () => {
  const window = await openWindow()
  try {
    await window.page.click(testId('use-offline'))
    await window.page.waitForSelector(testId('app-shell'))
    const program = programOf(window)
    assert.ok(program.length > 0, 'the program runs under the test home')
    await a11y('press', 'menu item', CLOSE_WINDOW)
    await until(async () => ended(program), 'the program to end')
    assert.doesNotMatch(window.output(), /asks before closing/)
  } finally {
    await window.close()
  }
})

test('closing during a roast asks: keep roasting goes on recording, quit anyway keeps every sample received', async () => {
  const window = await openWindow()
  const { page } = window
  const invoke = invokeIn(page)
  const kept = () => keptOnDisk(window.home)
  // The newest reading the page has heard from the core, and all of them since the charge.
  const heard = () => page.evaluate(() => globalThis.__heardTicks.slice())
  try {
    await offlineWithWeighedBatch(page, 'WINDOW-CLOSE')

    const profile = await invoke('hardware_profile_validate', {
      json: JSON.stringify({ id: 'close-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
    })
    await invoke('hardware_start', { profile })
    await page.evaluate(() => {
      globalThis.__heardTicks = []
      return globalThis.__QUILLMOR_IPC__.listen('roast:tick', ({ payload }) => globalThis.__heardTicks.push(payload.timestampMs)).then(() => true)
    })
    await page.click(testId('nav-live'))
    await page.waitForSelector(testId('next-up-line'), { hasText: 'WINDOW-CLOSE' })
    await page.click(testId('start-now'))
    await page.waitForSelector(testId('roast-view'))
    await until(async () => (await heard()).length > 0, 'a reading')
    await page.click(testId('event-charge'))
    await until(async () => kept().state?.state?.status === 'roasting', 'the core to keep the charged roast')
    const program = programOf(window)

    // Closed mid-roast: the window asks in the page's language and stays meanwhile.
    await a11y('press', 'menu item', CLOSE_WINDOW)
    await a11y('seen', 'label', QUESTION)
    assert.ok(!ended(program), 'the program runs while it asks')
    await a11y('press', 'push button', KEEP_ROASTING)
    await until(async () => /asks before closing/.test(window.output()) && /the roast goes on/.test(window.output()), 'the window to log the answer')

    // Kept: the window, its page and the recording go on; readings heard after the answer reach the disk.
    const afterKeep = (await heard()).at(-1)
    await until(async () => (await heard()).at(-1) > afterKeep, 'the page to hear new readings')
    const newer = (await heard()).at(-1)
    await until(async () => kept().stamps.includes(newer), 'a reading heard after keeping on roasting to be kept on disk')
    assert.ok(!ended(program), 'the program still runs')

    // Quit from the menu asks the same question; quitting anyway ends the program with every
    // reading the page heard since the charge kept.
    await a11y('press', 'menu item', QUIT)
    await a11y('seen', 'label', QUESTION)
    const heardBeforeQuit = await heard()
    await a11y('press', 'push button', QUIT_ANYWAY)
    await until(async () => ended(program), 'the program to end')
    const { state, stamps } = kept()
    assert.equal(state.state.status, 'roasting', 'the roast stays kept for the next start')
    assert.deepEqual(heardNotKept(kept(), heardBeforeQuit), [], 'every reading received before quitting is kept')
    assert.deepEqual(stamps, [...stamps].sort((a, b) => a - b), 'the kept readings are in the order they came')
  } finally {
    await window.close()
  }
})
