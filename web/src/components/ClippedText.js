// Text from the cloud, a device or a file where a screen has room for a line or two: any length,
// any direction. Longer text is cut with an ellipsis (the class clipped-text, tables.css) and shows
// whole on hover; the whole text stays in the page for screen readers and search. A functional
// component: table pages hold hundreds of these.
import { h } from 'vue'

// Short texts need no hover copy of themselves.
const TITLE_FROM = 40
// A word this long is no word a column is made for.
const LONG_WORD = /\S{30}/

/** The text as shown: nothing for null or undefined. */
export function clippedValue(text) {
  return text === null || text === undefined ? '' : String(text)
}

/**
 * The span's attributes for `text`, for a table that draws its cells' spans itself: a page of fifty
 * rows redrawn on every keystroke of its search spends less on plain elements than on hundreds of
 * components, even functional ones.
 */
export function clippedAttrs(text) {
  const value = clippedValue(text)
  return {
    class: LONG_WORD.test(value) ? 'clipped-text clipped-text--long-word' : 'clipped-text',
    dir: 'auto',
    title: value.length > TITLE_FROM ? value : undefined,
  }
}

// A text that keeps to two lines in a table cell, whatever its column's width: a column sized by
// its contents is never narrower than the longest run a text cannot wrap within, so the text wraps
// only where it may, and with one such place at most (a space or a hyphen) between runs of Latin
// letters, digits and . , ' it takes two lines at most. The dash of a missing value is one run.
const TWO_LINES_AT_MOST = /^(?:[\p{Script=Latin}\p{Nd}.,']*(?:[ -][\p{Script=Latin}\p{Nd}.,']*)?|—)$/u

/**
 * A cell's span as plain values, { text, clip, title }, for a table that works out its page's cells
 * once per page and binds each attribute by name: cheaper to patch than a merged attribute object.
 * A text that cannot reach the clamp's third line is not clipped (clipped-text--fits, tables.css):
 * the same pixels, without a clip of its own to paint for each of the page's hundreds of cells.
 */
export function clippedCell(text) {
  const { class: clip, title } = clippedAttrs(text)
  const value = clippedValue(text)
  const fits = clip === 'clipped-text' && TWO_LINES_AT_MOST.test(value)
  return { text: value, clip: fits ? 'clipped-text clipped-text--fits' : clip, title }
}

/**
 * The same for a cell that keeps its text on one line (text-no-wrap): one line never reaches the
 * clamp's second, so whatever its words the text is left unclipped, but for a word long enough to
 * break anywhere (clipped-text--long-word wraps again).
 */
export function clippedLineCell(text) {
  const cell = clippedCell(text)
  return cell.clip === 'clipped-text' ? { ...cell, clip: 'clipped-text clipped-text--fits' } : cell
}

export default function ClippedText(props) {
  const value = clippedValue(props.text)
  return h('span', { ...clippedAttrs(value), style: props.lines ? { '-webkit-line-clamp': String(props.lines) } : undefined }, value)
}
ClippedText.props = { text: { type: [String, Number], default: '' }, lines: { type: Number, default: 0 } }
