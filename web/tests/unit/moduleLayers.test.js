// @vitest-environment node
// The page's layers, read from the import statements of the sources: modules/ holds the state and
// logic the screens read, so it stands wholly below components/ and never reaches up into it; and
// the modules import one another without a circle, so each one can be loaded, tested and
// understood from the ones below it.
import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, test } from 'vitest'

const SRC = fileURLToPath(new URL('../../src/', import.meta.url))
const MODULES = join(SRC, 'modules')
const COMPONENTS = join(SRC, 'components')

const SOURCE = /\.(js|vue)$/

function sourcesUnder(folder) {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && SOURCE.test(entry.name))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name))
}

// Static imports, re-exports and dynamic imports with a literal path.
const SPECIFIERS = [
  /^\s*import\s+[^'"`;]*?\s*from\s*['"]([^'"]+)['"]/gm,
  /^\s*import\s*['"]([^'"]+)['"]/gm,
  /^\s*export\s+[^'"`;]*?\s*from\s*['"]([^'"]+)['"]/gm,
  /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g,
]

/** The source files `text` (the file at `file`) imports, as absolute paths; packages are left out. */
function importedFiles(file, text) {
  const found = new Set()
  for (const pattern of SPECIFIERS) {
    for (const match of text.matchAll(pattern)) {
      const specifier = match[1]
      if (specifier.startsWith('@/')) found.add(join(SRC, specifier.slice(2)))
      else if (specifier.startsWith('.')) found.add(resolve(dirname(file), specifier))
    }
  }
  return [...found]
}

const within = (file, folder) => !relative(folder, file).startsWith('..')
const shown = (file) => relative(SRC, file)

/** Every circle of imports among `graph`'s files, each as the files along it. */
function circles(graph) {
  const state = new Map()
  const path = []
  const found = []
  function visit(file) {
    state.set(file, 'open')
    path.push(file)
    for (const next of graph.get(file) ?? []) {
      if (!graph.has(next)) continue
      if (state.get(next) === 'open') found.push([...path.slice(path.indexOf(next)), next].map(shown).join(' → '))
      else if (!state.has(next)) visit(next)
    }
    path.pop()
    state.set(file, 'done')
  }
  for (const file of graph.keys()) if (!state.has(file)) visit(file)
  return found
}

const moduleImports = new Map(sourcesUnder(MODULES).map((file) => [file, importedFiles(file, readFileSync(file, 'utf8'))]))

describe('the page modules', () => {
  test('the reader sees every form of import a source uses', () => {
    const file = join(MODULES, 'area', 'thing.js')
    const text = [
      "import { a } from '../../components/A.js'",
      'import {',
      '  b,',
      "  c } from './b.js'",
      "import './side.js'",
      "import * as d from '@/components/d.js'",
      "export { e } from '../e.js'",
      "const f = () => import('./f.js')",
      "import { ref } from 'vue'",
    ].join('\n')
    expect(importedFiles(file, text).map(shown).sort()).toEqual(
      ['components/A.js', 'modules/area/b.js', 'modules/area/side.js', 'components/d.js', 'modules/e.js', 'modules/area/f.js'].sort(),
    )
  })

  test('the circle finder names each circle along its files', () => {
    const [a, b, c, d] = ['a.js', 'b.js', 'c.js', 'd.js'].map((name) => join(MODULES, name))
    const graph = new Map([
      [a, [b]],
      [b, [c, join(COMPONENTS, 'outside.js')]],
      [c, [a]],
      [d, [b]],
    ])
    expect(circles(graph)).toEqual(['modules/a.js → modules/b.js → modules/c.js → modules/a.js'])
    expect(circles(new Map([[a, [b]], [b, [c]], [d, [b, c]]]))).toEqual([])
  })

  test('import nothing from the components', () => {
    const upward = [...moduleImports].flatMap(([file, imports]) =>
      imports.filter((target) => within(target, COMPONENTS)).map((target) => `${shown(file)} imports ${shown(target)}`),
    )
    expect(upward).toEqual([])
  })

  test('import one another without a circle', () => {
    expect(moduleImports.size).toBeGreaterThan(0)
    expect(circles(moduleImports)).toEqual([])
  })
})
