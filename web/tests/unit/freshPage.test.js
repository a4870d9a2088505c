// What one test file leaves on the page the files of a worker share is gone before the next file.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { freshPage } from '../support/freshPage.js'

afterEach(() => freshPage())

describe('a page made fresh for the next file', () => {
  it('has the page modules evaluated anew, so their stores start again', async () => {
    const first = await import('../../src/modules/settings/index.js')
    freshPage()
    const second = await import('../../src/modules/settings/index.js')
    expect(second.useSettings()).not.toBe(first.useSettings())
  })

  it('has the storage, the bridge, the document and its attributes emptied', () => {
    localStorage.setItem('didadir.theme.mode', 'dark')
    sessionStorage.setItem('carried', 'notice')
    window.__QUILLMOR_IPC__ = { invoke: () => null }
    document.head.append(document.createElement('style'))
    document.body.append(document.createElement('div'))
    document.documentElement.lang = 'de-DE'
    document.body.className = 'v-overlay-scroll-blocked'
    freshPage()
    expect([localStorage.length, sessionStorage.length]).toEqual([0, 0])
    expect(window.__QUILLMOR_IPC__).toBeUndefined()
    expect([document.head.childNodes.length, document.body.childNodes.length]).toEqual([0, 0])
    expect(document.documentElement.getAttributeNames()).toEqual([])
    expect(document.body.getAttributeNames()).toEqual([])
  })

  it('has real timers and the globals and environment variables an earlier file replaced', () => {
    const realMatchMedia = globalThis.matchMedia
    const realSetTimeout = globalThis.setTimeout
    vi.stubGlobal('matchMedia', () => ({ matches: true }))
    vi.stubEnv('QUILLMOR_FRESH_PAGE_PROBE', 'set')
    vi.useFakeTimers()
    expect(globalThis.setTimeout).not.toBe(realSetTimeout)
    freshPage()
    expect(globalThis.matchMedia).toBe(realMatchMedia)
    expect(process.env.QUILLMOR_FRESH_PAGE_PROBE).toBeUndefined()
    expect(globalThis.setTimeout).toBe(realSetTimeout)
  })
})
