// The one slot through which the live roast view offers its chart as a PNG data URL, so the native
// menu's "capture chart" can save it without knowing which component draws the chart.
let provider = null

function setProvider(fn) {
  provider = typeof fn === 'function' ? fn : null
}

// Only the registered provider may empty the slot: a view that unmounts after another view took
// the slot over must not take it away again.
function clearProvider(fn) {
  if (provider === fn) provider = null
}

function capture() {
  if (!provider) return null
  try {
    return provider() ?? null
  } catch (error) {
    console.error('[useChartExport] capture failed', error)
    return null
  }
}

export function useChartExport() {
  return { setProvider, clearProvider, capture }
}
