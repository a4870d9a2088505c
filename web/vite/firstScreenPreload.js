// The page's entry (main.js) is small: it asks for the locale's catalogue and then imports the
// start-up (startApp.js), which brings the framework and the root. A page without a chosen
// connection mode then opens on the connect screen, whose script is a piece of its own (with the
// framework components it uses, each a piece with its stylesheet). Asked for only when the script
// before them has run, a dozen files would go out at once, behind the browser's few connections to
// the host. This plugin names them in the page itself, so they travel beside the entry:
// - the start-up's scripts as module preloads, and its stylesheets linked as the build links an
//   entry's (same files, same order), so the page is styled exactly as if they were the entry's;
// - the connect screen's scripts as module preloads, its stylesheets as plain preloads (fetched,
//   not applied, so nothing is drawn differently and nothing waits for them) of low priority: a
//   style preload otherwise goes before every script, and took the browser's few connections to
//   the host while the start-up's scripts, needed first, waited.
// Files brought by what comes before are left out.

/**
 * The build's piece (a chunk of `bundle`) that holds the module whose path ends with `moduleSuffix`:
 * the piece the module is the entry of, else the piece it was gathered into with others (which has
 * no entry module of its own).
 */
export function chunkOf(bundle, moduleSuffix) {
  const holds = (id) => id?.replaceAll('\\', '/').endsWith(moduleSuffix)
  const chunks = Object.values(bundle).filter((file) => file.type === 'chunk')
  const found = chunks.find((file) => holds(file.facadeModuleId)) ?? chunks.find((file) => file.moduleIds.some(holds))
  if (!found) throw new Error(`no piece of the build holds ${moduleSuffix}`)
  return found
}

/** The chunk and every chunk it imports statically, as file names. */
export function staticGraph(bundle, chunk) {
  const seen = new Set()
  const visit = (fileName) => {
    if (seen.has(fileName)) return
    seen.add(fileName)
    for (const imported of bundle[fileName]?.imports ?? []) visit(imported)
  }
  visit(chunk.fileName)
  return seen
}

/** The stylesheets of a chunk's static graph in the order the build links an entry's: depth first, a chunk's imports before its own. */
function stylesheetOrder(bundle, chunk) {
  const seenChunks = new Set()
  const order = []
  const visit = (fileName) => {
    const file = bundle[fileName]
    if (seenChunks.has(fileName) || file?.type !== 'chunk') return
    seenChunks.add(fileName)
    for (const imported of file.imports ?? []) visit(imported)
    for (const css of file.viteMetadata?.importedCss ?? []) if (!order.includes(css)) order.push(css)
  }
  visit(chunk.fileName)
  return order
}

// crossorigin as the build's own links and its loader's have it, so the preloaded copy is used.
const moduleTag = (href) => ({ tag: 'link', attrs: { rel: 'modulepreload', crossorigin: true, href }, injectTo: 'head' })
const styleTag = (href) => ({ tag: 'link', attrs: { rel: 'stylesheet', crossorigin: true, href }, injectTo: 'head' })
const stylePreloadTag = (href) => ({
  tag: 'link',
  attrs: { rel: 'preload', as: 'style', crossorigin: true, fetchpriority: 'low', href },
  injectTo: 'head',
})

/**
 * The head tags for the start-up `start` (imported by `entry`, optional) and then for `screen`:
 * module preloads for their scripts, stylesheet links for the start-up's stylesheets, style preloads
 * for the screen's; each without what comes before it. `base` prefixes every file name.
 */
export function firstScreenTags(bundle, { entry, start = null, screen }, base = '/') {
  const brought = staticGraph(bundle, entry)
  const broughtCss = new Set(stylesheetOrder(bundle, entry))
  const tags = []
  if (start) {
    for (const name of staticGraph(bundle, start)) {
      if (brought.has(name)) continue
      brought.add(name)
      tags.push(moduleTag(base + name))
    }
    for (const name of stylesheetOrder(bundle, start)) {
      if (broughtCss.has(name)) continue
      broughtCss.add(name)
      tags.push(styleTag(base + name))
    }
  }
  const scripts = [...staticGraph(bundle, screen)].filter((name) => !brought.has(name))
  const styles = [...new Set(scripts.flatMap((name) => [...(bundle[name]?.viteMetadata?.importedCss ?? [])]))].filter(
    (name) => !broughtCss.has(name),
  )
  return [...tags, ...scripts.map((name) => moduleTag(base + name)), ...styles.map((name) => stylePreloadTag(base + name))]
}

/**
 * The page `html` with its script tag for `src` asked for at high priority: an entry that runs as
 * soon as it has arrived (async) is otherwise fetched at low priority, after the stylesheets and
 * module preloads the page names beside it, which it does not need in order to run.
 */
export function entryAtHighPriority(html, src) {
  const tag = new RegExp(`<script\\b([^>]*)\\ssrc="${src.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}"`)
  if (!tag.test(html)) throw new Error(`the page has no script tag for ${src}`)
  return html.replace(tag, (whole, attributes) => (/\sfetchpriority=/.test(attributes) ? whole : whole.replace('<script', '<script fetchpriority="high"')))
}

/** The plugin: `startSuffix` names the start-up's module, `moduleSuffix` the first screen's component (their paths' ends). */
export function preloadFirstScreen({ startSuffix = null, moduleSuffix }) {
  return {
    name: 'quillmor-first-screen-preload',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, { bundle, chunk }) {
        if (!bundle || !chunk) return html
        const start = startSuffix ? chunkOf(bundle, startSuffix) : null
        return {
          html: entryAtHighPriority(html, `/${chunk.fileName}`),
          tags: firstScreenTags(bundle, { entry: chunk, start, screen: chunkOf(bundle, moduleSuffix) }),
        }
      },
    },
  }
}
