// Shows what a chart instance has drawn through one canvas that holds a finished picture, while the
// chart's own canvases stay hidden. The engine hands every shown drawing canvas to the compositor
// afresh with every frame the page draws, drawn into or not: the live view draws a frame for each
// tick, twenty a second, while its chart draws about once a second. A canvas that only shows a
// picture is handed over only when the picture changes.
//
// The picture is taken right after each time the chart draws (its renderer's "rendered" event),
// in the same task: the chart's layers, in their order, are copied onto the offscreen canvas the
// shown canvas has handed its control to, which the engine passes on to the shown canvas with the
// page's next frame, as it would the chart's own canvases. The offscreen canvas keeps its bitmap
// from one picture to the next. Handing each picture on as an ImageBitmap left the canvas it was
// drawn on without one, so every picture first had a new bitmap the chart's size allocated and
// cleared, which late in a roast cost more than drawing the curves.

/** Whether the page can show a chart this way (an engine without it shows the chart's own canvases). */
export function canPresentLayers() {
  if (typeof OffscreenCanvas !== 'function' || typeof document === 'undefined') return false
  const probe = document.createElement('canvas')
  if (typeof probe.transferControlToOffscreen !== 'function') return false
  try {
    return Boolean(probe.transferControlToOffscreen().getContext('2d'))
  } catch {
    return false
  }
}

/**
 * Copies the chart's drawing canvases onto `shown` (a canvas of its own beside the chart's host,
 * without a context of its own) after each time the chart draws, until the returned stop function
 * is called. `present()` copies at once (after the chart was cleared, which is not a drawing).
 * `levels(zlevel)` picks the chart's levels the picture holds (all unless told): a chart whose
 * levels are shown apart, with another chart between them, has a picture for each. A picture is
 * copied again only when the chart drew one of its levels afresh.
 */
export function presentLayers(chart, shown, levels = () => true) {
  const zr = chart.getZr()
  const picture = shown.transferControlToOffscreen()
  const draw = picture.getContext('2d')
  // The chart's layers seen so far, and those it has cleared to draw afresh since the last copy: the
  // renderer clears a layer before it draws it again, and draws a new layer in full.
  const seen = new WeakSet()
  const redrawn = new Set()
  function watch(layer) {
    if (seen.has(layer)) return
    seen.add(layer)
    redrawn.add(layer)
    const clear = layer.clear
    layer.clear = function (...args) {
      redrawn.add(layer)
      return clear.apply(this, args)
    }
  }

  function ownLayers() {
    const layers = []
    zr.painter.eachLayer?.((layer) => {
      if (!layer.virtual && layer.dom && levels(layer.zlevel)) layers.push(layer)
    })
    return layers
  }

  function presentDrawn() {
    const layers = ownLayers()
    for (const layer of layers) watch(layer)
    if (layers.some((layer) => redrawn.has(layer))) present(layers)
  }

  function present(layers = ownLayers()) {
    for (const layer of layers) watch(layer)
    redrawn.clear()
    const canvases = layers.map((layer) => layer.dom)
    if (canvases.length === 0) return
    const { width, height } = canvases[0]
    if (!(width > 0 && height > 0)) return
    // The shown canvas takes the size the chart gives its canvases on the page, to the pixel.
    const { style } = canvases[0]
    if (shown.style.width !== style.width) shown.style.width = style.width
    if (shown.style.height !== style.height) shown.style.height = style.height
    if (picture.width !== width || picture.height !== height) {
      picture.width = width
      picture.height = height
    }
    // The first layer replaces every pixel of the last picture (it is as large as the picture), so
    // the picture is not cleared first: a clear is a pass of its own over the whole bitmap, each
    // time the chart draws. The layers above it are laid over it.
    canvases.forEach((canvas, i) => {
      draw.globalCompositeOperation = i === 0 ? 'copy' : 'source-over'
      draw.drawImage(canvas, 0, 0)
    })
    draw.globalCompositeOperation = 'source-over'
  }

  zr.on('rendered', presentDrawn)
  return {
    present: () => present(),
    stop() {
      zr.off('rendered', presentDrawn)
    },
  }
}
