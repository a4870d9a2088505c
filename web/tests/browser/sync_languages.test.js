// What the sync says about a change is said in the user's language, through the real core and
// Chromium, in every one of the eighteen languages: each kind of change the outbox can hold is
// named in the pending details, never by its type ("supplier.upsert"), and a bulk push the cloud
// fails in the first-connect choice reads as a sentence, never as the client's code
// ("server_error: HTTP 500").
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, test } from 'node:test'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, quickenAnimations, startProgram, waitFor } from './support.js'

const LOCALES = ['en-GB', 'en-US', 'de-DE', 'it-IT', 'fr-FR', 'es-ES', 'es-419', 'pt-BR', 'ja-JP', 'nl-NL', 'el-GR', 'fi-FI', 'et-EE', 'lv-LV', 'lt-LT', 'sk-SK', 'sl-SI', 'pt-PT']
// Every kind of change the outbox holds: the twelve the core writes and the two of the live roast.
const KINDS = [
  'receive',
  'supplier.upsert',
  'bean.upsert',
  'lot.update',
  'lot.writeoff',
  'lot.delete',
  'schedule.create',
  'schedule.weighed_out',
  'schedule.weigh_in_roasted',
  'schedule.cancel',
  'coffee_profile.upsert',
  'cupping.upsert',
  'schedule.start',
  'roast.complete',
]

const testId = (id) => `[data-testid="${id}"]`
const catalogue = (area, locale) => JSON.parse(readFileSync(new URL(`../../src/i18n/catalogues/${area}/${locale}.json`, import.meta.url), 'utf8'))
// The names a language gives kinds of change, as its catalogue holds them.
const kindNames = (locale) => [
  ...Object.values(catalogue('sync', locale).syncDetails.types),
  ...Object.values(catalogue('syncAccounts', locale).syncAccount.kinds),
]
const isEnglish = (locale) => locale.startsWith('en-')

let chromium
before(async () => {
  chromium = await launchBrowser({ optimising: false })
})
after(async () => {
  await chromium?.close()
})

// The page starts in the language the settings table keeps. Its dialogs, menus and fields then
// move ten times faster: each language opens and closes several, and the engine drew every step of
// their fades and slides (at full speed, drawing took about a fifth of the file's processor time);
// the texts checked are the same whatever the speed, and timers keep their time.
async function reopenIn(page, locale) {
  await invoke(page, 'settings_set', { key: 'locale', value: locale })
  await page.reload({ waitUntil: 'load' })
  await quickenAnimations(page)
  await page.waitForFunction((code) => document.documentElement.lang === code, locale)
}

test('every kind of waiting change is named in the pending details in each of the eighteen languages', async () => {
  const program = await startProgram()
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    // Offline, nothing is sent: every change waits.
    for (const kind of KINDS) await invoke(page, 'inventory_outbox_enqueue_generic', { eventType: kind, payloadJson: '{}', localUuid: null })
    const kindOf = new Map((await invoke(page, 'inventory_outbox_pending')).map((event) => [event.event_uuid, event.event_type]))
    assert.equal(kindOf.size, KINDS.length)
    const english = new Set(kindNames('en-GB'))

    for (const locale of LOCALES) {
      await reopenIn(page, locale)
      await enterApp(page)
      await page.click(testId('sync-pill'))
      await waitFor(async () => (await page.locator(testId('sync-details-row')).count()) === KINDS.length, `${locale}: every change listed`)
      const shown = await page.$$eval(`${testId('sync-details-row')} td:first-child`, (cells) =>
        cells.map((cell) => [cell.parentElement.dataset.eventUuid, cell.textContent.trim()]),
      )
      const names = new Set(kindNames(locale))
      const wrong = shown
        .map(([uuid, label]) => [kindOf.get(uuid), label])
        .filter(([kind, label]) => label === kind || !names.has(label) || (!isEnglish(locale) && english.has(label)))
      assert.deepEqual(wrong, [], `${locale}: kinds not named in the language`)
      // Each kind has a name of its own.
      assert.equal(new Set(shown.map(([, label]) => label)).size, KINDS.length, `${locale}: two kinds share a name`)
      await page.keyboard.press('Escape')
      await page.waitForSelector(testId('sync-details'), { state: 'detached' })
    }
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await program.stop()
  }
})

test('a bulk push the cloud fails reads as a sentence of the language in the first-connect choice, in each of the eighteen languages', async () => {
  const TOKEN = 'qmr_live_bulkWords-18'
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  cloud.setRoute('POST', '/api/bridge/sync/push', { status: 500, body: { message: 'Server Error' } })
  // The change the push could not send stays local data for every next connect.
  cloud.setRoute('POST', '/api/bridge/suppliers', { status: 500, body: { message: 'Server Error' } })
  const page = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  try {
    await enterApp(page)
    await invoke(page, 'inventory_suppliers_create_local', {
      supplierData: JSON.stringify({ name: 'Made offline' }),
      outboxPayload: JSON.stringify({ name: 'Made offline' }),
    })
    await invoke(page, 'settings_set', { key: 'connection.mode', value: '' })

    for (const locale of LOCALES) {
      // The choice is asked again: nothing was kept for the account by the last round.
      for (const key of Object.keys(await invoke(page, 'settings_all'))) {
        if (key.startsWith('reconcile.completed_for.')) await invoke(page, 'settings_set', { key, value: '' })
      }
      await reopenIn(page, locale)
      await page.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
      await page.click(testId('connect-button'))
      await page.click(testId('reconcile-sync'))
      await page.waitForSelector(testId('reconcile-error'))
      const said = (await page.locator(testId('reconcile-error')).innerText()).trim()
      const expected = catalogue('sync', locale).syncErrors.server.replace('{status}', '500')
      assert.equal(said, expected, `${locale}: the failed push`)
      assert.doesNotMatch(said, /server_error/)

      // Whatever the outcome, Continue opens the program; the change still waits for the drain.
      await page.click(testId('reconcile-continue'))
      await page.waitForSelector(testId('app-shell'))
      assert.deepEqual((await invoke(page, 'inventory_outbox_pending')).map((event) => event.event_type), ['supplier.upsert'])
      await page.click(testId('connection-pill'))
      await page.click(testId('cloud-disconnect'))
      await page.click(testId('cloud-disconnect-confirm'))
      await page.waitForSelector(testId('connection-input'))
    }
    assert.equal(cloud.calls('/api/bridge/sync/push').length, LOCALES.length)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await cloud.close()
    await program.stop()
  }
})
