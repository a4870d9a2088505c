// The plain cells of a table row, drawn by one directive on the row: a new page of rows then costs
// the framework one hook per row rather than one per cell, and the cells' elements, which the
// template leaves without bindings of their own, are never compared. Each cell keeps its text node
// (setCellText) and takes its clip class and hover copy (clippedCell) only when they change; the
// elements end up just as the same bindings written cell by cell would leave them.
//
//   <tr v-row-cells="[clippedCell(name), null, '1.0 kg']"><td><span /></td><td>…</td><td /></tr>
//
// One entry per cell, in order: a clipped cell ({ text, clip, title }) goes to the cell's first
// element (its span), a text to the cell itself, null leaves the cell to the template.
import { setCellText } from './cellText.js'

function drawClipped(span, cell, before) {
  const fresh = before === undefined
  if (fresh || before.text !== cell.text) setCellText(span, cell.text)
  if (fresh || before.clip !== cell.clip) span.className = cell.clip ?? ''
  if (fresh || before.title !== cell.title) {
    if (cell.title === null || cell.title === undefined) span.removeAttribute('title')
    else span.title = cell.title
  }
}

function drawCells(row, cells, before) {
  const tds = row.cells
  cells.forEach((cell, i) => {
    const old = before?.[i]
    if (cell === null || cell === undefined || cell === old) return
    if (typeof cell === 'object') drawClipped(tds[i].firstElementChild, cell, typeof old === 'object' && old !== null ? old : undefined)
    else setCellText(tds[i], cell)
  })
}

export const vRowCells = {
  created(row, { value }) {
    drawCells(row, value)
  },
  beforeUpdate(row, { value, oldValue }) {
    if (value !== oldValue) drawCells(row, value, oldValue)
  },
}
