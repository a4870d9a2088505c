import { describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import {
  clickedPoint,
  createChartAnalysis,
  newShapeId,
  nextShapeColor,
  placeWithTool,
} from '../../src/modules/analysis/chartAnalysis.js'

// A store whose answers the test releases by hand, so that overlapping loads can be ordered.
function manualStore(rows = {}) {
  const pending = []
  const saved = []
  return {
    saved,
    pending,
    get: vi.fn((target) => new Promise((resolve, reject) => pending.push({ target, resolve: () => resolve(rows[target] ?? null), reject }))),
    save: vi.fn(async (target, text) => saved.push([target, text])),
  }
}
const quiet = { warn: vi.fn() }
const flush = async () => {
  await nextTick()
  await Promise.resolve()
  await Promise.resolve()
}

function analysisOf(store, target = 'roast:a', desktop = true) {
  const targetRef = ref(target)
  const analysis = createChartAnalysis(targetRef, { store, isDesktop: () => desktop, logger: quiet, now: () => 1_700_000_000_000, random: () => 0.5 })
  return { targetRef, analysis }
}

describe('chart analysis state', () => {
  it('loads the stored shapes, saves the whole list on each change and deletes it when cleared', async () => {
    const store = manualStore({ 'roast:a': JSON.stringify([{ id: 'a_1', kind: 'hline', y: 200, color: '#f59e0b' }]) })
    const { analysis } = analysisOf(store)
    expect(analysis.loading.value).toBe(true)
    store.pending[0].resolve()
    await flush()
    expect(analysis.loading.value).toBe(false)
    expect(analysis.shapes.value).toHaveLength(1)

    await analysis.add({ kind: 'vline', x: 300, color: nextShapeColor(1) })
    expect(analysis.shapes.value[1].id).toBe(newShapeId(1_700_000_000_000, () => 0.5))
    await analysis.remove('a_1')
    await analysis.clear()
    await analysis.clear()
    expect(store.saved.map(([, text]) => JSON.parse(text).map((s) => s.kind))).toEqual([['hline', 'vline'], ['vline'], []])
    expect(store.saved.every(([target]) => target === 'roast:a')).toBe(true)
  })

  it('after a failed load keeps the tools off and saves nothing over the stored markup', async () => {
    for (const failure of ['reading chart analysis', new Error('poisoned lock: another task failed inside')]) {
      const store = manualStore()
      const { analysis } = analysisOf(store)
      store.pending[0].reject(failure)
      await flush()
      expect(analysis.loadFailed.value).toBe(true)
      analysis.setTool('hline')
      expect(analysis.activeTool.value).toBeNull()
      await analysis.add({ kind: 'hline', y: 180, color: '#f59e0b' })
      await analysis.clear()
      expect(store.save).not.toHaveBeenCalled()
    }
  })

  it('treats stored text that is not a JSON list as a failed load or an empty list', async () => {
    const store = manualStore({ 'roast:a': 'not json', 'roast:b': '{"kind":"hline"}' })
    const { targetRef, analysis } = analysisOf(store)
    store.pending[0].resolve()
    await flush()
    expect(analysis.loadFailed.value).toBe(true)
    targetRef.value = 'roast:b'
    await flush()
    store.pending[1].resolve()
    await flush()
    expect(analysis.loadFailed.value).toBe(false)
    expect(analysis.shapes.value).toEqual([])
  })

  it('ignores the answer for a curve no longer shown', async () => {
    const store = manualStore({ 'roast:a': '[{"id":"old","kind":"vline","x":1}]', 'roast:b': '[]' })
    const { targetRef, analysis } = analysisOf(store)
    targetRef.value = 'roast:b'
    await flush()
    store.pending[1].resolve()
    await flush()
    store.pending[0].resolve()
    await flush()
    expect(analysis.shapes.value).toEqual([])
    await analysis.add({ kind: 'hline', y: 150, color: '#f59e0b' })
    expect(store.saved.map(([target]) => target)).toEqual(['roast:b'])
  })

  it('neither loads nor saves outside the application window or without a curve', async () => {
    for (const [target, desktop] of [['roast:a', false], ['', true]]) {
      const store = manualStore()
      const { analysis } = analysisOf(store, target, desktop)
      await flush()
      await analysis.add({ kind: 'hline', y: 150, color: '#f59e0b' })
      expect(analysis.shapes.value).toHaveLength(1)
      expect(store.get).not.toHaveBeenCalled()
      expect(store.save).not.toHaveBeenCalled()
    }
  })

  it('turns the chosen tool off when chosen again', async () => {
    const store = manualStore()
    const { analysis } = analysisOf(store)
    store.pending[0].resolve()
    await flush()
    analysis.setTool('trend')
    analysis.setTool('vline')
    expect(analysis.activeTool.value).toBe('vline')
    analysis.setTool('vline')
    expect(analysis.activeTool.value).toBeNull()
  })
})

describe('placing shapes', () => {
  it('converts a click to whole seconds from 0 and to °C from a Fahrenheit axis', () => {
    expect(clickedPoint([-4.2, 200], 'celsius')).toEqual({ x: 0, y: 200 })
    expect(clickedPoint([301.6, 392], 'fahrenheit')).toEqual({ x: 302, y: 200 })
  })

  it('places each kind of shape; a trend needs two clicks and a note asks for its text', () => {
    const p = { x: 120, y: 150 }
    expect(placeWithTool('hline', p, null, '#f59e0b')).toEqual({ shape: { kind: 'hline', y: 150, color: '#f59e0b' } })
    expect(placeWithTool('vline', p, null, '#f59e0b')).toEqual({ shape: { kind: 'vline', x: 120, color: '#f59e0b' } })
    expect(placeWithTool('trend', p, null, '#f59e0b')).toEqual({ pendingStart: p })
    expect(placeWithTool('trend', { x: 300, y: 190 }, p, '#38bdf8')).toEqual({
      shape: { kind: 'trend', x: 120, y: 150, x2: 300, y2: 190, color: '#38bdf8' },
    })
    expect(placeWithTool('text', p, null, '#f59e0b')).toEqual({ note: p })
  })

  it('cycles the palette: the third shape is green, the sixth wraps to amber', () => {
    expect(nextShapeColor(2)).toBe('#a3e635')
    expect(nextShapeColor(5)).toBe('#f59e0b')
    expect(newShapeId(1_700_000_000_000, () => 0.99)).toMatch(/^a_[0-9a-z]+_[0-9a-z]{5}$/)
  })
})
