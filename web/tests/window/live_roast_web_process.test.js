// ctest-timeout: 600
// The window's page outlives its web process: killed in the middle of a roast, the window logs it
// and loads the page again in a new process, while the roast stays kept with its marks (the driver
// loses its session with the killed process, so what the new page shows is the browser tests' part).
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, test } from 'node:test'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import { invokeIn, offlineWithWeighedBatch, until } from './liveRoastSetup.js'
import { processesOfHome, startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`

let programWindow
let page

const invoke = (cmd, args = {}) => invokeIn(page)(cmd, args)
const textOf = (selector) => page.evaluate((s) => document.querySelector(s)?.textContent.trim() ?? '', selector)
const clockSeconds = async () => {
  const [m, s] = (await textOf(testId('roast-clock'))).split(':').map(Number)
  return m * 60 + s
}

// The processes of this test's program named `name` (WebKit's web content processes by default).
const webProcesses = (home, name = 'WebKitWebProces') => processesOfHome(home, name)

before(async () => {
  programWindow = await startWindow({ viewport: { width: 1440, height: 900 } })
  page = programWindow.page
  await offlineWithWeighedBatch(page, 'WINDOW-KEPT')
})

after(async () => {
  // The driver lost its session with the killed web process and cannot end the program: the test does.
  const program = programWindow ? webProcesses(programWindow.home, 'quillmor') : []
  for (const pid of program) process.kill(pid, 'SIGTERM')
  await until(async () => program.every((pid) => !existsSync(`/proc/${pid}`)), 'the program to end', 30_000)
  await programWindow?.close()
})

test('a web process killed mid-roast is logged and the page loaded again in a new one, the roast kept with its marks', async () => {
  const profile = await invoke('hardware_profile_validate', {
    json: JSON.stringify({ id: 'kept-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
  await invoke('hardware_start', { profile })
  try {
    await page.click(testId('nav-live'))
    await page.waitForSelector(testId('next-up-line'), { hasText: 'WINDOW-KEPT' })
    await page.click(testId('start-now'))
    await page.waitForSelector(testId('roast-view'))
    await until(async () => /\d/.test(await textOf(testId('readout-bt'))), 'a reading')
    await page.click(testId('event-charge'))
    await until(async () => (await clockSeconds()) >= 2, 'two seconds of roast')
    await page.click(testId('event-dryEnd'))
    await until(async () => /\d:\d\d/.test(await textOf(testId('event-dryEnd'))), 'dry end marked')

    const killed = webProcesses(programWindow.home)
    assert.ok(killed.length > 0, 'the window has a web process of its own')
    for (const pid of killed) process.kill(pid, 'SIGKILL')
    await until(async () => programWindow.output().includes("the page's web process ended; the page is loaded again"), 'the window to log the ended web process')
    await until(async () => webProcesses(programWindow.home).some((pid) => !killed.includes(pid)), 'a new web process')
    // The roast the core keeps on disk still holds the marks made before the kill.
    const database = join(programWindow.home, 'data', 'io.Quillmor.Ruzazoz', 'didadir.sqlite')
    const kept = JSON.parse(execFileSync('sqlite3', ['-readonly', database, 'SELECT state FROM live_roast_state'], { encoding: 'utf8' }))
    assert.deepEqual(kept.state.events.map((event) => event.type), ['charge', 'dryEnd'])
  } finally {
    await invoke('hardware_stop').catch(() => {})
  }
})
