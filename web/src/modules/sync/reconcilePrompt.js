// The first-connect choice is asked by the connect flow but shown by the root: the connect screen
// gives way to the frame as soon as the connection is up, and the wizard must outlive it.
import { readonly, ref } from 'vue'

const host = ref(null)
let settle = null

export function useReconcilePrompt() {
  return {
    /** The host the wizard is shown for, or null while it is not shown. */
    host: readonly(host),
    /** Shows the wizard for the host; resolves when the user has finished with it. */
    ask(forHost) {
      host.value = forHost
      return new Promise((resolve) => {
        settle = resolve
      })
    },
    finish() {
      host.value = null
      settle?.()
      settle = null
    },
  }
}
