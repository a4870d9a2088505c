// The component framework's stylesheet holds a background and a text class for every colour of its
// palette in every shade (.bg-red-lighten-4, .text-blue-grey-darken-2, ...): some thousand rules,
// about 30 KB that the browser parses and indexes before the page's first screen. The page uses a
// handful. At build time the palette classes whose colour no source names are left out.
//
// A colour counts as named when it appears as a whole word in the page's sources or the
// framework's own scripts ("grey" in color="grey", "grey-darken-1" in a class list), or its whole
// class does: the framework makes a component's color prop into bg-<colour> or text-<colour>, so
// the colour's name is what a source holds. Theme colours (primary, error, ...) are not in this
// stylesheet; their classes come with the theme.

// A palette rule: one class, bg- or text- and a colour, setting only colours to fixed values.
const PALETTE_SELECTOR = /^\.(bg|text)-([a-z]+(?:-[a-z]+)*(?:-[0-9])?)$/
const FIXED_COLOUR = /^(?:#[0-9a-fA-F]{3,8}|transparent|currentColor)$/
const COLOUR_PROPERTIES = new Set(['color', 'background-color'])

/** The colour of a palette rule (`.bg-red-lighten-4` → red-lighten-4), or null for any other rule. */
export function paletteColourOf(rule) {
  if (rule.selectors.length !== 1) return null
  const match = PALETTE_SELECTOR.exec(rule.selector.trim())
  if (!match) return null
  const declarations = rule.nodes.filter((node) => node.type !== 'comment')
  const onlyColours =
    declarations.length > 0 &&
    declarations.every((node) => node.type === 'decl' && COLOUR_PROPERTIES.has(node.prop) && FIXED_COLOUR.test(node.value.trim()))
  return onlyColours ? match[2] : null
}

/**
 * A PostCSS plugin for the framework's main stylesheet (`isFrameworkSheet(file)`): drops each
 * top-level palette rule whose colour and class no source names (`usedWords()` gives the words).
 */
export function dropUnusedPaletteClasses({ isFrameworkSheet, usedWords }) {
  return {
    postcssPlugin: 'quillmor-drop-unused-palette-classes',
    Once(root) {
      if (!isFrameworkSheet(root.source?.input?.file ?? '')) return
      const used = usedWords()
      root.each((node) => {
        if (node.type !== 'rule') return
        const colour = paletteColourOf(node)
        if (colour && !used.has(colour) && !used.has(node.selector.trim().slice(1))) node.remove()
      })
    },
  }
}
