// Beside its width variants (breakpointUtilities.js) and its palette (paletteClasses.js), the
// component framework's stylesheet holds every spacing, gap, display, flex, size, overflow,
// opacity, cursor and position helper in every step (.ma-7, .pe-n12, .gc-16, .flex-wrap-reverse,
// .cursor-grabbing, ...): over a thousand rules the browser parses and indexes before the page's
// first screen is drawn. The page uses a few dozen. At build time the helpers no source names are
// left out.
//
// A helper counts as named when its class appears as a whole word in the page's sources or the
// framework's own scripts. The families the framework composes from component properties
// (elevation-, rounded-, border- from elevation/rounded/border, the grid's align-, justify-,
// order-, offset-) never appear whole and are not touched, nor are the transitions' classes. A
// text helper is also kept when what follows "text-" is named, as a component's color prop
// becomes text-<color>.

// A helper's rule: its class alone, or under the framework's reading-direction class.
const HELPER_SELECTOR = /^(?:\.v-locale--is-(?:ltr|rtl) ?)?\.([a-z0-9-]+)$/
const PRUNED_FAMILIES =
  /^(?:(?:m|p)[axytblrse]?|g[arc]|d|flex|float|w|h|overflow|opacity|font|position|cursor|pointer|top|right|bottom|left|hidden|text)-/

/** Whether a rule's selector is a helper of a pruned family that no source names. */
export function isUnusedHelper(selector, used) {
  const match = HELPER_SELECTOR.exec(selector.trim())
  if (!match) return false
  const name = match[1]
  if (!PRUNED_FAMILIES.test(name) || used.has(name)) return false
  return !(name.startsWith('text-') && used.has(name.slice('text-'.length)))
}

/**
 * A PostCSS plugin for the framework's main stylesheet (`isFrameworkSheet(file)`): drops each rule
 * all of whose selectors are unused helpers, and an at-rule block left empty. `usedWords()` gives
 * the words of the sources.
 */
export function dropUnusedHelpers({ isFrameworkSheet, usedWords }) {
  return {
    postcssPlugin: 'quillmor-drop-unused-helpers',
    Once(root) {
      if (!isFrameworkSheet(root.source?.input?.file ?? '')) return
      const used = usedWords()
      root.walkRules((rule) => {
        if (rule.selectors.every((selector) => isUnusedHelper(selector, used))) rule.remove()
      })
      root.walkAtRules((atRule) => {
        if (atRule.nodes && !atRule.nodes.length) atRule.remove()
      })
    },
  }
}
