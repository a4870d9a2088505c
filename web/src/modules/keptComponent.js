// A component that comes in a piece of the script of its own. Fetched before the root is mounted
// (the page's first screen), it is rendered as itself in the root's first render, so the first
// frame painted is that screen; else through an async wrapper that shows it once it has come. The
// choice is made once, at the first render that asks: a wrapper already on the page is never
// swapped for the component under it, which would set the screen up a second time.
import { defineAsyncComponent } from 'vue'

export function keptComponent(load) {
  let here = null
  let chosen = null
  const fetch = () =>
    load().then((module) => {
      here = module.default
      return module
    })
  const whenHere = defineAsyncComponent(fetch)
  return {
    /** Fetches the piece; the same promise shape as `load`. */
    fetch,
    /** The component to render: itself when it was here at the first render, else the wrapper. */
    component: () => (chosen ??= here ?? whenHere),
  }
}
