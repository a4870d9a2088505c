// The filters of a list screen: one reactive set, whether any is in force, and the way back to none.
import { computed, reactive } from 'vue'

/** `empty` holds each filter's value when it filters nothing (a search of '', a choice of null). */
export function useListFilters(empty) {
  const filters = reactive({ ...empty })
  const anyFilter = computed(() => Object.entries(empty).some(([key, none]) => (filters[key] ?? none) !== none))
  const clearFilters = () => Object.assign(filters, empty)
  return { filters, anyFilter, clearFilters }
}
