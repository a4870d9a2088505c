// Shows what a chart instance has drawn through one canvas that holds a finished picture, while the
// chart's own canvases stay hidden. The engine hands every shown drawing canvas to the compositor
// afresh with every frame the page draws, drawn into or not: the live view draws a frame for each
// tick, twenty a second, while its chart draws about once a second. A canvas that only shows a
// picture is handed over only when the picture changes.
//
// The picture is taken right after each time the chart draws (its renderer's "rendered" event),
// in the same task, so it reaches the screen in the same frame as the chart's own canvases would
// have: the chart's layers, in their order, are copied onto one scratch canvas the size of the
// chart's canvases, and its bitmap moves to the shown canvas.

/** Whether the page can show a chart this way (an engine without it shows the chart's own canvases). */
export function canPresentLayers() {
  if (typeof OffscreenCanvas !== 'function' || typeof document === 'undefined') return false
  const probe = document.createElement('canvas')
  return typeof probe.getContext === 'function' && Boolean(probe.getContext('bitmaprenderer'))
}

/**
 * Copies the chart's drawing canvases onto `shown` (a canvas of its own beside the chart's host)
 * after each time the chart draws, until the returned stop function is called. `present()` copies
 * at once (after the chart was cleared, which is not a drawing).
 */
export function presentLayers(chart, shown) {
  const zr = chart.getZr()
  const context = shown.getContext('bitmaprenderer')
  let scratch = null

  function present() {
    const canvases = []
    zr.painter.eachLayer?.((layer) => {
      if (!layer.virtual && layer.dom) canvases.push(layer.dom)
    })
    if (canvases.length === 0) return
    const { width, height } = canvases[0]
    if (!(width > 0 && height > 0)) return
    // The shown canvas takes the size the chart gives its canvases on the page, to the pixel.
    const { style } = canvases[0]
    if (shown.style.width !== style.width) shown.style.width = style.width
    if (shown.style.height !== style.height) shown.style.height = style.height
    if (!scratch || scratch.width !== width || scratch.height !== height) scratch = new OffscreenCanvas(width, height)
    // Not cleared first: a new scratch canvas is blank, and so is one whose bitmap was handed on.
    const draw = scratch.getContext('2d')
    for (const canvas of canvases) draw.drawImage(canvas, 0, 0)
    context.transferFromImageBitmap(scratch.transferToImageBitmap())
  }

  zr.on('rendered', present)
  return {
    present,
    stop() {
      zr.off('rendered', present)
      scratch = null
    },
  }
}
