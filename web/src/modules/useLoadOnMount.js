// A screen's first load when it opens: a failure is kept for the screen to say in its own
// sentence; the failure's own text goes to the console for whoever looks into it.
import { onMounted, ref } from 'vue'
import { failureMessage } from './cloud/cloudRowValues.js'

export function useLoadOnMount(load, { logger = console } = {}) {
  const loadError = ref(null)
  async function reload() {
    loadError.value = null
    try {
      await load()
    } catch (error) {
      loadError.value = failureMessage(error)
      logger.warn('[useLoadOnMount] loading the screen failed:', loadError.value)
    }
  }
  onMounted(reload)
  return { loadError, reload }
}
