// What a page draws, as pixels in Node: the checks of a11y.js and placeholders.js measure colours
// from these. A picture is decoded here rather than handed back to the page to decode: sending it
// in and decoding it there cost as much as taking it. Chromium's picture is taken through the
// DevTools protocol directly, the window's through its page (../window/webdriver_page.js).
import { inflateSync } from 'node:zlib'

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
// Bytes per pixel of the 8-bit colour types: grey, RGB, grey with alpha, RGBA.
const CHANNELS = { 0: 1, 2: 3, 4: 2, 6: 4 }

// Undoes a row's filter in place: the row is bytes start..end of `raw`, the row above it starts
// at `up` (-1 for the first row, whose row above counts as zeros); `step` is bytes per pixel.
function unfilter(raw, filter, start, end, up, step) {
  const first = Math.min(start + step, end)
  switch (filter) {
    case 0:
      return
    case 1:
      for (let i = first; i < end; i++) raw[i] += raw[i - step]
      return
    case 2:
      if (up >= 0) for (let i = start, j = up; i < end; i++, j++) raw[i] += raw[j]
      return
    case 3:
      if (up < 0) {
        for (let i = first; i < end; i++) raw[i] += raw[i - step] >> 1
        return
      }
      for (let i = start, j = up; i < first; i++, j++) raw[i] += raw[j] >> 1
      for (let i = first, j = up + step; i < end; i++, j++) raw[i] += (raw[i - step] + raw[j]) >> 1
      return
    case 4:
      // With no row above, the predictor is the left neighbour, as for filter 1.
      if (up < 0) {
        for (let i = first; i < end; i++) raw[i] += raw[i - step]
        return
      }
      for (let i = start, j = up; i < first; i++, j++) raw[i] += raw[j]
      for (let i = first, j = up + step; i < end; i++, j++) {
        const a = raw[i - step]
        const b = raw[j]
        const c = raw[j - step]
        const pa = b > c ? b - c : c - b
        const pb = a > c ? a - c : c - a
        const pc = a + b > 2 * c ? a + b - 2 * c : 2 * c - a - b
        raw[i] += pa <= pb && pa <= pc ? a : pb <= pc ? b : c
      }
      return
    default:
      throw new Error(`a PNG row with the unknown filter ${filter}`)
  }
}

/**
 * A PNG as { width, height, data }, data holding four bytes (RGBA) per pixel, row by row. Takes the
 * 8-bit, non-interlaced pictures that browsers and the window write; anything else is refused
 * rather than read wrongly.
 */
export function decodePng(png) {
  if (!SIGNATURE.equals(png.subarray(0, 8))) throw new Error('not a PNG picture')
  let header = null
  const compressed = []
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at)
    const type = png.toString('latin1', at + 4, at + 8)
    const body = png.subarray(at + 8, at + 8 + length)
    if (type === 'IHDR') header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colourType: body[9], interlace: body[12] }
    else if (type === 'IDAT') compressed.push(body)
    else if (type === 'IEND') break
    at += 12 + length
  }
  if (!header) throw new Error('a PNG picture without its header')
  const { width, height, depth, colourType, interlace } = header
  const channels = CHANNELS[colourType]
  if (depth !== 8 || !channels || interlace !== 0) throw new Error(`a PNG picture of ${depth}-bit colour type ${colourType}${interlace ? ', interlaced' : ''} is not read here`)
  // Rows are unfiltered in place, each against the one above it, then widened to RGBA.
  const raw = new Uint8Array(inflateSync(Buffer.concat(compressed)))
  const stride = width * channels
  if (raw.length < height * (stride + 1)) throw new Error('a PNG picture shorter than its header says')
  const data = new Uint8Array(width * height * 4)
  for (let y = 0; y < height; y++) {
    const start = y * (stride + 1) + 1
    const end = start + stride
    const up = start - stride - 1
    unfilter(raw, raw[start - 1], start, end, y === 0 ? -1 : up, channels)
    let out = y * width * 4
    if (channels === 4) data.set(raw.subarray(start, end), out)
    else if (channels === 3) {
      for (let i = start; i < end; i += 3, out += 4) {
        data[out] = raw[i]
        data[out + 1] = raw[i + 1]
        data[out + 2] = raw[i + 2]
        data[out + 3] = 255
      }
    } else {
      for (let i = start; i < end; i += channels, out += 4) {
        data[out] = data[out + 1] = data[out + 2] = raw[i]
        data[out + 3] = channels === 2 ? raw[i + 1] : 255
      }
    }
  }
  return { width, height, data }
}

/** The part `clip` ({ x, y, width, height }) of a decoded picture. */
export function cropPixels(image, clip) {
  if (clip.x < 0 || clip.y < 0 || clip.x + clip.width > image.width || clip.y + clip.height > image.height) {
    throw new Error(`the region ${JSON.stringify(clip)} is outside the ${image.width} × ${image.height} picture`)
  }
  const data = new Uint8Array(clip.width * clip.height * 4)
  for (let y = 0; y < clip.height; y++) {
    const from = ((clip.y + y) * image.width + clip.x) * 4
    data.set(image.data.subarray(from, from + clip.width * 4), y * clip.width * 4)
  }
  return { width: clip.width, height: clip.height, data }
}

// The DevTools session of each Chromium page, opened on its first picture.
const devtools = new WeakMap()

// While a picture is taken, scripted animations stand still as they rest: one still running is
// brought to its end, an endless one (a spinner) is cancelled and started again afterwards. A font
// still loading is waited for, so no text is pictured in the font that stands in for it. Both are
// page functions: a check may run them inside its own call to the page (see capturePixels).
export async function holdMotion() {
  await document.fonts.ready
  const resume = []
  for (const animation of document.getAnimations()) {
    if (!animation.effect || animation.playbackRate === 0) continue
    if (Number.isFinite(animation.effect.getComputedTiming().endTime)) {
      try {
        animation.finish()
      } catch {}
    } else {
      try {
        animation.cancel()
        resume.push(animation)
      } catch {}
    }
  }
  window.__pixelsResume = resume
  // The picture is asked for in the document's coordinates.
  return { width: innerWidth, height: innerHeight, left: visualViewport.pageLeft, top: visualViewport.pageTop }
}
export function releaseMotion() {
  for (const animation of window.__pixelsResume ?? []) {
    try {
      animation.play()
    } catch {}
  }
  delete window.__pixelsResume
}

/**
 * The viewport as the page draws it now, or the region `clip` ({ x, y, width, height } in the
 * viewport's pixels) of it, decoded: { width, height, data } with RGBA bytes.
 */
export async function capturePixels(page, clip = null) {
  if (typeof page.context !== 'function') {
    // The window: its page gives the whole viewport as a PNG, cut here.
    const image = decodePng(await page.screenshot())
    return clip ? cropPixels(image, clip) : image
  }
  const view = await page.evaluate(holdMotion)
  try {
    return await captureHeldPixels(page, view, clip)
  } finally {
    await page.evaluate(releaseMotion)
  }
}

/** Whether `page` is pictured with its motion held (Chromium); the window's page is pictured as it is. */
export const picturesHeld = (page) => typeof page.context === 'function'

/**
 * capturePixels for a Chromium page whose motion the caller has held already, in a call of its own
 * that ran holdMotion and gave back its `view`; the caller runs releaseMotion afterwards. A check
 * saves two calls to the page for each picture this way.
 */
export async function captureHeldPixels(page, view, clip = null) {
  let session = devtools.get(page)
  if (!session) {
    session = await page.context().newCDPSession(page)
    devtools.set(page, session)
  }
  const region = clip ?? { x: 0, y: 0, width: view.width, height: view.height }
  const { data } = await session.send('Page.captureScreenshot', {
    format: 'png',
    optimizeForSpeed: true,
    clip: { x: view.left + region.x, y: view.top + region.y, width: region.width, height: region.height, scale: 1 },
  })
  const image = decodePng(Buffer.from(data, 'base64'))
  if (image.width !== region.width || image.height !== region.height) {
    throw new Error(`a picture of ${region.width} × ${region.height} came as ${image.width} × ${image.height}`)
  }
  return image
}
