// @vitest-environment node
// The framework's stylesheet keeps only the helper classes the sources name, and no right-to-left
// rules while every language the page speaks is written left to right.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import postcss from 'postcss'
import { describe, expect, it } from 'vitest'
import { LOCALE_CODES } from '../../src/i18n/locales.js'
import { dropUnusedHelpers, isUnusedHelper } from '../../vite/helperClasses.js'
import { anyRightToLeft, dropRightToLeftRules } from '../../vite/readingDirection.js'

const require = createRequire(import.meta.url)
const frameworkSheet = require.resolve('vuetify/lib/styles/main.css')
const buttonSheet = require.resolve('vuetify/lib/components/VBtn/VBtn.css')
const isFramework = (path) => path === frameworkSheet || path === buttonSheet

function purgeHelpers(css, file, used) {
  return postcss([dropUnusedHelpers({ isFrameworkSheet: isFramework, usedWords: () => used })]).process(css, { from: file }).css
}
function purgeRightToLeft(css, file, localeCodes) {
  return postcss([dropRightToLeftRules({ isFrameworkSheet: isFramework, localeCodes })]).process(css, { from: file }).css
}

describe('helper classes', () => {
  it.each([
    ['.pa-4', [], true],
    ['.pa-4', ['pa-4'], false],
    ['.mb-n3', [], true],
    ['.gc-16', [], true],
    ['.d-inline-grid', [], true],
    ['.flex-wrap-reverse', [], true],
    ['.cursor-grabbing', [], true],
    ['.v-locale--is-ltr .ms-4', [], true],
    ['.v-locale--is-rtl.me-2', [], true],
    ['.text-h4', [], true],
    ['.text-h4', ['text-h4'], false],
    // A component's color prop becomes text-<color>: the colour's name is what a source holds.
    ['.text-medium-emphasis', ['medium-emphasis'], false],
    // Composed by the framework from component properties, never written whole.
    ['.elevation-2', [], false],
    ['.rounded-lg', [], false],
    ['.border-opacity-50', [], false],
    ['.align-center', [], false],
    ['.justify-space-between', [], false],
    ['.order-last', [], false],
    ['.scale-transition-enter-active', [], false],
    // Anything more than a helper's own class is left alone.
    ['.pointer-pass-through > *', [], false],
    ['.v-card .pa-4', [], false],
  ])('%s with %j named: dropped %s', (selector, used, dropped) => {
    expect(isUnusedHelper(selector, new Set(used))).toBe(dropped)
  })

  it("drops the unnamed helpers of the framework's stylesheet and keeps every other rule", () => {
    const css = readFileSync(frameworkSheet, 'utf8')
    const kept = purgeHelpers(css, frameworkSheet, new Set(['pa-4', 'd-flex', 'ga-3', 'text-h4', 'primary']))
    for (const selector of ['.pa-4', '.d-flex', '.ga-3', '.text-h4', '.elevation-24', '.rounded-xl', '.align-end', '.v-locale--is-ltr', '.fade-transition-enter-active']) {
      expect(kept).toContain(`${selector} {`)
    }
    for (const selector of ['.pa-5', '.mx-n2', '.d-inline-flex', '.flex-column-reverse', '.text-h3', '.cursor-help', '.w-33']) {
      expect(kept).not.toContain(`${selector} {`)
    }
    expect(kept).not.toMatch(/@media print \{\s*\}/)
    expect(kept.length).toBeLessThan(css.length * 0.8)
  })

  it('leaves every other stylesheet as it is', () => {
    const css = '.pa-4 {\n  padding: 16px;\n}\n'
    expect(purgeHelpers(css, '/src/styles/page.css', new Set())).toBe(css)
  })
})

describe('right-to-left rules', () => {
  it.each([
    [['en-GB', 'de-DE', 'ja-JP', 'el-GR'], false],
    [['en-GB', 'ar'], true],
    [['he-IL'], true],
  ])('%j has a right-to-left language: %s', (codes, rtl) => {
    expect(anyRightToLeft(codes)).toBe(rtl)
  })

  it('finds every language the page speaks written left to right', () => {
    expect(anyRightToLeft(LOCALE_CODES)).toBe(false)
  })

  it("drops the right-to-left selectors of the framework's stylesheets and keeps their left-to-right twins", () => {
    for (const sheet of [frameworkSheet, buttonSheet]) {
      const css = readFileSync(sheet, 'utf8')
      expect(css).toContain('.v-locale--is-rtl')
      const kept = purgeRightToLeft(css, sheet, LOCALE_CODES)
      expect(kept).not.toContain('.v-locale--is-rtl')
      expect(kept.length).toBeLessThan(css.length)
    }
    expect(purgeRightToLeft(readFileSync(frameworkSheet, 'utf8'), frameworkSheet, LOCALE_CODES)).toContain('.v-locale--is-ltr .float-end {')
    const mixed = '.v-locale--is-ltr .a, .v-locale--is-rtl .b {\n  margin: 0;\n}\n@supports (x: y) {\n  .v-locale--is-rtl .c {\n    margin: 0;\n  }\n}\n'
    expect(purgeRightToLeft(mixed, buttonSheet, LOCALE_CODES)).toBe('.v-locale--is-ltr .a {\n  margin: 0;\n}\n')
  })

  it('keeps them when a language the page speaks is written right to left, and in other stylesheets', () => {
    const css = '.v-locale--is-rtl .b {\n  margin: 0;\n}\n'
    expect(purgeRightToLeft(css, buttonSheet, [...LOCALE_CODES, 'ar'])).toBe(css)
    expect(purgeRightToLeft(css, '/src/styles/page.css', LOCALE_CODES)).toBe(css)
  })
})
