// Prints one thing on its own: the body class tells the print style what to keep, and the page
// size of the printed thing is set for just this print.
import { printPage } from '../printPage.js'

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
const PAGE_STYLE_ID = 'quillmor-print-page-size'

/** pageSize: { width, height } in millimetres, or null for the printer's own page (A4 sheets). */
export async function printWith(bodyClass, pageSize = null) {
  const style = document.createElement('style')
  style.id = PAGE_STYLE_ID
  style.textContent = pageSize ? `@page { size: ${pageSize.width}mm ${pageSize.height}mm; margin: 0; }` : ''
  document.getElementById(PAGE_STYLE_ID)?.remove()
  document.head.appendChild(style)
  document.body.classList.add(bodyClass)
  try {
    await nextFrame()
    await printPage()
    await nextFrame()
  } finally {
    document.body.classList.remove(bodyClass)
    style.remove()
  }
}
