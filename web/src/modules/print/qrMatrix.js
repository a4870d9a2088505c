// QR codes are drawn here in the page, never fetched: a batch id or uuid does not leave the
// machine, and cards print offline.
import QRCode from 'qrcode'

/** An SVG path of the code's dark modules (one unit per module) and the code's size in modules. */
export function qrPath(text) {
  if (!text) return null
  const { modules } = QRCode.create(String(text), { errorCorrectionLevel: 'M' })
  const size = modules.size
  let d = ''
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) if (modules.get(x, y)) d += `M${x} ${y}h1v1h-1z`
  }
  return { d, size }
}
