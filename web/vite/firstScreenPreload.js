// A page without a chosen connection mode opens on the connect screen, whose script is a piece of
// its own (with the framework components it uses, each a piece with its stylesheet). The start-up
// script asks for that piece as soon as it runs, but then a dozen files go out at once, behind the
// browser's few connections to the host, after the main script has been fetched and run. This
// plugin names those files in the page itself: the scripts as module preloads, the stylesheets as
// plain preloads (fetched, not applied, so nothing is drawn differently and nothing waits for them),
// so they travel beside the main script. The files the main script already brings are left out.

/** The build's piece (a chunk of `bundle`) whose module path ends with `moduleSuffix`. */
function chunkOf(bundle, moduleSuffix) {
  return Object.values(bundle).find((file) => file.type === 'chunk' && file.facadeModuleId?.replaceAll('\\', '/').endsWith(moduleSuffix))
}

/** The chunk and every chunk it imports statically, as file names. */
function staticGraph(bundle, chunk) {
  const seen = new Set()
  const visit = (fileName) => {
    if (seen.has(fileName)) return
    seen.add(fileName)
    for (const imported of bundle[fileName]?.imports ?? []) visit(imported)
  }
  visit(chunk.fileName)
  return seen
}

/**
 * The head tags that preload what `screen` needs beyond what `entry` brings: module preloads for
 * its scripts, style preloads for its stylesheets. `base` prefixes every file name.
 */
export function firstScreenTags(bundle, entry, screen, base = '/') {
  const brought = staticGraph(bundle, entry)
  const broughtCss = new Set([...brought].flatMap((name) => [...(bundle[name]?.viteMetadata?.importedCss ?? [])]))
  const scripts = [...staticGraph(bundle, screen)].filter((name) => !brought.has(name))
  const styles = [...new Set(scripts.flatMap((name) => [...(bundle[name]?.viteMetadata?.importedCss ?? [])]))].filter(
    (name) => !broughtCss.has(name),
  )
  // crossorigin as the build's own links and its loader's have it, so the preloaded copy is used.
  return [
    ...scripts.map((name) => ({ tag: 'link', attrs: { rel: 'modulepreload', crossorigin: true, href: base + name }, injectTo: 'head' })),
    ...styles.map((name) => ({ tag: 'link', attrs: { rel: 'preload', as: 'style', crossorigin: true, href: base + name }, injectTo: 'head' })),
  ]
}

/** The plugin: `moduleSuffix` names the first screen's component (its path's end). */
export function preloadFirstScreen({ moduleSuffix }) {
  return {
    name: 'quillmor-first-screen-preload',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, { bundle, chunk }) {
        if (!bundle || !chunk) return html
        const screen = chunkOf(bundle, moduleSuffix)
        if (!screen) throw new Error(`no piece of the build holds ${moduleSuffix}`)
        return { html, tags: firstScreenTags(bundle, chunk, screen) }
      },
    },
  }
}
