// The first screen's scripts and stylesheets arrive as few files. Left to itself the build gives the
// framework's every component the start-up or the connect screen uses a piece of its own (its
// script and its stylesheet), and the modules they share with other screens a piece for each set of
// screens that uses them: each a request, a response, a module record or a stylesheet of its own,
// handled on the page's main thread (and by the browser beside it) before the screen is drawn.
// Here the start-up's whole static graph (what the page's entry does not hold already) is one piece,
// with every module of the connect screen's graph that holds no stylesheet; the rest of the connect
// screen's graph is a second piece. Other screens find what they share with these two there (the
// start-up is always loaded before them, and the connect screen's piece is a small one).
//
// A piece's stylesheet is the join of its modules' styles in the order they run: the framework's
// main stylesheet still comes after the components the start-up uses, and each of the framework's
// component stylesheets styles its own component's classes and no other's, so joined in another
// order they leave every element styled as before. The page's own styles are scoped to their
// components.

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
 * The modules of the two pieces, each a set: `start`, the graph of the module ending with
 * `startSuffix` with the modules of the `screenSuffix` graph whose own graph holds no stylesheet;
 * `screen`, the rest of the latter graph. Neither holds a module of the `entrySuffix` graph. `ids`
 * lists every module of the build.
 */
export function firstScreenPieceModules(ids, importsOf, { entrySuffix, startSuffix, screenSuffix }) {
  const find = (suffix) => {
    const found = ids.find((id) => id.replaceAll('\\', '/').endsWith(suffix))
    if (!found) throw new Error(`no module of the build ends with ${suffix}`)
    return found
  }
  const entry = staticClosure(find(entrySuffix), importsOf)
  const startGraph = staticClosure(find(startSuffix), importsOf)
  const screenGraph = staticClosure(find(screenSuffix), importsOf)
  const styled = new Map()
  const hasStyles = (id) => {
    if (!styled.has(id)) styled.set(id, [...staticClosure(id, importsOf)].some(isStyle))
    return styled.get(id)
  }
  const start = new Set([...startGraph, ...[...screenGraph].filter((id) => !hasStyles(id))].filter((id) => !entry.has(id)))
  const screen = new Set([...screenGraph].filter((id) => !entry.has(id) && !start.has(id)))
  return { start, screen }
}

/**
 * The plugin that reads the module graph once it is built, and the chunk groups that make the two
 * pieces `startName` and `screenName` of what it found (for the build's codeSplitting.groups).
 */
export function firstScreenPieces({ startName, screenName, entrySuffix, startSuffix, screenSuffix }) {
  let pieces = { start: new Set(), screen: new Set() }
  return {
    plugin: {
      name: 'quillmor-first-screen-pieces',
      apply: 'build',
      buildStart() {
        pieces = { start: new Set(), screen: new Set() }
      },
      buildEnd(error) {
        if (error) return
        const importsOf = (id) => this.getModuleInfo(id)?.importedIds ?? []
        pieces = firstScreenPieceModules([...this.getModuleIds()], importsOf, { entrySuffix, startSuffix, screenSuffix })
      },
    },
    // Only the modules found: the bundler would otherwise bring each one's imports along, the
    // entry's own among them (the locales, the catalogue, the native calls), and the entry would
    // then wait for the start-up's whole piece before it could run.
    groups: [
      { name: startName, test: (id) => pieces.start.has(id), includeDependenciesRecursively: false },
      { name: screenName, test: (id) => pieces.screen.has(id), includeDependenciesRecursively: false },
    ],
  }
}
