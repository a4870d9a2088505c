// The first screen's scripts run nearly every function they hold before the screen is drawn: the
// framework's core, the start-up, the connect screen and the components it shows. A script engine
// compiles each function on its first call, on the page's main thread, where the cold start spent
// about a fifth of its time. A file that opens with the comment below is compiled whole while it
// is still arriving, off the main thread, by engines that read the hint (V8's explicit compile
// hints; to other engines it is only a comment). Only the start-up's and the screen's files carry
// it: the other pieces hold many functions a page never calls, which would be compiled for
// nothing, and the page's small entry, which runs first and asks for the locale's catalogue, is
// ready sooner when its few functions are compiled as they are called than when it waits for the
// whole compiling of the large files it would share the engine's threads with.
import { chunkOf, staticGraph } from './firstScreenPreload.js'

export const COMPILE_HINT = '//# allFunctionsCalledOnLoad\n'

/** The file names of the start-up's and the screen's scripts with all they import statically, but the entries'. */
export function firstScreenScripts(chunks, { startSuffix, moduleSuffix }) {
  const names = new Set()
  for (const suffix of [startSuffix, moduleSuffix]) for (const name of staticGraph(chunks, chunkOf(chunks, suffix))) names.add(name)
  for (const chunk of Object.values(chunks)) if (chunk.isEntry) names.delete(chunk.fileName)
  return names
}

/** The plugin: `startSuffix` names the start-up's module, `moduleSuffix` the first screen's component (their paths' ends). */
export function compileFirstScreenEagerly({ startSuffix, moduleSuffix }) {
  const first = { startSuffix, moduleSuffix }
  let hinted = null
  return {
    name: 'quillmor-first-screen-compile-hint',
    apply: 'build',
    enforce: 'post',
    renderStart() {
      hinted = null
    },
    // The whole graph of pieces is known once they are rendered, before they are named.
    renderChunk(_code, _chunk, _options, meta) {
      hinted ??= firstScreenScripts(meta.chunks, first)
      return null
    },
    // A file's name changes with its hint as it does with its content.
    augmentChunkHash(chunk) {
      return hinted?.has(chunk.fileName) ? COMPILE_HINT : undefined
    },
    // Added last, as minification drops comments, and after the build has put its list of a
    // piece's preloaded files on the piece's first line (in its own last step): below that line the
    // engine ignores the hint. A source map skips the added line.
    generateBundle: {
      order: 'post',
      handler(_options, bundle) {
        for (const name of firstScreenScripts(bundle, first)) {
          const chunk = bundle[name]
          chunk.code = COMPILE_HINT + chunk.code
          if (chunk.map) chunk.map.mappings = `;${chunk.map.mappings}`
          const map = bundle[`${name}.map`]
          if (map?.type === 'asset') {
            const parsed = JSON.parse(map.source)
            map.source = JSON.stringify({ ...parsed, mappings: `;${parsed.mappings}` })
          }
        }
      },
    },
  }
}
