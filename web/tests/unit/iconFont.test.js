// @vitest-environment node
// The icon stylesheet keeps only the glyph rules of the icons the sources name.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { describe, expect, it } from 'vitest'
import { iconNamesIn, keepIconRules } from '../../vite/iconFont.js'

const require = createRequire(import.meta.url)

describe('icon font subset', () => {
  it('finds icon names in templates, scripts and tables, not in longer words', () => {
    const names = iconNamesIn([
      '<v-icon icon="mdi-cloud-check-outline" />',
      "const TOOL_ICONS = { trend: 'mdi-trending-up', stop: `mdi-stop` }",
      '{ "icon": "mdi-fire" }',
      'an admdi-x word and mdi- alone',
    ])
    expect([...names].sort()).toEqual(['mdi-cloud-check-outline', 'mdi-fire', 'mdi-stop', 'mdi-trending-up'])
  })

  it("keeps the used glyph rules and every other rule of the package's stylesheet", () => {
    const css = readFileSync(require.resolve('@mdi/font/css/materialdesignicons.css'), 'utf8')
    const { css: kept, codePoints } = keepIconRules(css, new Set(['mdi-fire', 'mdi-close', 'mdi-no-such-icon']))
    expect(codePoints).toHaveLength(2)
    expect(kept).toMatch(/\.mdi-fire::before\s*{\s*content: "\\F0238";/)
    expect(kept).toMatch(/\.mdi-close::before/)
    expect(kept).not.toMatch(/\.mdi-abacus::before/)
    // The base rule every glyph draws with, and the helpers (sizes, rotation, spin) stay.
    for (const selector of ['.mdi:before', '.mdi-24px.mdi:before', '.mdi-rotate-90', '.mdi-spin:before']) {
      expect(kept).toContain(selector)
    }
    expect(kept.length).toBeLessThan(css.length / 20)
  })
})
