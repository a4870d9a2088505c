// @vitest-environment node
// The framework's stylesheet keeps only the screen-width helper variants the sources name.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import postcss from 'postcss'
import { describe, expect, it } from 'vitest'
import { dropUnusedWidthHelpers, isUnusedWidthHelper, wordsIn } from '../../vite/breakpointUtilities.js'

const require = createRequire(import.meta.url)
const frameworkSheet = require.resolve('vuetify/lib/styles/main.css')

function purge(css, file, used) {
  const plugin = dropUnusedWidthHelpers({ isFrameworkSheet: (path) => path === frameworkSheet, usedWords: () => used })
  return postcss([plugin]).process(css, { from: file }).css
}

describe('screen-width helpers', () => {
  it('takes whole words from templates, scripts and styles', () => {
    const words = wordsIn(['<div class="pa-md-4 d-flex">', "const look = { class: 'text-sm-h4' }", '.my-card{margin:0}'])
    for (const word of ['pa-md-4', 'd-flex', 'text-sm-h4', 'my-card']) expect(words.has(word)).toBe(true)
    expect(words.has('pa-md')).toBe(false)
  })

  it.each([
    ['.pa-md-4', [], true],
    ['.pa-md-4', ['pa-md-4'], false],
    ['.d-sm-none', [], true],
    ['.hidden-lg-and-up', [], true],
    ['.v-locale--is-ltr .ms-sm-1', [], true],
    ['.v-locale--is-rtl.float-xl-end', [], true],
    ['.d-flex', [], false],
    // Composed by the grid components from their props, never written whole.
    ['.align-md-center', [], false],
    ['.justify-lg-end', [], false],
    ['.order-sm-2', [], false],
    ['.offset-xl-1', [], false],
    ['.v-col-md-6', [], false],
    // Anything more than a helper's own class is left alone.
    ['.text-sm-h4 span', [], false],
    ['.v-card .pa-md-4', [], false],
  ])('%s with %j named: dropped %s', (selector, used, dropped) => {
    expect(isUnusedWidthHelper(selector, new Set(used))).toBe(dropped)
  })

  it("drops the unnamed width variants of the framework's stylesheet and keeps every other rule", () => {
    const css = readFileSync(frameworkSheet, 'utf8')
    const kept = purge(css, frameworkSheet, new Set(['pa-md-4', 'd-sm-flex']))
    for (const selector of ['.pa-md-4', '.d-sm-flex', '.pa-4', '.d-flex', '.hidden-sm-and-down', '.align-md-center', '.bg-red']) {
      expect(kept).toContain(`${selector} {`)
    }
    for (const selector of ['.pa-md-3', '.d-lg-none', '.text-sm-h4', '.hidden-md-and-up']) {
      expect(kept).not.toContain(`${selector} {`)
    }
    // The print helpers are not width variants.
    expect(kept).toMatch(/@media print \{[^}]*\.d-print-none \{/)
    expect(kept.length).toBeLessThan(css.length * 0.6)
  })

  it('leaves every other stylesheet as it is', () => {
    const css = '@media (min-width: 960px) {\n  .pa-md-4 {\n    padding: 16px;\n  }\n}\n'
    expect(purge(css, '/src/styles/page.css', new Set())).toBe(css)
  })
})
