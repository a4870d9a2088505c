import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextFrameDrawing } from '../../src/chart/nextFrameDrawing.js'
import { createFrameQueue } from '../../src/modules/live/frameQueue.js'
import { handDrawnFrames } from '../support/handDrawnFrames.js'

// The renderer's frame loop, as the chart library's: started by whatever marks something to draw.
class FakeLoop {
  starts = 0
  animators = 0
  start() {
    this.starts++
  }
  isFinished() {
    return this.animators === 0
  }
}

// A renderer whose draw-at-once method lives on its prototype, as the chart library's does, and
// whose frame loop is woken by every mark of something to draw.
class FakeRenderer {
  drawings = 0
  animation = new FakeLoop()
  // As the library's texts do: drawing a changed text marks its pieces changed again.
  marksWhileDrawing = true
  flush() {
    this.drawings++
    if (this.marksWhileDrawing) this.refresh()
  }
  refresh() {
    this.animation.start()
  }
  wakeUp() {
    this.animation.start()
  }
}

function fakeChart() {
  const zr = new FakeRenderer()
  // setOption, as the library's: marks what changed, then ends with a call to draw at once.
  return { zr, chart: { getZr: () => zr }, setOption: () => (zr.refresh(), zr.flush()) }
}

function liveFrames() {
  const screen = handDrawnFrames()
  return { screen, queue: createFrameQueue(screen) }
}

describe('nextFrameDrawing', () => {
  afterEach(() => vi.restoreAllMocks())

  it("leaves the drawing of updates to the live events' next frame, once, without waking the chart's own loop", () => {
    const { zr, chart, setOption } = fakeChart()
    const { screen, queue } = liveFrames()
    const drawing = nextFrameDrawing(chart, null, queue)

    drawing.update(setOption)
    drawing.update(setOption)
    expect(zr.drawings).toBe(0)
    expect(zr.animation.starts).toBe(0)
    expect(Object.hasOwn(zr, 'flush') || Object.hasOwn(zr.animation, 'start')).toBe(false)
    screen.draw()
    expect(zr.drawings).toBe(1)
    expect(zr.animation.starts).toBe(0)

    // An update that set something moving has the loop run it.
    zr.animation.animators = 1
    drawing.update(setOption)
    screen.draw()
    expect(zr.animation.starts).toBe(1)
  })

  it('in a window that draws no frames, leaves the drawing to the chart\'s own loop', () => {
    const { zr, chart, setOption } = fakeChart()
    const { screen, queue } = liveFrames()
    const hidden = vi.spyOn(document, 'hidden', 'get').mockReturnValue(true)
    nextFrameDrawing(chart, null, queue).update(setOption)
    queue.flush()
    expect(zr.drawings).toBe(0)
    expect(zr.animation.starts).toBe(1)
    hidden.mockRestore()
    expect(screen.waiting).toBe(0)
  })

  it('draws at once again after an update that throws', () => {
    const { zr, chart } = fakeChart()
    const { queue } = liveFrames()
    const drawing = nextFrameDrawing(chart, null, queue)
    expect(() =>
      drawing.update(() => {
        throw new Error('bad option')
      }),
    ).toThrow('bad option')
    zr.flush()
    expect(zr.drawings).toBe(1)
  })

  it('times each drawing under the name given, drops the one waiting at a stop, and draws the next update after it', () => {
    const { zr, chart, setOption } = fakeChart()
    const { screen, queue } = liveFrames()
    const measured = []
    vi.spyOn(performance, 'measure').mockImplementation((name) => measured.push(name))
    const drawing = nextFrameDrawing(chart, 'curves-drawn', queue)

    drawing.update(setOption)
    drawing.update(setOption)
    screen.draw()
    expect(measured).toEqual(['curves-drawn'])

    drawing.update(setOption)
    drawing.stop()
    screen.draw()
    expect(measured).toHaveLength(1)
    expect(zr.drawings).toBe(1)

    // A chart lent to the next view after the stop draws its updates again.
    drawing.update(setOption)
    screen.draw()
    expect(measured).toHaveLength(2)
    expect(zr.drawings).toBe(2)
  })
})
