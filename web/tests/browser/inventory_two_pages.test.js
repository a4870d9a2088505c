// Two pages on one core with the same lot (or bean) open: a change saved on one page reaches the
// other's open dialog without wiping what the user there is typing, and says that the record
// changed elsewhere; a save there never puts the old values back.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

const TOKEN = 'qmr_live_twoPagesLot-3M'
const testId = (id) => `[data-testid="${id}"]`
let chromium

before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

async function openLot(page) {
  await page.click(testId('nav-inventory'))
  await page.waitForSelector(testId('inventory-row'))
  await page.locator(testId('inventory-row')).first().click()
  await page.waitForSelector(testId('lot-dialog'))
}

const storedLot = async (page) => JSON.parse((await invoke(page, 'inventory_dry_inventory_list'))[0].data)

test('a lot changed on another page keeps the unsaved input of its open dialog and says it changed elsewhere', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  seedCatalogue(cloud.store, {
    suppliers: [{ data: { name: 'Finca Alta' } }],
    beans: [{ data: { name: 'Gesha' } }],
    lots: [{ bean_id: 1001, lot_number: 'L-1', available_kg: 40 }],
  })
  const first = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  const pages = [first]
  try {
    await enterApp(first)
    await invoke(first, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await first.click(testId('connection-pill'))
    await first.click(testId('cloud-connect'))
    await first.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
    await first.click(testId('connect-button'))
    await first.waitForSelector(testId('app-shell'))
    await waitFor(async () => (await invoke(first, 'inventory_dry_inventory_list')).length === 1, 'the lot pulled')

    // Page one: the lot open, notes typed and not saved yet.
    await openLot(first)
    const notes = first.locator(`${testId('lot-notes')} textarea`).first()
    await notes.fill('Bags 1-4 behind the door')

    // Page two: the same lot relabelled and saved.
    const second = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
    pages.push(second)
    await second.waitForSelector(testId('app-shell'))
    await openLot(second)
    await second.locator(`${testId('lot-number')} input`).fill('L-1-RELABELLED')
    await second.click(testId('lot-save'))
    await waitFor(async () => (await storedLot(second)).lot_number === 'L-1-RELABELLED', 'the relabel stored')

    // Page one's window comes back into view and reloads its lists.
    const lotNumber = first.locator(`${testId('lot-number')} input`)
    await waitFor(async () => {
      if ((await lotNumber.inputValue()) === 'L-1-RELABELLED') return true
      await first.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))
      return false
    }, 'the relabel shown on page one', 30_000)
    assert.equal(await notes.inputValue(), 'Bags 1-4 behind the door')
    assert.equal(
      (await first.locator(testId('lot-changed-elsewhere')).innerText()).trim(),
      'This lot was changed elsewhere while it was open here. Your unsaved edits are kept; the other details show the change.',
    )

    // Saving there keeps both: the other page's label and this page's notes.
    await first.click(testId('lot-save'))
    await waitFor(async () => (await storedLot(first)).notes === 'Bags 1-4 behind the door', 'the notes stored')
    assert.equal((await storedLot(first)).lot_number, 'L-1-RELABELLED')
    await first.waitForSelector(testId('lot-changed-elsewhere'), { state: 'detached' })
    for (const page of pages) assert.deepEqual(page.pageErrors, [])
  } finally {
    for (const page of pages) await page.context().close()
    await cloud.close()
    await program.stop()
  }
})

test('a bean changed on another page keeps the unsaved input of its open form, and a save there keeps the other page\'s name', async () => {
  const program = await startProgram()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  seedCatalogue(cloud.store, { beans: [{ data: { name: 'Gesha', country: 'Panama' } }] })
  const first = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
  const pages = [first]
  const openBean = async (page) => {
    await page.click(testId('nav-green-beans'))
    await page.locator(testId('green-beans-row')).first().click()
    await page.waitForSelector(testId('bean-detail'))
    await page.click(testId('bean-edit'))
  }
  const beanField = (page, id) => page.locator(`${testId('bean-detail')} ${testId(id)} input`)
  const cloudBean = () => cloud.store.catalogue.beans[0].data
  try {
    await enterApp(first)
    await invoke(first, 'settings_set', { key: `reconcile.completed_for.${cloud.host}`, value: '1' })
    await first.click(testId('connection-pill'))
    await first.click(testId('cloud-connect'))
    await first.locator(`${testId('connection-input')} input`).fill(`quillmor://${TOKEN}@${cloud.host}`)
    await first.click(testId('connect-button'))
    await first.waitForSelector(testId('app-shell'))
    await waitFor(async () => (await invoke(first, 'inventory_beans_list')).length === 1, 'the bean pulled')

    // Page one: the bean's form open, the producer typed and not saved yet.
    await openBean(first)
    await beanField(first, 'bean-producer').fill('Finca Alta')

    // Page two: the same bean renamed and saved, and sent to the cloud.
    const second = await openProgramPage(chromium.browser, program, { width: 1280, height: 800 })
    pages.push(second)
    await second.waitForSelector(testId('app-shell'))
    await openBean(second)
    await beanField(second, 'bean-name').fill('Gesha Reserve')
    await second.click(testId('bean-detail-save'))
    await waitFor(() => cloudBean().name === 'Gesha Reserve', 'the new name in the cloud', 30_000)

    // Page one takes the new name into its untouched field, keeps its typing and says why.
    await waitFor(async () => {
      if ((await beanField(first, 'bean-name').inputValue()) === 'Gesha Reserve') return true
      await first.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))
      return false
    }, 'the new name shown on page one', 30_000)
    assert.equal(await beanField(first, 'bean-producer').inputValue(), 'Finca Alta')
    assert.match(await first.locator(testId('bean-changed-elsewhere')).innerText(), /This bean was changed elsewhere/)

    // Its save keeps both: the other page's name and this page's producer, in the cloud too.
    await first.click(testId('bean-detail-save'))
    await waitFor(() => cloudBean().producer === 'Finca Alta', "page one's producer in the cloud", 30_000)
    assert.equal(cloudBean().name, 'Gesha Reserve')
    for (const page of pages) assert.deepEqual(page.pageErrors, [])
  } finally {
    for (const page of pages) await page.context().close()
    await cloud.close()
    await program.stop()
  }
})
