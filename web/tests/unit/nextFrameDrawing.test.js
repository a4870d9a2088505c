import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextFrameDrawing } from '../../src/chart/nextFrameDrawing.js'

// A renderer whose draw-at-once method lives on its prototype, as the chart library's does, and
// which tells its listeners after each drawing.
class FakeRenderer {
  drawings = 0
  handlers = new Map()
  flush() {
    this.drawings++
  }
  on(name, handler) {
    if (!this.handlers.has(name)) this.handlers.set(name, new Set())
    this.handlers.get(name).add(handler)
  }
  off(name, handler) {
    this.handlers.get(name)?.delete(handler)
  }
  // What the renderer's own frame loop does when it finds something to draw.
  drawFrame(elapsedTime) {
    this.drawings++
    for (const handler of [...(this.handlers.get('rendered') ?? [])]) handler({ elapsedTime })
  }
}

function fakeChart() {
  const zr = new FakeRenderer()
  // setOption, as the library's ends: with a call to draw at once.
  return { zr, chart: { getZr: () => zr }, setOption: () => zr.flush() }
}

describe('nextFrameDrawing', () => {
  afterEach(() => vi.restoreAllMocks())

  it('leaves the drawing of an update to the next frame, and draws at once again after it, also when the update throws', () => {
    const { zr, chart, setOption } = fakeChart()
    const drawing = nextFrameDrawing(chart)

    drawing.update(setOption)
    expect(zr.drawings).toBe(0)
    expect(Object.hasOwn(zr, 'flush')).toBe(false)

    expect(() =>
      drawing.update(() => {
        throw new Error('bad option')
      }),
    ).toThrow('bad option')
    zr.flush()
    expect(zr.drawings).toBe(1)
  })

  it('times the next drawing after updates once under the name given, and nothing after the stop', () => {
    const { zr, chart, setOption } = fakeChart()
    const measured = []
    vi.spyOn(performance, 'measure').mockImplementation((name, { start }) => measured.push([name, performance.now() - start]))
    const drawing = nextFrameDrawing(chart, 'curves-drawn')

    drawing.update(setOption)
    drawing.update(setOption)
    zr.drawFrame(4)
    zr.drawFrame(2)
    expect(measured.map(([name]) => name)).toEqual(['curves-drawn'])
    expect(measured[0][1]).toBeGreaterThanOrEqual(4)

    drawing.update(setOption)
    drawing.stop()
    zr.drawFrame(3)
    expect(measured).toHaveLength(1)

    nextFrameDrawing(chart).update(setOption)
    zr.drawFrame(1)
    expect(measured).toHaveLength(1)
  })
})
