// Module state of the page outlives every screen: what a module creates at its first use (watchers,
// computed values) belongs to an effect scope of its own, never to the component that asked first,
// which the user can leave at any time.
import { effectScope } from 'vue'

/** Runs `build` in a detached effect scope that lives as long as the page; answers what it returns. */
export function forPage(build) {
  return effectScope(true).run(build)
}
