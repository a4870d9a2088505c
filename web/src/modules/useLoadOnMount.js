// A screen's first load when it opens: a failure is kept as a message for the screen to show.
import { onMounted, ref } from 'vue'
import { failureMessage } from './cloud/cloudRowValues.js'

export function useLoadOnMount(load) {
  const loadError = ref(null)
  onMounted(async () => {
    loadError.value = null
    try {
      await load()
    } catch (error) {
      loadError.value = failureMessage(error)
    }
  })
  return { loadError }
}
