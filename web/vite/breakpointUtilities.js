// The component framework's stylesheet holds every spacing, display, flex, text and alignment
// helper again for each screen width from "sm" to "xxl" (.pa-md-4, .d-lg-flex, .text-sm-h4, ...):
// about half of the page's main stylesheet, all of which the browser parses and indexes before the
// page's script may run. The page uses a handful of them. At build time those width variants that
// no source names are left out; nothing else in the stylesheet is touched.
//
// A helper counts as named when its class appears as a whole word in the page's sources or in the
// framework's own scripts. The framework composes a few width classes from component properties
// (the grid's align-, justify-, order- and offset- classes from v-row's and v-col's props), which
// never appear whole in a source: those families are always kept. The sources are read once per
// build (a development server picks up a newly used helper on its next start).
import { readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'

const BREAKPOINT_INFIX = /-(?:sm|md|lg|xl|xxl)(?:-|$)/
const COMPOSED_FAMILIES = /^(?:align|justify|order|offset|v-col)-/
// A helper's rule: its class alone, or under the framework's reading-direction class.
const HELPER_SELECTOR = /^(?:\.v-locale--is-(?:ltr|rtl) ?)?\.([a-z0-9-]+)$/
const WORD = /[A-Za-z0-9_-]+/g

function filesUnder(folder, pattern) {
  const files = []
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name)
    if (entry.isDirectory()) files.push(...filesUnder(path, pattern))
    else if (pattern.test(entry.name)) files.push(path)
  }
  return files
}

/** Every word (a run of letters, digits, "-" and "_") in the texts. */
export function wordsIn(texts) {
  const words = new Set()
  for (const text of texts) for (const [word] of text.matchAll(WORD)) words.add(word)
  return words
}

/** Whether a rule's selector is a width variant of a helper that no source names. */
export function isUnusedWidthHelper(selector, used) {
  const match = HELPER_SELECTOR.exec(selector.trim())
  if (!match) return false
  const name = match[1]
  return BREAKPOINT_INFIX.test(name) && !COMPOSED_FAMILIES.test(name) && !used.has(name)
}

/**
 * A PostCSS plugin for the framework's main stylesheet (`isFrameworkSheet(file)`): inside the
 * min-width media blocks, drops each rule all of whose selectors are unused width helpers, and a
 * block left empty. `usedWords()` gives the words of the sources.
 */
export function dropUnusedWidthHelpers({ isFrameworkSheet, usedWords }) {
  let used = null
  return {
    postcssPlugin: 'quillmor-drop-unused-width-helpers',
    Once(root) {
      if (!isFrameworkSheet(root.source?.input?.file ?? '')) return
      used ??= usedWords()
      root.walkAtRules('media', (media) => {
        if (!/min-width/.test(media.params)) return
        media.walkRules((rule) => {
          if (rule.selectors.every((selector) => isUnusedWidthHelper(selector, used))) rule.remove()
        })
        if (!media.nodes?.length) media.remove()
      })
    },
  }
}

/** The words of every source file under `sourceDirs` and of the framework's scripts. */
export function sourceWords({ sourceDirs, frameworkDir }) {
  return () => {
    const files = [
      ...sourceDirs.flatMap((dir) => filesUnder(dir, /\.(vue|js|json|css|html)$/)),
      ...filesUnder(frameworkDir, /\.js$/),
    ]
    return wordsIn(files.map((file) => readFileSync(file, 'utf8')))
  }
}
