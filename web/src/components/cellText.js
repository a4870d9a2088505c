// A table cell's text, changed in place. Vue writes an element's only text with textContent, which
// throws the old text node away and makes a new one: the engine then drops its layout box and
// builds another, for each of the hundreds of cells a new page of rows changes. This directive
// changes the text node's data instead, so a cell keeps its node and box and is only laid out
// again. The element ends up just as Vue would leave it: one text node, or none for no text.
//
//   <span v-cell-text="row.country" />

/** Gives `element` the text `value` (null and undefined as no text). */
export function setCellText(element, value) {
  const text = value === null || value === undefined ? '' : String(value)
  const node = element.firstChild
  if (text !== '' && node !== null && node === element.lastChild && node.nodeType === 3) {
    if (node.data !== text) node.data = text
  } else if (text !== '' || node !== null) {
    element.textContent = text
  }
}

export const vCellText = {
  created(element, { value }) {
    setCellText(element, value)
  },
  beforeUpdate(element, { value, oldValue }) {
    if (value !== oldValue) setCellText(element, value)
  },
}
