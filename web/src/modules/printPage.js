// Prints the current page: the native print dialog inside the application, the browser's otherwise.
import { printPage as nativePrintPage } from '../native/desktop.js'
import { isDesktopShell } from '../native/index.js'

function browserPrint() {
  try {
    window.print()
  } catch (error) {
    console.warn('[print] window.print() failed', error)
  }
}

export async function printPage() {
  if (!isDesktopShell()) {
    browserPrint()
    return
  }
  try {
    await nativePrintPage()
  } catch (error) {
    console.warn('[print] native print_page failed, falling back', error)
    browserPrint()
  }
}
