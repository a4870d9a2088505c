// A dialog's component is set up (and its piece of script fetched) the first time the dialog
// opens, then kept: a screen whose dialogs the user never opens does not pay for them, and one
// opened before closes and opens again as it always did.
import { ref, watch } from 'vue'

export function keptOnceOpened(isOpen) {
  const kept = ref(false)
  watch(isOpen, (open) => open && (kept.value = true), { flush: 'sync', immediate: true })
  return kept
}
