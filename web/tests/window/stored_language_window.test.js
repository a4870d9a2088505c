// The language stored in the program's settings wins inside its own window over the desktop's: a
// desktop in English (UK) with German stored shows German, at once in the open page and from the
// first screen of the next load, also when the page's own local storage has forgotten the choice.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`

let programWindow
let page
before(async () => {
  programWindow = await startWindow({ locale: 'en-GB' })
  page = programWindow.page
})
after(async () => {
  await programWindow?.close()
})

const invoke = (cmd, args) => page.evaluate(([c, a]) => globalThis.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
// The document's language and the frame's label of the schedule, once both read as expected.
const shows = (lang, label) =>
  page.waitForFunction(
    ([wantLang, wantLabel]) =>
      document.documentElement.lang === wantLang && document.querySelector('[data-testid="nav-schedule"]')?.textContent.trim() === wantLabel,
    [lang, label],
  )

test('German stored in the settings wins over an English desktop, open and after a reload', async () => {
  await page.click(testId('use-offline'))
  await page.waitForSelector(testId('app-shell'))
  await shows('en-GB', 'Schedule')

  await invoke('settings_set', { key: 'locale', value: 'de-DE' })
  await shows('de-DE', 'Röstplan')

  // Only the settings table keeps the choice now: the page's mirror of it is gone.
  await page.evaluate(() => localStorage.removeItem('didadir.locale'))
  await page.reload()
  await page.waitForSelector(testId('app-shell'))
  // The frame is put up once the starting language is in, so its first screen is German already.
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'de-DE')
  assert.equal((await page.evaluate(() => document.querySelector('[data-testid="nav-schedule"]').textContent)).trim(), 'Röstplan')
  await page.click(testId('open-preferences'))
  await page.waitForSelector(testId('preferences-dialog'))
  assert.match(await page.evaluate(() => document.querySelector('[data-testid="preferences-dialog"]').textContent), /Einstellungen/)
})
