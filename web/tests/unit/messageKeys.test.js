import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { loadAllCatalogues } from '../../src/i18n/catalogues.js'
import { LOCALE_CODES } from '../../src/i18n/locales.js'

// Every locale as the page reads it when that locale is chosen.
const CATALOGUES = await loadAllCatalogues()

// Every message key the page's code names must exist in every locale: a key that is missing
// shows the raw key on screen (or, where en-GB has it, English in the middle of a translation).
// The keys are read from the source text itself, so a key added anywhere is checked at once:
// - the first argument of t, $t, tm, te and rt calls: every quoted text in it (both sides of a
//   ternary), and for a template text its fixed part before the first ${...}, which must name a
//   group of texts;
// - quoted texts given to properties named key or ending in Key ({ key: 'schedule.agoDays' },
//   labelKey: 'nav.schedule'), when they start with a catalogue's top-level group;
// - quoted texts handed to a helper of the same file that passes that parameter to t
//   (showTip($event, 'inventory.sellTooltip') where showTip calls t(key)).

const SRC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../src')

// Keys a locale may lack by design (the connect screen's feature list falls back to en-GB).
const MAY_LACK = {
  'authMarketing.features': ['de-DE', 'it-IT', 'fr-FR', 'es-ES', 'es-419', 'pt-BR', 'ja-JP'],
}

function sourceFiles(dir, out = []) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name)
    if (entry.isDirectory()) {
      if (full !== path.join(SRC, 'i18n', 'catalogues')) sourceFiles(full, out)
    } else if (/\.(js|vue)$/.test(entry.name)) out.push(full)
  }
  return out
}

/** Reads one quoted text starting at `start` (a quote); answers its end and its pieces. */
function readQuoted(text, start) {
  const quote = text[start]
  let i = start + 1
  let value = ''
  let fixedPrefix = null // for a template text: the part before the first ${
  while (i < text.length && text[i] !== quote) {
    if (text[i] === '\\') {
      value += text[i + 1]
      i += 2
    } else if (quote === '`' && text[i] === '$' && text[i + 1] === '{') {
      if (fixedPrefix === null) fixedPrefix = value
      i = skipBalanced(text, i + 1, '{', '}')
      value += '${}'
    } else value += text[i++]
  }
  return { end: i + 1, value, fixedPrefix, quote }
}

/** From an opening bracket at `start`, answers the index after its matching closing bracket. */
function skipBalanced(text, start, open, close) {
  let depth = 0
  let i = start
  while (i < text.length) {
    const c = text[i]
    if (c === "'" || c === '"' || c === '`') {
      i = readQuoted(text, i).end
      continue
    }
    if (c === open) depth += 1
    else if (c === close && --depth === 0) return i + 1
    i += 1
  }
  return i
}

/** The arguments of a call whose "(" is at `start`: each as the list of quoted texts in it. */
function callArguments(text, start) {
  const args = [[]]
  let depth = 0
  let i = start
  while (i < text.length) {
    const c = text[i]
    if (c === "'" || c === '"' || c === '`') {
      const quoted = readQuoted(text, i)
      if (depth === 1) args[args.length - 1].push(quoted)
      i = quoted.end
      continue
    }
    if ('([{'.includes(c)) depth += 1
    else if (')]}'.includes(c)) {
      depth -= 1
      if (depth === 0) break
    } else if (c === ',' && depth === 1) args.push([])
    i += 1
  }
  return args
}

const KEY_LIKE = /^[A-Za-z][\w-]*(\.[\w-]+)+$/

function lookup(tree, key) {
  let node = tree
  for (const part of key.split('.')) {
    if (node === null || typeof node !== 'object' || !(part in node)) return undefined
    node = node[part]
  }
  return node
}

/** Every key use in the sources: { key, group (a template's fixed part), where }. */
function collectUses(groups) {
  const uses = []
  for (const file of sourceFiles(SRC)) {
    const text = fs.readFileSync(file, 'utf8')
    const where = (index) => `${path.relative(SRC, file)}:${text.slice(0, index).split('\n').length}`
    const addQuoted = (quoted, index, tmCall) => {
      if (quoted.fixedPrefix !== null) {
        const prefix = quoted.fixedPrefix.replace(/\.$/, '')
        if (KEY_LIKE.test(prefix) || /^[A-Za-z]\w*$/.test(prefix)) uses.push({ group: prefix, where: where(index) })
      } else if (KEY_LIKE.test(quoted.value)) uses.push({ key: quoted.value, tree: tmCall, where: where(index) })
    }

    // t('…'), $t('…'), tm('…'), te('…'), rt('…'), i18n.global.t('…')
    for (const match of text.matchAll(/(?<![\w$.])(?:i18n\.global\.)?\$?(t|tm|te|rt)\(/g)) {
      const open = match.index + match[0].length - 1
      const [first] = callArguments(text, open)
      for (const quoted of first) addQuoted(quoted, match.index, match[1] === 'tm')
    }

    // { key: 'group.text' } and labelKey / titleKey / … : 'group.text'
    for (const match of text.matchAll(/\b(?:key|\w+Key)\s*:\s*(['"`])/g)) {
      const quoted = readQuoted(text, match.index + match[0].length - 1)
      if (quoted.fixedPrefix === null && KEY_LIKE.test(quoted.value) && groups.has(quoted.value.split('.')[0])) {
        uses.push({ key: quoted.value, where: where(match.index) })
      }
    }

    // Helpers of this file that hand one of their parameters to t: function name(a, key) { … t(key) … }
    const helpers = []
    const definitions = /(?:function\s+(\w+)\s*\(([^)]*)\)|(?:const|let)\s+(\w+)\s*=\s*(?:async\s*)?\(([^)]*)\)\s*=>)/g
    for (const match of text.matchAll(definitions)) {
      const name = match[1] ?? match[3]
      const params = (match[2] ?? match[4]).split(',').map((p) => p.trim().replace(/\s*=.*$/, ''))
      params.forEach((param, index) => {
        if (/^[A-Za-z_$][\w$]*$/.test(param) && new RegExp(`(?<![\\w$.])\\$?t\\(\\s*${param.replace('$', '\\$')}\\s*[,)]`).test(text)) helpers.push({ name, index })
      })
    }
    for (const { name, index } of helpers) {
      for (const match of text.matchAll(new RegExp(`(?<![\\w$.])${name}\\(`, 'g'))) {
        const args = callArguments(text, match.index + match[0].length - 1)
        for (const quoted of args[index] ?? []) addQuoted(quoted, match.index, false)
      }
    }
  }
  return uses
}

describe('message keys used by the code', () => {
  const groups = new Set(Object.keys(CATALOGUES['en-GB']))
  const uses = collectUses(groups)

  it('finds the uses it is meant to read', () => {
    // Guards the reader itself: one use of each kind that the page has today.
    const keys = new Set(uses.map((use) => use.key ?? `${use.group}.*`))
    expect(keys).toContain('schedule.empty') // t('…')
    expect(keys).toContain('schedule.agoSeconds') // { key: '…' }
    expect(keys).toContain('inventory.sellTooltip') // showTip($event, '…')
    expect(keys).toContain('liveWaiting.subheadReady') // t(a ? '…' : '…')
    expect(keys).toContain('cuppings.attributes.*') // t(`cuppings.attributes.${key}`)
  })

  it.each(LOCALE_CODES)('%s has every key the code uses', (code) => {
    const catalogue = CATALOGUES[code]
    const missing = []
    for (const use of uses) {
      if (use.key) {
        if ((MAY_LACK[use.key] ?? []).includes(code)) continue
        const found = lookup(catalogue, use.key)
        const usable = use.tree ? found !== undefined : typeof found === 'string' || Array.isArray(found)
        if (!usable) missing.push(`${use.key} (${use.where})`)
      } else {
        const found = lookup(catalogue, use.group)
        if (found === null || typeof found !== 'object') missing.push(`${use.group}.… (${use.where})`)
      }
    }
    expect([...new Set(missing)]).toEqual([])
  })
})
