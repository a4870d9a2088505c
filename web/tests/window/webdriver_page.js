// The program's own window (WebKitGTK) driven through WebKitWebDriver, behind the part of
// Playwright's page API that the screen checks use (readableScreens.js, a11y.js), so the very same
// checks run in the window as in Chromium. The window runs under an Xvfb display of its own, in a
// fresh HOME; the program is started by the driver with --automation, which lets it be driven.
//
//   const window = await startWindow({ colorScheme: 'dark', locale: 'de-DE' })
//   await window.page.click('[data-testid="use-offline"]')
//   await window.close()
import { spawn } from 'node:child_process'
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { WebDriverClient } from './webdriver_http.js'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'
// Where the window's page comes from: the program serves it under a scheme of its own, and the
// page's calls to another host (a test's fake cloud) carry this origin.
export const WINDOW_PAGE_ORIGIN = 'quillmor://app'
const DEFAULT_TIMEOUT = 30_000
const POLL_MS = 50
// A picture that has not come by then is asked for again, at most PICTURE_ATTEMPTS times.
const PICTURE_TIMEOUT = 45_000
const PICTURE_ATTEMPTS = 3

// WebDriver's codes for the named keys Playwright's keyboard.press takes.
const KEYS = {
  Tab: '\uE004',
  Enter: '\uE007',
  Escape: '\uE00C',
  Backspace: '\uE003',
  Delete: '\uE017',
  Space: ' ',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Home: '\uE011',
  End: '\uE010',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Meta: '\uE03D',
}

const freePort = () =>
  new Promise((resolvePort, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolvePort(port))
    })
  })

// Polls `check` until it gives a truthy value; the message names what was awaited.
async function until(check, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`)
    await new Promise((r) => setTimeout(r, POLL_MS))
  }
}

/** An X display of its own: Xvfb picks a free display number and says which. */
async function startDisplay() {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  })
  let errors = ''
  child.stderr.on('data', (chunk) => (errors += chunk))
  const display = await new Promise((resolveDisplay, reject) => {
    let text = ''
    child.stdio[3].on('data', (chunk) => {
      text += chunk
      if (text.includes('\n')) resolveDisplay(`:${text.trim()}`)
    })
    child.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}: ${errors}`)))
  })
  return {
    display,
    async stop() {
      if (child.exitCode !== null) return
      const exited = new Promise((r) => child.once('exit', r))
      child.kill('SIGTERM')
      await exited
    },
  }
}

/** A W3C WebDriver session: `call` sends one command and returns its value. */
class Session {
  constructor(client, id) {
    this.client = client
    this.id = id
  }

  static async create(client, capabilities) {
    // The driver answers once the program's window has connected to it.
    const answer = await client.send('POST', '/session', { capabilities: { alwaysMatch: capabilities } }, 90_000)
    return new Session(client, answer.sessionId)
  }

  call(method, path, body, timeoutMs) {
    return this.client.send(method, `/session/${this.id}${path}`, body, timeoutMs)
  }
}

// The in-page helpers every command script starts with: the first element a selector (and an
// optional text it must contain) picks, whether it is shown, and the page's uncaught errors, which
// each answer carries back.
const PAGE_PRELUDE = `
  const __find = (selector, hasText, all) => {
    const found = [...document.querySelectorAll(selector)].filter((el) => !hasText || el.textContent.toLowerCase().includes(hasText.toLowerCase()))
    return all ? found : found[0] ?? null
  }
  const __shown = (el) => { if (!el || !el.isConnected) return false; const r = el.getBoundingClientRect(); return r.width > 0 && r.height > 0 && el.checkVisibility({ visibilityProperty: true }) }
  if (!window.__windowPageErrors) {
    window.__windowPageErrors = []
    addEventListener('error', (event) => window.__windowPageErrors.push(String(event.error ?? event.message)))
    addEventListener('unhandledrejection', (event) => window.__windowPageErrors.push(String(event.reason)))
  }
`

// The window answers a screenshot only after its page has drawn a new frame, and a still page (its
// animations frozen by the checks) draws none: the request then waits until something on the page
// changes, which may be never. While a picture is awaited, one transparent pixel in the corner
// changes between two invisible colours on every frame, so frames keep coming and every pixel
// stays what the page shows.
const KEEP_DRAWING = `
  const spot = document.createElement('div')
  spot.dataset.windowKeepDrawing = ''
  spot.setAttribute('aria-hidden', 'true')
  spot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647;background-color:rgba(0,0,0,0)'
  document.documentElement.append(spot)
  let odd = false
  const next = () => {
    if (!spot.isConnected) return
    odd = !odd
    spot.style.backgroundColor = odd ? 'rgba(255,255,255,0)' : 'rgba(0,0,0,0)'
    requestAnimationFrame(next)
  }
  requestAnimationFrame(next)
`
// An element that keeps moving (an endless animation) is taken as it is after this long; a frame
// that does not come (nothing on the page changed) counts as one after the fallback.
const STABLE_WAIT_MS = 5000
const STABLE_FRAME_FALLBACK_MS = 100
const STOP_DRAWING = `document.querySelectorAll('[data-window-keep-drawing]').forEach((el) => el.remove())`

// Waits a selector's state in the page: 'attached', 'detached', 'visible' or 'hidden'.
const STATE_CHECK = `(selector, hasText, state) => {
  const el = __find(selector, hasText)
  if (state === 'attached') return !!el
  if (state === 'detached') return !el
  if (state === 'visible') return __shown(el)
  return !__shown(el)
}`

/** The page of the window, with the Playwright calls the checks make. */
export class WindowPage {
  constructor(session, { screenshotDir }) {
    this.session = session
    this.screenshotDir = screenshotDir
    this.pageErrors = []
    this.shots = 0
    this.mouse = {
      move: (x, y) => this.#actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 }] }]),
    }
    this.keyboard = {
      press: (combo) => this.#press(combo),
      type: (text) => this.#actions([{ type: 'key', id: 'keyboard', actions: [...text].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]) }]),
    }
  }

  // Runs `body` (statements that may await, ending in a return) in the page with `args`.
  async #run(body, args = []) {
    const script = `
      const __done = arguments[arguments.length - 1]
      const __args = arguments[0]
      ${PAGE_PRELUDE}
      ;(async () => { ${body} })().then(
        (value) => __done({ ok: value === undefined ? null : value, errors: window.__windowPageErrors.splice(0) }),
        (error) => __done({ failed: String(error?.stack ?? error), errors: window.__windowPageErrors.splice(0) }))`
    const answer = await this.session.call('POST', '/execute/async', { script, args: [args] })
    this.pageErrors.push(...(answer?.errors ?? []))
    if (answer?.failed !== undefined) throw new Error(`in the window's page: ${answer.failed}`)
    return answer?.ok
  }

  /** page.evaluate: a function (called with `arg`) or an expression, its value as JSON. */
  evaluate(fn, arg) {
    if (typeof fn === 'string') return this.#run(`return (${fn})`)
    return this.#run(`return (${fn})(__args[0])`, [arg])
  }

  $eval(selector, fn, arg) {
    return this.#run(`const el = __find(__args[0]); if (!el) throw new Error('no element matches ' + __args[0]); return (${fn})(el, __args[1])`, [selector, arg])
  }

  /** A style sheet placed in the page; the handle removes it again with evaluate(node => node.remove()). */
  async addStyleTag({ content }) {
    const id = await this.#run(`const style = document.createElement('style'); style.textContent = __args[0]; style.id = '__window-style-' + Math.random().toString(36).slice(2); document.head.append(style); return style.id`, [content])
    return {
      evaluate: (fn, arg) => this.#run(`const node = document.getElementById(__args[0]); return node ? (${fn})(node, __args[1]) : null`, [id, arg]),
    }
  }

  /** A PNG of the page's viewport (or of `clip` in it), as a Buffer; written to `path` when given. */
  async screenshot({ clip, path } = {}) {
    let base64 = await this.#viewportPicture()
    if (clip) {
      // Node has no PNG codec here: the page's canvas cuts the region out.
      base64 = await this.#run(
        `const [data, clip] = __args
        const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob())
        const canvas = new OffscreenCanvas(clip.width, clip.height)
        canvas.getContext('2d').drawImage(bitmap, -clip.x, -clip.y)
        const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer())
        let text = ''
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
        return btoa(text)`,
        [base64, clip],
      )
    }
    const png = Buffer.from(base64, 'base64')
    if (path) writeFileSync(path, png)
    return png
  }

  // The viewport as the window draws it, as base64 PNG, while the page keeps drawing frames.
  async #viewportPicture() {
    await this.#run(KEEP_DRAWING)
    try {
      for (let attempt = 1; ; attempt++) {
        try {
          return await this.session.call('GET', '/screenshot', undefined, PICTURE_TIMEOUT)
        } catch (error) {
          // Only a request left unanswered is asked again; an error the driver reports is final.
          if (error.code !== undefined || attempt >= PICTURE_ATTEMPTS) {
            throw new Error(`the window gave no picture in ${attempt} attempt(s): ${error.message}`, { cause: error })
          }
        }
      }
    } finally {
      await this.#run(STOP_DRAWING)
    }
  }

  /** Saves what the window shows now into the screenshot folder, named after `what`; returns the file. */
  async keepScreenshot(what) {
    mkdirSync(this.screenshotDir, { recursive: true })
    const name = `${String(++this.shots).padStart(2, '0')}-${what.replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, 80)}.png`
    const file = join(this.screenshotDir, name)
    await this.screenshot({ path: file }).catch(() => {})
    return file
  }

  async #actions(actions) {
    await this.session.call('POST', '/actions', { actions })
    await this.session.call('DELETE', '/actions')
  }

  // "Enter", "Shift+Tab", "Control+a": modifiers held while the last key goes down and up.
  #press(combo) {
    const keys = combo.split('+').map((name) => KEYS[name] ?? name)
    const last = keys.pop()
    const down = keys.map((value) => ({ type: 'keyDown', value }))
    const up = keys.reverse().map((value) => ({ type: 'keyUp', value }))
    return this.#actions([{ type: 'key', id: 'keyboard', actions: [...down, { type: 'keyDown', value: last }, { type: 'keyUp', value: last }, ...up] }])
  }

  /** Waits in the page until `fn` (function or expression) gives a truthy value; returns it. */
  async waitForFunction(fn, arg, { timeout = DEFAULT_TIMEOUT } = {}) {
    const call = typeof fn === 'string' ? `(${fn})` : `(${fn})(__args[0])`
    // One script polls in the page for a while; a reload in between only ends that round.
    const deadline = Date.now() + timeout
    for (;;) {
      const left = deadline - Date.now()
      const value = await this.#run(
        `const end = Date.now() + __args[1]
        for (;;) {
          const value = await ${call}
          if (value) return value
          if (Date.now() >= end) return null
          await new Promise((r) => setTimeout(r, ${POLL_MS}))
        }`,
        [arg, Math.max(0, Math.min(left, 5000))],
      ).catch((error) => (/unload|navigat|context/i.test(String(error)) ? null : Promise.reject(error)))
      if (value) return value
      if (Date.now() >= deadline) throw await this.#timedOut(`the page to hold ${typeof fn === 'string' ? fn : fn.name || 'a condition'}`, timeout)
    }
  }

  async #timedOut(what, timeout) {
    const file = await this.keepScreenshot(`timed-out ${what}`)
    return new Error(`timed out after ${timeout} ms waiting for ${what} (the window is in ${file})`)
  }

  /** Waits until `selector` reaches `state` (default 'visible'). */
  async waitForSelector(selector, { state = 'visible', timeout = DEFAULT_TIMEOUT, hasText = null } = {}) {
    try {
      return await this.waitForFunction(
        `(${STATE_CHECK})(${JSON.stringify(selector)}, ${JSON.stringify(hasText)}, ${JSON.stringify(state)})`,
        undefined,
        { timeout },
      )
    } catch (error) {
      throw new Error(`${selector} did not become ${state}: ${error.message}`)
    }
  }

  // A WebDriver reference to the first element `selector` picks, once it is shown and holds still.
  // The driver takes no table row as a target (it finds no point of its own to click), so a row
  // stands for its first cell, where a user's click on the row lands just the same. The driver
  // sends a click to where the element is when it is asked, so an element still sliding in (a
  // dialog's button) would be missed: the element's box must be the same over two frames first.
  async #element(selector, { hasText = null, timeout = DEFAULT_TIMEOUT } = {}) {
    await this.waitForSelector(selector, { hasText, timeout })
    const marker = await this.#run(
      `const found = __find(__args[0], __args[1])
      const el = found.tagName === 'TR' && found.cells.length > 0 ? found.cells[0] : found
      el.dataset.windowTarget ??= Math.random().toString(36).slice(2)
      const frame = () => new Promise((resolve) => {
        requestAnimationFrame(resolve)
        setTimeout(resolve, ${STABLE_FRAME_FALLBACK_MS})
      })
      const box = () => JSON.stringify(el.getBoundingClientRect())
      const end = Date.now() + __args[2]
      for (let before = box(); Date.now() < end; ) {
        await frame()
        const now = box()
        if (now === before) break
        before = now
      }
      return el.dataset.windowTarget`,
      [selector, hasText, Math.min(timeout, STABLE_WAIT_MS)],
    )
    const found = await this.session.call('POST', '/element', { using: 'css selector', value: `[data-window-target="${marker}"]` })
    return found[ELEMENT]
  }

  /** Clicks the middle of the element, as a user would, once nothing else covers it. */
  async click(selector, { timeout = DEFAULT_TIMEOUT, hasText = null } = {}) {
    const deadline = Date.now() + timeout
    for (;;) {
      const element = await this.#element(selector, { hasText, timeout: Math.max(1, deadline - Date.now()) })
      try {
        await this.session.call('POST', `/element/${element}/click`, {})
        return
      } catch (error) {
        // Still covered by a leaving overlay, or replaced while being clicked: try again.
        const retry = ['element click intercepted', 'element not interactable', 'stale element reference'].includes(error.code)
        if (!retry || Date.now() > deadline) {
          await this.keepScreenshot(`click ${selector}`)
          throw error
        }
        await new Promise((r) => setTimeout(r, POLL_MS))
      }
    }
  }

  async hover(selector, { timeout = DEFAULT_TIMEOUT, hasText = null } = {}) {
    const element = await this.#element(selector, { hasText, timeout })
    await this.#actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', origin: { [ELEMENT]: element }, x: 0, y: 0, duration: 0 }] }])
  }

  async focus(selector, { timeout = DEFAULT_TIMEOUT, hasText = null } = {}) {
    await this.waitForSelector(selector, { state: 'attached', hasText, timeout })
    await this.#run(`__find(__args[0], __args[1]).focus()`, [selector, hasText])
  }

  /** Types `text` into the field in place of what it holds, with real key presses. */
  async fill(selector, text, { timeout = DEFAULT_TIMEOUT, hasText = null } = {}) {
    const element = await this.#element(selector, { hasText, timeout })
    await this.session.call('POST', `/element/${element}/clear`, {})
    await this.session.call('POST', `/element/${element}/value`, { text })
  }

  locator(selector, { hasText = null } = {}) {
    return new WindowLocator(this, selector, hasText)
  }

  /** The viewport (the page's area, without the window's menu bar) at this size. */
  async setViewportSize({ width, height }) {
    for (let attempt = 0; attempt < 4; attempt++) {
      const inner = await this.evaluate(() => ({ width: innerWidth, height: innerHeight }))
      if (inner.width === width && inner.height === height) return
      const rect = await this.session.call('GET', '/window/rect')
      await this.session.call('POST', '/window/rect', { width: rect.width + width - inner.width, height: rect.height + height - inner.height })
      await this.waitForFunction(`innerWidth !== ${inner.width} || innerHeight !== ${inner.height}`, undefined, { timeout: 5000 }).catch(() => {})
    }
    const inner = await this.evaluate(() => ({ width: innerWidth, height: innerHeight }))
    if (inner.width !== width || inner.height !== height) throw new Error(`the window's page is ${inner.width} × ${inner.height}, not ${width} × ${height}`)
  }

  async reload() {
    await this.session.call('POST', '/refresh', {})
  }

  async goto(url) {
    await this.session.call('POST', '/url', { url })
  }

  url() {
    return this.session.call('GET', '/url')
  }
}

/** The part of Playwright's locator the checks use: the first element a selector picks. */
class WindowLocator {
  constructor(page, selector, hasText) {
    this.page = page
    this.selector = selector
    this.hasText = hasText
  }

  first() {
    return this
  }

  #options(options = {}) {
    return { ...options, hasText: this.hasText }
  }

  click(options) {
    return this.page.click(this.selector, this.#options(options))
  }

  focus(options) {
    return this.page.focus(this.selector, this.#options(options))
  }

  fill(text, options) {
    return this.page.fill(this.selector, text, this.#options(options))
  }

  hover(options) {
    return this.page.hover(this.selector, this.#options(options))
  }

  waitFor({ state = 'visible', timeout = DEFAULT_TIMEOUT } = {}) {
    return this.page.waitForSelector(this.selector, { state, timeout, hasText: this.hasText })
  }

  count() {
    return this.page.evaluate(([selector, hasText]) => [...document.querySelectorAll(selector)].filter((el) => !hasText || el.textContent.toLowerCase().includes(hasText.toLowerCase())).length, [this.selector, this.hasText])
  }

  // The element's box in the viewport, or null when it is not shown.
  async boundingBox() {
    await this.page.waitForSelector(this.selector, { state: 'attached', hasText: this.hasText })
    return this.evaluate((el) => {
      const r = el.getBoundingClientRect()
      return r.width > 0 && r.height > 0 ? { x: r.x, y: r.y, width: r.width, height: r.height } : null
    })
  }

  async evaluate(fn, arg) {
    await this.page.waitForSelector(this.selector, { state: 'attached', hasText: this.hasText })
    return this.page.evaluate(
      `(() => { const el = [...document.querySelectorAll(${JSON.stringify(this.selector)})].filter((e) => !${JSON.stringify(this.hasText)} || e.textContent.toLowerCase().includes(${JSON.stringify(this.hasText ?? '')}.toLowerCase()))[0]; return (${fn})(el, ${JSON.stringify(arg ?? null)}) })()`,
    )
  }

  getAttribute(name) {
    return this.evaluate((el, attribute) => el.getAttribute(attribute), name)
  }
}

/**
 * The processes started for a test's window, told by the test's own home in their environment;
 * with `name`, only those whose command name starts with it.
 */
export function processesOfHome(home, name = '') {
  const found = []
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith(name)) continue
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) found.push(Number(pid))
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found
}

// WebKit's helper processes may still be writing their caches under the home for a moment after
// the driver ended; removing it under them fails with ENOTEMPTY.
async function removeHomeOnceItsProcessesEnded(home) {
  const deadline = Date.now() + 30_000
  while (processesOfHome(home).length > 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, POLL_MS))
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
}

// The page's language and theme come from the desktop, as for a user: the locale's language in
// the environment, and GTK's dark variant for the dark theme.
function desktopEnvironment({ colorScheme, locale }) {
  const env = { LANGUAGE: locale.replace('-', '_'), LANG: 'C.UTF-8', LC_ALL: '' }
  if (colorScheme === 'dark') env.GTK_THEME = 'Adwaita:dark'
  return env
}

/**
 * The program's window on a display of its own, driven by WebKitWebDriver, with its page at
 * `viewport`. Returns { page, home, output(), close() }; close() ends program, driver and display.
 * Screenshots of failures go to `screenshotDir` (default: a folder under the system's temp).
 */
export async function startWindow({ colorScheme = 'light', locale = 'en-GB', viewport = { width: 1024, height: 700 }, env = {}, screenshotDir } = {}) {
  const binary = process.env.QUILLMOR_BINARY
  if (!binary) throw new Error('QUILLMOR_BINARY names the program to test')
  const home = mkdtempSync(join(tmpdir(), 'quillmor-window-'))
  const shots = screenshotDir ?? join(tmpdir(), `quillmor-window-shots-${process.pid}`)
  const stops = []
  let log = () => ''
  const close = async () => {
    while (stops.length > 0) await stops.pop()().catch(() => {})
    await removeHomeOnceItsProcessesEnded(home)
  }
  try {
    const display = await startDisplay()
    stops.push(() => display.stop())
    const port = await freePort()
    let output = ''
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CONFIG_HOME: join(home, 'config'),
        NO_COLOR: '1',
        DISPLAY: display.display,
        // Xvfb has no GPU buffers to share; WebKit then draws through shared memory.
        WEBKIT_DISABLE_DMABUF_RENDERER: '1',
        ...desktopEnvironment({ colorScheme, locale }),
        ...env,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    driver.stdout.on('data', (chunk) => (output += chunk))
    driver.stderr.on('data', (chunk) => (output += chunk))
    log = () => output
    const driverExited = new Promise((r) => driver.once('exit', r))
    stops.push(async () => {
      if (driver.exitCode === null && driver.signalCode === null) driver.kill('SIGTERM')
      await driverExited
    })
    const client = new WebDriverClient(`http://127.0.0.1:${port}`)
    stops.push(async () => client.close())
    await until(() => client.send('GET', '/status').then((s) => s.ready, () => false), 'WebKitWebDriver to listen', 30_000)
    const session = await Session.create(client, {
      'webkitgtk:browserOptions': { binary: resolve(binary), args: ['--automation'] },
      timeouts: { script: 120_000, pageLoad: 60_000, implicit: 0 },
    })
    stops.push(() => session.call('DELETE', ''))
    const page = new WindowPage(session, { screenshotDir: shots })
    // The window's page is the program's own; it has loaded once the frame's first screen shows.
    await page.waitForSelector('[data-testid="connection-input"], [data-testid="app-shell"]', { timeout: 60_000 })
    await page.setViewportSize(viewport)
    return { page, home, screenshotDir: shots, output: () => output, close }
  } catch (error) {
    const output = log()
    await close()
    throw new Error(`${error.message}\nthe driver and the program wrote:\n${output.slice(-4000)}`)
  }
}

/**
 * The window as an engine for the checks written for Chromium (readableScreens.js): in place of
 * Playwright's browser it offers startProgram(), whose program opens its page in the window with
 * the page options the checks ask for ({ viewport, colorScheme, locale }).
 */
export function windowEngine({ screenshotDir } = {}) {
  return {
    screenshotDir,
    async startProgram() {
      let window = null
      return {
        origin: WINDOW_PAGE_ORIGIN,
        async openPage(options) {
          if (window) throw new Error('the window has one page')
          window = await startWindow({ ...options, screenshotDir })
          return window.page
        },
        output: () => window?.output() ?? '',
        async stop() {
          await window?.close()
        },
      }
    },
  }
}
