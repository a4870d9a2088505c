// Client-side paging of a list: the list comes from a function or an observable list.
import { computed, isRef, ref, watch } from 'vue'

export function usePagination(source, pageSize = 50) {
  const items = computed(() => {
    const list = typeof source === 'function' ? source() : isRef(source) ? source.value : source
    return Array.isArray(list) ? list : []
  })
  const page = ref(1)
  const total = computed(() => items.value.length)
  const pageCount = computed(() => Math.max(1, Math.ceil(total.value / pageSize)))

  // A page that no longer exists (the list shrank) moves to the nearest one that does.
  watch(
    pageCount,
    (count) => {
      if (page.value > count) page.value = count
      if (page.value < 1) page.value = 1
    },
    { flush: 'sync' },
  )

  const pageItems = computed(() => {
    const start = (page.value - 1) * pageSize
    return items.value.slice(start, start + pageSize)
  })
  const rangeStart = computed(() => (total.value === 0 ? 0 : (page.value - 1) * pageSize + 1))
  const rangeEnd = computed(() => Math.min(total.value, page.value * pageSize))
  const hasPages = computed(() => pageCount.value > 1)

  return {
    page,
    pageCount,
    total,
    pageItems,
    rangeStart,
    rangeEnd,
    hasPages,
    prev: () => {
      if (page.value > 1) page.value -= 1
    },
    next: () => {
      if (page.value < pageCount.value) page.value += 1
    },
    reset: () => {
      page.value = 1
    },
  }
}

/** The current values of a pagination, as the pager under a table takes them. */
export function pagerState(pager) {
  return {
    rangeStart: pager.rangeStart.value,
    rangeEnd: pager.rangeEnd.value,
    total: pager.total.value,
    page: pager.page.value,
    pageCount: pager.pageCount.value,
    hasPages: pager.hasPages.value,
  }
}
