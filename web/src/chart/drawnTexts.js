// The texts a chart has laid out (axis figures, labels, names), each as its box in the chart's
// pixels with its text colour and the colour of its box. A chart draws on a canvas, so nothing
// of this is in the page otherwise: the chart hosts write it on their element for the end-to-end
// tests, which check that the event labels cover nothing and can be read.

function addText(boxes, text) {
  if (!text || text.ignore || text.invisible || typeof text.style?.text !== 'string' || text.style.text === '') return
  const rect = text.getBoundingRect().clone()
  const transform = text.getComputedTransform()
  if (transform) rect.applyTransform(transform)
  boxes.push({
    text: text.style.text,
    x: Math.round(rect.x * 10) / 10,
    y: Math.round(rect.y * 10) / 10,
    width: Math.round(rect.width * 10) / 10,
    height: Math.round(rect.height * 10) / 10,
    color: typeof text.style.fill === 'string' ? text.style.fill : null,
    background: typeof text.style.backgroundColor === 'string' ? text.style.backgroundColor : null,
  })
}

function hidden(element) {
  for (let e = element; e; e = e.parent) if (e.ignore || e.invisible) return true
  return false
}

/** The shown texts of one chart instance, in drawing order. */
export function drawnTexts(chart) {
  const boxes = []
  if (!chart || chart.isDisposed?.()) return boxes
  const visit = (element) => {
    if (hidden(element)) return
    if (element.type === 'text') addText(boxes, element)
    const label = element.getTextContent?.()
    if (label && !hidden(label)) addText(boxes, label)
  }
  for (const root of chart.getZr().storage.getRoots()) {
    visit(root)
    root.traverse?.(visit)
  }
  return boxes
}
