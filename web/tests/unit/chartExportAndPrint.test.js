import { afterEach, describe, expect, it, vi } from 'vitest'
import { useChartExport } from '../../src/modules/chartExport.js'
import { printPage } from '../../src/modules/printPage.js'

// The test page has no print dialog of its own.
function stubBrowserPrint(impl = () => {}) {
  window.print = vi.fn(impl)
  return window.print
}

afterEach(() => {
  delete window.__QUILLMOR_IPC__
  delete window.print
  vi.restoreAllMocks()
})

describe('useChartExport', () => {
  it('captures through the registered provider; only that provider can clear the slot', () => {
    const { setProvider, clearProvider, capture } = useChartExport()
    expect(capture()).toBeNull()
    const first = () => 'data:image/png;base64,AA=='
    const second = () => 'data:image/png;base64,BB=='
    setProvider(first)
    setProvider(second)
    clearProvider(first)
    expect(capture()).toBe('data:image/png;base64,BB==')
    clearProvider(second)
    expect(capture()).toBeNull()
  })

  it('a provider that throws gives null and an error line', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { setProvider, clearProvider, capture } = useChartExport()
    const broken = () => {
      throw new Error('canvas gone')
    }
    setProvider(broken)
    expect(capture()).toBeNull()
    expect(error).toHaveBeenCalledWith('[useChartExport] capture failed', expect.any(Error))
    clearProvider(broken)
  })
})

describe('printPage', () => {
  it.each([
    ['outside the application', null, [], 1, null],
    ['inside, native print works', async () => null, [['print_page', {}]], 0, null],
    ['inside, native print fails', async () => Promise.reject('no printer'), [['print_page', {}]], 1, '[print] native print_page failed, falling back'],
  ])('%s', async (_, answer, invoked, browserPrints, warning) => {
    const invoke = vi.fn(answer ?? (async () => null))
    if (answer) window.__QUILLMOR_IPC__ = { invoke, listen: vi.fn() }
    const print = stubBrowserPrint()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    await printPage()
    expect(invoke.mock.calls).toEqual(invoked)
    expect(print).toHaveBeenCalledTimes(browserPrints)
    if (warning) expect(warn).toHaveBeenCalledWith(warning, 'no printer')
    else expect(warn).not.toHaveBeenCalled()
  })

  it('a failing browser print is a warning', async () => {
    stubBrowserPrint(() => {
      throw new Error('blocked')
    })
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    await printPage()
    expect(warn).toHaveBeenCalledWith('[print] window.print() failed', expect.any(Error))
  })
})
