// The first screen's scripts arrive as few files. Left to itself the build splits the modules the
// start-up and the connect screen share with other screens into a piece for each set of screens
// that uses them: a dozen files of a few hundred bytes to a few kilobytes each (the connection, the
// native calls, the navigation, the framework's display and transitions, ...), each a request, a
// response and a module record of its own on the page's main thread before the screen is drawn.
// Here every module of the start-up's and the connect screen's static graphs that the page's entry
// does not hold already is gathered into one piece, which the start-up imports, so other screens
// find them there too (the start-up is always loaded before them).
//
// Only modules whose own graph holds no stylesheet are gathered: a piece's stylesheet is the join
// of its modules' styles, so moving a module with styles would move its rules to another file and
// change their order in the cascade. The framework's components and the screens' own components
// keep their pieces and their stylesheets as they were.

const isStyle = (id) => /\.css($|\?)|[?&]type=style/.test(id)

/** Every module `id` imports, directly or not, with `id` itself (`importsOf(id)` lists one module's static imports). */
export function staticClosure(id, importsOf, into = new Set()) {
  const pending = [id]
  while (pending.length) {
    const next = pending.pop()
    if (into.has(next)) continue
    into.add(next)
    pending.push(...importsOf(next))
  }
  return into
}

/**
 * The modules to gather: those of the graphs of the modules ending with `firstSuffixes` that are
 * not in the graph of the module ending with `entrySuffix`, are not one of the first modules
 * themselves, and whose own graph holds no stylesheet. `ids` lists every module of the build.
 */
export function sharedFirstScreenModules(ids, importsOf, { entrySuffix, firstSuffixes }) {
  const find = (suffix) => {
    const found = ids.find((id) => id.replaceAll('\\', '/').endsWith(suffix))
    if (!found) throw new Error(`no module of the build ends with ${suffix}`)
    return found
  }
  const entry = staticClosure(find(entrySuffix), importsOf)
  const firsts = firstSuffixes.map(find)
  const first = new Set()
  for (const id of firsts) staticClosure(id, importsOf, first)
  const styled = new Map()
  const hasStyles = (id) => {
    if (!styled.has(id)) styled.set(id, [...staticClosure(id, importsOf)].some(isStyle))
    return styled.get(id)
  }
  return new Set([...first].filter((id) => !entry.has(id) && !firsts.includes(id) && !hasStyles(id)))
}

/**
 * The plugin that reads the module graph once it is built, and the chunk group that gathers what it
 * found into the piece `name` (for the build's codeSplitting.groups).
 */
export function firstScreenShared({ name, entrySuffix, firstSuffixes }) {
  let gathered = new Set()
  return {
    plugin: {
      name: 'quillmor-first-screen-shared',
      apply: 'build',
      buildStart() {
        gathered = new Set()
      },
      buildEnd(error) {
        if (error) return
        const importsOf = (id) => this.getModuleInfo(id)?.importedIds ?? []
        gathered = sharedFirstScreenModules([...this.getModuleIds()], importsOf, { entrySuffix, firstSuffixes })
      },
    },
    // Only the gathered modules: the bundler would otherwise bring each one's imports along, the
    // entry's own among them (the locales, the catalogue, the native calls), and the entry would
    // then wait for this whole piece before it could run.
    group: { name, test: (id) => gathered.has(id), includeDependenciesRecursively: false },
  }
}
