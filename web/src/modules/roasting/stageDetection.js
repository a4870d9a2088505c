// Marks the roast's stages from the live feed: the charge (the bean probe falls hard from a hot
// drum), dry end (the bean crosses the dry-end temperature), first crack (the rate of rise sags
// at crack temperature) and the drop (the bean probe falls fast as the beans leave the drum).
// Pure: each test looks at the whole buffer, oldest first.
import { DETECTION_THRESHOLDS, readThreshold } from './detectionThresholds.js'

export const STAGE_ORDER = Object.freeze(['charge', 'dryEnd', 'firstCrackStart', 'drop'])

const CHARGE_MIN_BT_C = 150
const CHARGE_FALL_C = 30
const DROP_SLOPE_C_PER_S = -3

/** The four thresholds as numbers, read afresh from `get` (the settings store's getter). */
export function stageThresholds(get) {
  const value = (key) => readThreshold(get(key), DETECTION_THRESHOLDS.find((t) => t.key === key).fallback)
  return {
    dryEndC: value('autodetect.dryEndC'),
    fcMinBtC: value('autodetect.fcMinBtC'),
    fcRorWindowSec: value('autodetect.fcRorWindowSec'),
    fcRorDropC: value('autodetect.fcRorDropC'),
  }
}

function chargeSeen(s) {
  if (s.length < 5) return false
  const last = s.slice(-5)
  return Math.max(last[0].btC, last[1].btC) >= CHARGE_MIN_BT_C && last[0].btC - last[4].btC >= CHARGE_FALL_C
}

function dryEndSeen(s, { dryEndC }) {
  if (s.length < 2) return false
  return s[s.length - 2].btC < dryEndC && s[s.length - 1].btC >= dryEndC
}

function firstCrackSeen(s, { fcMinBtC, fcRorWindowSec, fcRorDropC }) {
  const newest = s[s.length - 1]
  if (!(newest.btC >= fcMinBtC)) return false
  const from = newest.elapsedSeconds - fcRorWindowSec
  let oldest = s.length - 1
  while (oldest > 0 && s[oldest - 1].elapsedSeconds >= from) oldest -= 1
  if (s.length - oldest < 2) return false
  return newest.rorCPerMin < s[oldest].rorCPerMin - fcRorDropC
}

function dropSeen(s) {
  if (s.length < 4) return false
  for (let i = s.length - 3; i < s.length; i++) {
    const dt = s[i].elapsedSeconds - s[i - 1].elapsedSeconds
    if (!(dt > 0) || !((s[i].btC - s[i - 1].btC) / dt <= DROP_SLOPE_C_PER_S)) return false
  }
  return true
}

const TESTS = { charge: chargeSeen, dryEnd: dryEndSeen, firstCrackStart: firstCrackSeen, drop: dropSeen }

/** The first stage of STAGE_ORDER that `isDone` does not report, or null when all are. */
export function nextStage(isDone) {
  return STAGE_ORDER.find((stage) => !isDone(stage)) ?? null
}

/** Whether the buffer `samples` shows `stage` now. */
export function stageSeen(stage, samples, thresholds) {
  if (samples.length === 0) return false
  return TESTS[stage](samples, thresholds)
}
