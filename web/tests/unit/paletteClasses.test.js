// @vitest-environment node
// The framework's stylesheet keeps only the palette colour classes whose colour the sources name.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import postcss from 'postcss'
import { describe, expect, it } from 'vitest'
import { dropUnusedPaletteClasses, paletteColourOf } from '../../vite/paletteClasses.js'

const require = createRequire(import.meta.url)
const frameworkSheet = require.resolve('vuetify/lib/styles/main.css')

function purge(css, file, used) {
  const plugin = dropUnusedPaletteClasses({ isFrameworkSheet: (path) => path === frameworkSheet, usedWords: () => used })
  return postcss([plugin]).process(css, { from: file }).css
}

const firstRule = (css) => postcss.parse(css).first

describe('palette classes', () => {
  it.each([
    ['.bg-red { background-color: #F44336 !important; }', 'red'],
    ['.bg-red { color: #FFFFFF !important; }', 'red'],
    ['.text-blue-grey-darken-2 { color: #455A64 !important; }', 'blue-grey-darken-2'],
    ['.text-red-accent-4 { color: #D50000 !important; }', 'red-accent-4'],
    ['.bg-transparent { color: currentColor !important; }', 'transparent'],
    // Helpers that set more than a fixed colour, or follow the theme, are not palette classes.
    ['.text-high-emphasis { color: rgba(var(--v-theme-on-background), var(--v-high-emphasis-opacity)) !important; }', null],
    ['.text-h4 { font-size: 2.125rem !important; }', null],
    ['.bg-red { background-color: #F44336 !important; border: 0; }', null],
    ['.bg-red, .bg-blue { background-color: #F44336 !important; }', null],
    ['.v-card .bg-red { background-color: #F44336 !important; }', null],
  ])('%s is of colour %s', (css, colour) => {
    expect(paletteColourOf(firstRule(css))).toBe(colour)
  })

  it("drops the framework's palette classes no source names and keeps every other rule", () => {
    const css = readFileSync(frameworkSheet, 'utf8')
    const kept = purge(css, frameworkSheet, new Set(['grey', 'grey-darken-1', 'text-orange-lighten-2']))
    for (const selector of ['.bg-grey', '.text-grey', '.text-grey-darken-1', '.bg-grey-darken-1', '.text-orange-lighten-2']) {
      expect(kept).toContain(`${selector} {`)
    }
    for (const selector of ['.bg-red', '.text-red', '.bg-grey-lighten-3', '.text-blue-grey-darken-2', '.bg-orange-lighten-2', '.text-shades-black']) {
      expect(kept).not.toContain(`${selector} {`)
    }
    // Emphasis (which follows the theme), typography and every other helper stay.
    for (const selector of ['.text-high-emphasis', '.text-medium-emphasis', '.text-h4', '.text-truncate', '.pa-4', '.d-flex']) {
      expect(kept).toContain(`${selector} {`)
    }
    expect(kept.length).toBeLessThan(css.length - 40_000)
  })

  it('leaves every other stylesheet as it is', () => {
    const css = '.bg-red {\n  background-color: #F44336 !important;\n}\n'
    expect(purge(css, '/src/styles/page.css', new Set())).toBe(css)
  })
})
