import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { CHARGE_STEP_C, chargeThreshold, detectCharge } from '../../src/modules/roasting/chargeDetection.js'
import { nextStage, stageSeen, stageThresholds } from '../../src/modules/roasting/stageDetection.js'

const at = (elapsedSeconds, btC, rorCPerMin = 0) => ({ elapsedSeconds, timestampMs: 1_000 * elapsedSeconds, btC, rorCPerMin })
const series = (temps, { start = 0, step = 1 } = {}) => temps.map((bt, i) => at(start + i * step, bt))

const STEADY = [140, 140, 140, 140, 140]
// A hot, steady drum, then the window of eight whose newest sample is the step.
const chargeRun = (baseline, newest, middle = 140) => series([...baseline, 140, 140, 140, 140, middle, 140, 140, newest])

describe('charge auto-start detector', () => {
  it('needs five baseline samples before a full window: 12 samples never fire, the 13th can', () => {
    const thirteen = chargeRun(STEADY, 100)
    expect(detectCharge(thirteen.slice(1), 25)).toBeNull()
    expect(detectCharge(thirteen, 25)).toMatchObject({ baselineBtC: 140, deltaC: 40, sample: thirteen[12] })
  })

  it.each([
    ['spread 1.5 °C passes', [137.25, 140, 140.25, 140.75, 141.75], true],
    ['spread 1.6 °C blocks', [137, 139.7, 140.9, 141.1, 141.3], false],
    ['a baseline below 130 °C blocks', [120, 120, 120, 120, 120], false],
  ])('baseline %s', (_, baseline, fires) => {
    expect(detectCharge(chargeRun(baseline, 100), 25) !== null).toBe(fires)
  })

  it.each([
    ['conservative', 104, true],
    ['conservative', 106, false],
    ['normal', 114, true],
    ['normal', 115, true],
    ['normal', 116, false],
    ['aggressive', 124, true],
    ['aggressive', 126, false],
    ['aggressive', 156, true],
    ['aggressive', 154, false],
    ['unknown', 114, true],
    ['unknown', 116, false],
  ])('sensitivity %s with the newest BT %s fires: %s', (sensitivity, newest, fires) => {
    expect(detectCharge(chargeRun(STEADY, newest), chargeThreshold(sensitivity)) !== null).toBe(fires)
  })

  it('ignores a step that is not recent: the middle of the window has already left the baseline', () => {
    expect(detectCharge(chargeRun(STEADY, 100, 126), CHARGE_STEP_C.normal)).not.toBeNull()
    expect(detectCharge(chargeRun(STEADY, 100, 124), CHARGE_STEP_C.normal)).toBeNull()
  })

  it('ignores a newest reading below 30 °C (a probe that dropped out)', () => {
    expect(detectCharge(chargeRun(STEADY, 29), CHARGE_STEP_C.normal)).toBeNull()
  })
})

describe('stage auto-detect', () => {
  const defaults = stageThresholds(() => null)

  it.each([
    ['autodetect.dryEndC', 'abc', 150],
    ['autodetect.dryEndC', '', 150],
    ['autodetect.dryEndC', ' 160 ', 160],
    ['autodetect.fcRorDropC', '2.5', 2.5],
  ])('setting %s = %j reads as %s', (key, stored, value) => {
    const read = stageThresholds((k) => (k === key ? stored : null))
    expect(read[{ 'autodetect.dryEndC': 'dryEndC', 'autodetect.fcRorDropC': 'fcRorDropC' }[key]]).toBe(value)
  })

  it.each([
    ['charge: a 30 °C fall from a hot drum over five samples', 'charge', series([210, 205, 195, 185, 180]), true],
    ['charge: a 29 °C fall', 'charge', series([210, 205, 195, 185, 181]), false],
    ['charge: a fall from below 150 °C', 'charge', series([149, 148, 130, 120, 110]), false],
    ['dry end: crossing 150 °C', 'dryEnd', series([149.9, 150]), true],
    ['dry end: already above', 'dryEnd', series([150, 151]), false],
    ['drop: three steps of −3.0 °C/s', 'drop', series([200, 197, 194, 191]), true],
    ['drop: one step of −2.9 °C/s', 'drop', series([200, 197, 194.1, 191.1]), false],
    ['drop: two samples with equal times', 'drop', [at(0, 200), at(1, 197), at(1, 194), at(2, 191)], false],
    ['drop: steps of −6 °C over two seconds each', 'drop', series([200, 194, 188, 182], { step: 2 }), true],
  ])('%s', (_, stage, samples, seen) => {
    expect(stageSeen(stage, samples, defaults)).toBe(seen)
  })

  it.each([
    [10.9, 196, true],
    [11.0, 196, false],
    [10.9, 194, false],
  ])('first crack: RoR from 12.0 to %s within 30 s at BT %s fires: %s', (newestRor, bt, seen) => {
    // The sample 31 s back is outside the window and must not count as its oldest.
    const samples = [at(-31, 190, 30), at(-30, 191, 12), at(-10, 193, 11.5), at(0, bt, newestRor)]
    expect(stageSeen('firstCrackStart', samples, defaults)).toBe(seen)
  })

  it('tests only the first stage not yet recorded, and nothing once the drop is in', () => {
    const recorded = new Set(['charge'])
    expect(nextStage((type) => recorded.has(type))).toBe('dryEnd')
    recorded.add('dryEnd').add('firstCrackStart')
    expect(nextStage((type) => recorded.has(type))).toBe('drop')
    recorded.add('drop')
    expect(nextStage((type) => recorded.has(type))).toBeNull()
  })
})

describe('charge detector instance', () => {
  let live
  let detectorModule
  beforeEach(async () => {
    vi.resetModules()
    live = await import('../../src/modules/live/liveSamples.js')
    detectorModule = await import('../../src/modules/roasting/useChargeDetector.js')
  })
  afterEach(() => localStorage.clear())

  it('fires once on the step, disarms itself and shares the detection with the banner', () => {
    const detector = detectorModule.useChargeDetector()
    const seen = vi.fn()
    detector.onDetect(seen)
    detector.arm()
    detectorModule.dismissChargeBanner()
    for (const sample of chargeRun(STEADY, 100)) live.pushLiveSample(sample)
    live.pushLiveSample(at(99, 90))
    expect(seen).toHaveBeenCalledTimes(1)
    expect(seen.mock.calls[0][0]).toMatchObject({ deltaC: 40, baselineBtC: 140 })
    expect(detector.armed.value).toBe(false)
    expect(detector.detected.value).toBe(true)
    const banner = detectorModule.useChargeBannerState()
    expect(banner.detection.value.sample.elapsedSeconds).toBe(12)
    expect(banner.dismissed.value).toBe(false)
  })

  it('does not arm when charge auto-start is switched off', async () => {
    const { useSettings } = await import('../../src/modules/settings/index.js')
    await useSettings().set('charge.autoStartEnabled', 'false')
    const detector = detectorModule.useChargeDetector()
    const seen = vi.fn()
    detector.onDetect(seen)
    detector.arm()
    for (const sample of chargeRun(STEADY, 100)) live.pushLiveSample(sample)
    expect(detector.armed.value).toBe(false)
    expect(seen).not.toHaveBeenCalled()
  })
})

describe('the stage auto-detect switch', () => {
  beforeEach(() => vi.resetModules())
  afterEach(() => localStorage.clear())

  it('set in Preferences, it reaches the roast view of the same page at once, and the other way round', async () => {
    const { useAutoDetect } = await import('../../src/modules/roasting/useAutoDetect.js')
    const { useDetectionSettings } = await import('../../src/modules/roasting/detectionSettings.js')
    const roastView = useAutoDetect()
    const preferences = useDetectionSettings()
    expect([roastView.enabled.value, preferences.autoDetect.value]).toEqual([true, true])
    await preferences.setAutoDetect(false)
    expect([roastView.enabled.value, preferences.autoDetect.value]).toEqual([false, false])
    await roastView.setEnabled(true)
    expect(preferences.autoDetect.value).toBe(true)
    const { useSettings } = await import('../../src/modules/settings/index.js')
    expect(useSettings().get('autoDetect.enabled')).toBe('true')
  })
})

describe('the stage watcher of the roast view', () => {
  beforeEach(() => vi.resetModules())
  afterEach(() => localStorage.clear())

  it('tests each new sample against the thresholds stored at that moment', async () => {
    const { watchStages } = await import('../../src/modules/roasting/useAutoDetect.js')
    const { useSettings } = await import('../../src/modules/settings/index.js')
    const live = await import('../../src/modules/live/liveSamples.js')
    const recorded = []
    const done = new Set(['charge'])
    const session = { isDone: (stage) => done.has(stage), recordEvent: (stage) => { recorded.push(stage); done.add(stage) } }
    const stop = watchStages(session)
    try {
      live.clearLiveSamples()
      // Crossing 150 °C, the default dry end, while 160 °C is stored: no dry end yet.
      await useSettings().set('autodetect.dryEndC', '160')
      live.pushLiveSample(at(1, 149))
      live.pushLiveSample(at(2, 151))
      expect(recorded).toEqual([])
      // Stored lower meanwhile, the next crossing of the new threshold marks it.
      await useSettings().set('autodetect.dryEndC', '152')
      live.pushLiveSample(at(3, 153))
      expect(recorded).toEqual(['dryEnd'])
    } finally {
      stop()
      live.clearLiveSamples()
    }
  })
})
