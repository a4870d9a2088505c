// The markup of one stored curve (reference lines, trend lines and notes), loaded from and saved
// to the local store whole on every change.
import { ref, shallowRef, toValue, watch } from 'vue'

export const ANALYSIS_TOOLS = Object.freeze(['hline', 'vline', 'trend', 'text'])
export const ANALYSIS_PALETTE = Object.freeze(['#f59e0b', '#38bdf8', '#a3e635', '#f472b6', '#c084fc'])

/** A fresh shape id: "a_", the time in base 36, "_" and five random base-36 characters. */
export function newShapeId(now = Date.now(), random = Math.random) {
  let tail = ''
  for (let i = 0; i < 5; i++) tail += Math.floor(random() * 36).toString(36)
  return `a_${now.toString(36)}_${tail}`
}

/** The colour a new shape takes when `count` shapes are already present. */
export const nextShapeColor = (count) => ANALYSIS_PALETTE[count % ANALYSIS_PALETTE.length]

/**
 * target: a reactive text ("roast:<uuid>", "profile:<uuid>", or empty for no curve).
 * store: { get(target), save(target, text) }; isDesktop(): whether the store can be reached.
 */
export function createChartAnalysis(target, { store, isDesktop, now = Date.now, random = Math.random, logger = console }) {
  const shapes = ref([])
  const activeTool = shallowRef(null)
  const loading = shallowRef(false)
  // Set when the stored markup could not be read: saving then would replace it with a list that
  // never held it, so the tools stay off until a load succeeds.
  const loadFailed = shallowRef(false)
  let loadSeq = 0

  async function load() {
    const seq = ++loadSeq
    const current = toValue(target) ?? ''
    shapes.value = []
    activeTool.value = null
    loadFailed.value = false
    if (!current || !isDesktop()) {
      loading.value = false
      return
    }
    loading.value = true
    try {
      const text = await store.get(current)
      if (seq !== loadSeq) return
      const parsed = text === null || text === undefined ? [] : JSON.parse(text)
      shapes.value = Array.isArray(parsed) ? parsed : []
    } catch (failure) {
      if (seq !== loadSeq) return
      logger.warn('[useChartAnalysis] load failed', failure)
      loadFailed.value = true
    } finally {
      if (seq === loadSeq) loading.value = false
    }
  }

  async function save() {
    const current = toValue(target) ?? ''
    if (!current || !isDesktop() || loadFailed.value || loading.value) return
    try {
      await store.save(current, JSON.stringify(shapes.value))
    } catch (failure) {
      logger.warn('[useChartAnalysis] save failed', failure)
    }
  }

  // Shapes change only while the stored list is known: never during a load or after a failed one.
  const editable = () => !loading.value && !loadFailed.value

  function add(shape) {
    if (!editable()) return Promise.resolve()
    shapes.value = [...shapes.value, { ...shape, id: newShapeId(now(), random) }]
    return save()
  }

  function remove(id) {
    if (!editable()) return Promise.resolve()
    shapes.value = shapes.value.filter((shape) => shape.id !== id)
    return save()
  }

  function clear() {
    if (!editable() || shapes.value.length === 0) return Promise.resolve()
    shapes.value = []
    return save()
  }

  function setTool(tool) {
    if (tool !== null && (!editable() || !ANALYSIS_TOOLS.includes(tool))) return
    activeTool.value = activeTool.value === tool ? null : tool
  }

  watch(() => toValue(target), () => void load(), { immediate: true })

  return { shapes, activeTool, loading, loadFailed, load, add, remove, clear, setTool }
}

/**
 * The data point of a click on the chart: whole seconds from charge (never below 0) and the
 * temperature in °C, whatever unit the axis shows. values: [time, axis temperature].
 */
export function clickedPoint(values, tempUnit) {
  const [time, shown] = values
  const x = Math.max(0, Math.round(time))
  const y = tempUnit === 'fahrenheit' ? (shown - 32) / 1.8 : shown
  return { x, y }
}

/**
 * What a click places with the active tool. pendingStart: the first point of a trend line, or null.
 * Answers { shape } to add, { pendingStart } to remember, or { note } to ask for a note's text.
 */
export function placeWithTool(tool, point, pendingStart, color) {
  switch (tool) {
    case 'hline':
      return { shape: { kind: 'hline', y: point.y, color } }
    case 'vline':
      return { shape: { kind: 'vline', x: point.x, color } }
    case 'trend':
      if (!pendingStart) return { pendingStart: point }
      return { shape: { kind: 'trend', x: pendingStart.x, y: pendingStart.y, x2: point.x, y2: point.y, color } }
    case 'text':
      return { note: point }
    default:
      return {}
  }
}
