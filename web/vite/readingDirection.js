// The component framework's stylesheets carry a right-to-left version of every rule that depends on
// the reading direction, under its class .v-locale--is-rtl. The framework puts that class on an
// element only while the page speaks a language written right to left, and every language the
// page speaks is written left to right: those selectors can never match, yet the browser parses
// and indexes them before the first screen. At build time they are left out, unless a supported
// language is written right to left.

const RTL_CLASS = /\.v-locale--is-rtl(?![\w-])/

/** Whether any of the locale codes is written right to left. */
export function anyRightToLeft(codes) {
  return codes.some((code) => {
    const locale = new Intl.Locale(code)
    return (locale.getTextInfo?.() ?? locale.textInfo)?.direction === 'rtl'
  })
}

/**
 * A PostCSS plugin for the framework's stylesheets (`isFrameworkSheet(file)`): drops the selectors
 * that need the right-to-left class, a rule left without selectors and an at-rule block left
 * empty. Does nothing when one of `localeCodes` is written right to left.
 */
export function dropRightToLeftRules({ isFrameworkSheet, localeCodes }) {
  const keep = anyRightToLeft(localeCodes)
  return {
    postcssPlugin: 'quillmor-drop-right-to-left-rules',
    Once(root) {
      if (keep || !isFrameworkSheet(root.source?.input?.file ?? '')) return
      root.walkRules((rule) => {
        const left = rule.selectors.filter((selector) => !RTL_CLASS.test(selector))
        if (!left.length) rule.remove()
        else if (left.length < rule.selectors.length) rule.selectors = left
      })
      root.walkAtRules((atRule) => {
        if (atRule.nodes && !atRule.nodes.length) atRule.remove()
      })
    },
  }
}
