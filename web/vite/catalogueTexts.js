// The page's script carries no message compiler: the catalogues' texts are compiled when the page is
// built. A plain text (no placeholder, plural or link) is shipped as it stands, the page shows it
// as it is; any other text is shipped as the syntax tree the message compiler makes of it, which
// the internationalisation runtime evaluates without compiling (src/i18n/shippedTexts.js). A text
// the compiler cannot read fails the build, as the page has no compiler left to show it with.
import { baseCompile } from '@intlify/message-compiler'
import { hasMessageSyntax } from '../src/i18n/messageSyntax.js'

/** The text ready for the page: itself when plain, else its syntax tree. */
export function compiledText(text, where = '') {
  const errors = []
  const { ast } = baseCompile(text, { jit: true, location: false, minify: true, onError: (error) => errors.push(error.message) })
  if (errors.length > 0) throw new Error(`catalogue text "${where}" cannot be read: ${errors.join('; ')}`)
  if (!hasMessageSyntax(text)) {
    // The page shows a plain text as it stands, so the compiler must read it as that same text.
    if (ast.b?.s !== text) throw new Error(`catalogue text "${where}" reads differently from how it is written`)
    return text
  }
  return ast
}

/** A catalogue (nested records and lists of texts) with every text as compiledText gives it; the input is unchanged. */
export function compileCatalogueTexts(value, where = '') {
  if (typeof value === 'string') return compiledText(value, where)
  if (Array.isArray(value)) return value.map((item, index) => compileCatalogueTexts(item, `${where}[${index}]`))
  if (value !== null && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, compileCatalogueTexts(item, where ? `${where}.${key}` : key)]))
  }
  return value
}
