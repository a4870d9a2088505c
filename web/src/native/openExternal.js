// Opens an address in the user's browser, in a window of its own. Inside the application the
// shell's opener does it (the web view itself never leaves the page); a plain page opens a new
// tab that cannot reach back to this one.
import { isDesktopShell, loadOpener } from './index.js'

export async function openExternalUrl(url) {
  if (isDesktopShell()) {
    const { openUrl } = await loadOpener()
    await openUrl(url)
    return
  }
  window.open(url, '_blank', 'noopener')
}
