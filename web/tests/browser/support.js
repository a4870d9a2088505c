// Starts the real program as the loopback host and a Debian Chromium driven by playwright-core.
import { spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { chromium } from 'playwright-core'

/**
 * home: a folder to keep between starts (the caller removes it); a fresh temporary one otherwise.
 * port: the loopback port, so a restarted program keeps the page's origin (and its local storage).
 * env: variables added to the program's environment.
 */
export async function startProgram({ home: keptHome, port = 0, env = {} } = {}) {
  const binary = process.env.QUILLMOR_BINARY
  if (!binary) throw new Error('QUILLMOR_BINARY names the program to test')
  const home = keptHome ?? mkdtempSync(join(tmpdir(), 'quillmor-browser-'))
  const child = spawn(binary, ['--headless', '--port', String(port)], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), NO_COLOR: '1', ...env },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const exited = new Promise((resolve) => child.once('exit', resolve))
  let seen = ''
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within 45 s: ${seen}`)), 45000)
    child.stdout.on('data', (chunk) => {
      seen += chunk
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/.exec(seen)
      if (match) {
        clearTimeout(timer)
        resolve(match[1])
      }
    })
    child.on('exit', (code) => reject(new Error(`program ended with ${code}: ${seen}`)))
  })
  return {
    url,
    origin: new URL(url).origin,
    port: Number(new URL(url).port),
    home,
    /** Everything the program has written on standard output so far. */
    output: () => seen,
    async stop() {
      child.kill('SIGTERM')
      await exited
      if (!keptHome) rmSync(home, { recursive: true, force: true })
    },
    /**
     * Sends the program a signal (as a logout, a service manager or a terminal does) and waits for
     * its end: its exit code, or the signal that ended it when it did not end by itself.
     */
    async signal(name) {
      child.kill(name)
      await exited
      return { code: child.exitCode, signal: child.signalCode }
    },
    /** Ends the program as a crash or a power cut would: no step of its own runs. */
    async kill() {
      child.kill('SIGKILL')
      await exited
    },
  }
}

/**
 * optimising: false leaves out the script engine's optimising compilers, for a file whose pages
 * mostly start up: a page that lives for seconds and runs its start-up once has them spend
 * processor time on code that is hardly run again. The page's code runs the same, unoptimised; a
 * page that runs long loops, or a bench that times the page, keeps them.
 */
export async function launchBrowser({ optimising = true } = {}) {
  // playwright-core gives the browser a fresh temporary profile of its own. Debian's headless build
  // of the same Chromium draws the same page with the same engine, without the browser's window
  // layer: a start and close took under half the full browser's processor time (3.6 s against
  // 8.5 s), and ten seconds of an animation left running a fifth of it (1.0 s against 5.6 s).
  const browser = await chromium.launch({
    executablePath: process.env.QUILLMOR_CHROMIUM || '/usr/bin/chromium-headless-shell',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...(optimising ? [] : ['--js-flags=--no-opt --no-maglev']),
    ],
    timeout: 30000,
  })
  return {
    browser,
    async close() {
      await browser.close()
    },
  }
}

/**
 * Runs the page's transitions and animations `speed` times faster from now on. Checks made once a
 * screen is at rest see the same end state in a fraction of the frames the engine would draw;
 * timers keep their time. The page keeps its speed as `page.animationSpeed`, for waits that must
 * allow for animations outrunning timers.
 */
export async function quickenAnimations(page, speed = 10) {
  await (await page.context().newCDPSession(page)).send('Animation.setPlaybackRate', { playbackRate: speed })
  page.animationSpeed = speed
}

// A fresh page starts on the connect screen; "Use offline" opens the frame. A page whose offline
// choice is already stored may show the frame straight away, or swap the connect screen for it as
// soon as the native settings arrive.
// On a starved machine a click can miss its time: the choice is then made again until the frame shows.
export async function enterApp(page, { timeoutMs = 90_000 } = {}) {
  const shell = '[data-testid="app-shell"]'
  const deadline = Date.now() + timeoutMs
  const left = () => Math.max(1, deadline - Date.now())
  for (;;) {
    const first = await page.waitForSelector(`${shell}, [data-testid="use-offline"]`, { timeout: left() })
    if ((await first.getAttribute('data-testid')) !== 'use-offline') return
    // The connect screen may give way by itself meanwhile, so a failed click is only a reason to look again.
    await first.click({ timeout: Math.min(15_000, left()) }).catch(() => {})
    if (await page.waitForSelector(shell, { timeout: Math.min(15_000, left()) }).catch(() => null)) return
    if (Date.now() >= deadline) throw new Error('the app frame did not show after "Use offline"')
  }
}

// A fresh browser context on the program's page; the page's uncaught errors collect in page.pageErrors.
export async function openProgramPage(browser, program, viewport = { width: 1400, height: 900 }) {
  const context = await browser.newContext({ viewport, locale: 'en-GB' })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  return page
}

// Calls a native command from the page, the way the page's own native door does.
export const invokeNative = (page, cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])

// The live destination, where the chart menu sits.
export async function openLive(page) {
  await page.click('[data-testid="nav-live"]')
  await page.waitForSelector('[data-testid="chart-options"]')
}

// Picks an option of a Vuetify select by its shown text and waits on each state in turn: the menu
// open, the option chosen, the menu gone. On a loaded machine the next click would otherwise land
// while this menu is still leaving, and its own menu would never open.
export async function chooseOption(page, select, optionText) {
  await page.click(`${select} .v-field`)
  const option = page.locator('.v-overlay--active .v-list-item', { hasText: optionText }).first()
  await option.click()
  await page.waitForSelector(`${select}.v-select--active-menu`, { state: 'detached' })
  await page.locator('.v-overlay .v-list-item', { hasText: optionText }).first().waitFor({ state: 'detached' })
}

// Polls `check` every 50 ms until it holds, and gives what it gave then; fails naming `what` after `timeoutMs`.
export async function waitFor(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 50))
  }
}

// Waits for the check, doing `nudge` (which brings on what the check waits for) at most once a
// second while it does not hold: for a state that comes only with a next round of work the page
// would otherwise start later on its own.
export function waitForNudging(check, nudge, what, timeoutMs = 15000) {
  let nudgedAt = 0
  return waitFor(async () => {
    if (await check()) return true
    if (Date.now() - nudgedAt > 1000) {
      nudgedAt = Date.now()
      await nudge()
    }
    return false
  }, what, timeoutMs)
}

// Waits until the dialog holding `selector` has finished sliding or fading in: its buttons move with
// it until then, so a click waits until they have arrived where the pointer is sent.
export const waitForDialogOpened = (page, selector) =>
  page.waitForFunction((inner) => {
    const content = document.querySelector(inner)?.closest('.v-overlay__content')
    return Boolean(content) && ![...content.classList].some((name) => name.includes('-enter-')) && content.getAnimations().length === 0
  }, selector)

// Holds every request matching `pattern` until `release()` is called, to see what the page does while
// that file is still on its way. `held()` says whether the page has asked for it yet.
export async function holdRoute(context, pattern) {
  let release = () => {}
  const released = new Promise((resolve) => (release = resolve))
  let asked = false
  await context.route(pattern, async (route) => {
    asked = true
    await released
    await route.continue()
  })
  return { held: () => asked, release }
}
