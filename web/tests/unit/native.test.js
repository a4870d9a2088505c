import { afterEach, describe, expect, it, vi } from 'vitest'
import { appVersion, invokeCommand, isDesktopShell, listenEvent, loadOpener } from '../../src/native/index.js'

function installFakeBridge() {
  const bridge = {
    invoke: vi.fn(async (cmd, args) => ({ cmd, args })),
    listen: vi.fn(async () => () => {}),
  }
  window.__QUILLMOR_IPC__ = bridge
  return bridge
}

afterEach(() => {
  delete window.__QUILLMOR_IPC__
})

describe('native module outside the application', () => {
  it('says it is a plain page and refuses commands and events with a text', async () => {
    expect(isDesktopShell()).toBe(false)
    await expect(invokeCommand('settings_all')).rejects.toBe('command settings_all needs the application window')
    await expect(listenEvent('menu:navigate', () => {})).rejects.toBe('event menu:navigate needs the application window')
  })
})

describe('native module inside the application', () => {
  it('passes commands and arguments through the bridge object unchanged', async () => {
    const bridge = installFakeBridge()
    expect(isDesktopShell()).toBe(true)
    await expect(invokeCommand('settings_get', { key: 'a' })).resolves.toEqual({ cmd: 'settings_get', args: { key: 'a' } })
    await expect(invokeCommand('settings_all')).resolves.toEqual({ cmd: 'settings_all', args: {} })
    await expect(appVersion()).resolves.toEqual({ cmd: 'plugin:app|version', args: {} })
    const handler = () => {}
    await listenEvent('roast:tick', handler)
    expect(bridge.listen).toHaveBeenCalledWith('roast:tick', handler)
  })

  it('loads the opener on demand and wraps a single path for reveal', async () => {
    const bridge = installFakeBridge()
    const opener = await loadOpener()
    await opener.openUrl('https://example.com/')
    await opener.revealItemInDir('/tmp/a.png')
    await opener.revealItemInDir(['/tmp/a.png', '/tmp/b.png'])
    expect(bridge.invoke.mock.calls).toEqual([
      ['plugin:opener|open_url', { url: 'https://example.com/', with: undefined }],
      ['plugin:opener|reveal_item_in_dir', { paths: ['/tmp/a.png'] }],
      ['plugin:opener|reveal_item_in_dir', { paths: ['/tmp/a.png', '/tmp/b.png'] }],
    ])
  })
})
