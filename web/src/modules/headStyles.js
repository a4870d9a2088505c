// The page's entry script runs as soon as it has arrived, without waiting for the stylesheets the
// page links in its head (index.html): it only asks for what the first screen needs. What depends on
// those stylesheets (matching the icons' font face, laying out the root) waits for this instead.

/** Whether the stylesheet `link` has loaded or failed (a failed one has no sheet, but was fetched). */
function settled(link, performance) {
  if (link.sheet) return true
  return Boolean(link.href && performance?.getEntriesByName?.(link.href, 'resource')?.length)
}

function parsed(doc) {
  if (doc.readyState !== 'loading') return Promise.resolve()
  return new Promise((resolve) => doc.addEventListener('DOMContentLoaded', () => resolve(), { once: true }))
}

/**
 * Settles once the document has been parsed and every stylesheet its head links has loaded or
 * failed: the page is then styled as it will be drawn. Never rejects.
 */
export async function headStylesApplied(doc = globalThis.document, performance = globalThis.performance) {
  if (!doc) return
  await parsed(doc)
  const pending = [...doc.head.querySelectorAll('link[rel="stylesheet"]')].filter((link) => !settled(link, performance))
  await Promise.all(
    pending.map(
      (link) =>
        new Promise((resolve) => {
          link.addEventListener('load', () => resolve(), { once: true })
          link.addEventListener('error', () => resolve(), { once: true })
        }),
    ),
  )
}
