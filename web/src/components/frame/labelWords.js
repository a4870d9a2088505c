// A short label cut into its words, so that it wraps only between them: Japanese writes no spaces,
// and a narrow button would otherwise wrap a word such as "プロファイル" anywhere inside it.
const segmenters = new Map()

function segmenterFor(locale) {
  if (typeof Intl.Segmenter !== 'function') return null
  if (!segmenters.has(locale)) segmenters.set(locale, new Intl.Segmenter(locale, { granularity: 'word' }))
  return segmenters.get(locale)
}

/** The words of `text` in `locale`, each with the spaces after it; the whole text when it cannot be cut. */
export function labelWords(text, locale) {
  const segmenter = segmenterFor(locale)
  if (!segmenter) return [text]
  const words = []
  for (const { segment, isWordLike } of segmenter.segment(text)) {
    if (!isWordLike && words.length > 0 && !/\p{L}|\p{N}/u.test(segment)) words[words.length - 1] += segment
    else words.push(segment)
  }
  return words
}
