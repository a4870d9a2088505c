import { describe, expect, it } from 'vitest'
import { developmentText, minutesSeconds, phaseLabel, phaseSegments } from '../../src/modules/live/roastViewData.js'
import { phaseDurations, roastCompletePayload } from '../../src/modules/roasting/roastRecord.js'
import { formatMinutesSeconds, profileFigures } from '../../src/modules/profiles/profileTable.js'
import { formatTemp as formatTempIn } from '../../src/modules/units/formatters.js'
import { profileTargets } from '../../src/modules/roasts/profileFromRoast.js'
import { formatDuration } from '../../src/modules/roasts/historyRows.js'
import { developmentRatio, totalRoastSeconds } from '../../src/modules/roasts/roastDetail.js'
import { roastTimeText } from '../../src/modules/roastTime.js'

// The local store keeps a profile's times as whole seconds, rounding halves away from zero.
const storedInteger = (value) => (value === null ? null : Math.sign(value) * Math.round(Math.abs(value)))
const seconds = (text) => {
  const [m, s] = text.split(':').map(Number)
  return m * 60 + s
}

// One roast whose marks fall between whole seconds, read on every screen that shows it: the live
// view (event buttons, development on the first-crack button, the phase bar), the history row,
// the detail, the save-as-profile preview and the coffee profiles list of the profile it saves.
function screens({ dryEnd, firstCrack, drop }) {
  const events = [
    { type: 'charge', time_seconds: 0 },
    { type: 'dryEnd', time_seconds: dryEnd },
    { type: 'firstCrackStart', time_seconds: firstCrack },
    { type: 'drop', time_seconds: drop },
  ]
  const payload = { first_crack_start_seconds: firstCrack, drop_seconds: drop, total_seconds: drop, events, samples: [] }
  const timeOf = (type) => events.find((event) => event.type === type)?.time_seconds ?? null
  const bar = phaseSegments(phaseDurations(timeOf, drop))
  const development = bar.find((segment) => segment.key === 'development')
  const targets = profileTargets(payload, { weightIn: '—', loss: '—' })
  const [barRatio, barTime] = phaseLabel(development).split(' · ')
  const record = roastCompletePayload({
    uuid: 'r',
    context: {},
    events: events.map(({ type, time_seconds: timeSeconds }) => ({ type, timeSeconds, timestampMs: 1 })),
    setpoints: [],
    samples: [],
    chargeDriverElapsed: 0,
  })
  return {
    firstCrack: {
      live: minutesSeconds(firstCrack),
      detail: roastTimeText(events[2].time_seconds),
      saveDialog: formatMinutesSeconds(targets.target_first_crack_time_seconds),
      profileList: formatMinutesSeconds(storedInteger(targets.target_first_crack_time_seconds)),
    },
    drop: {
      live: minutesSeconds(drop),
      detail: roastTimeText(drop),
      history: formatDuration(drop),
      detailTotal: roastTimeText(totalRoastSeconds(events, [])),
    },
    development: {
      button: developmentText(firstCrack, drop).replace('+', ''),
      phaseBar: barTime,
      saveDialog: formatMinutesSeconds(targets.target_development_time_seconds),
      profileList: formatMinutesSeconds(storedInteger(targets.target_development_time_seconds)),
    },
    ratio: { detail: `${developmentRatio(events)}%`, phaseBar: barRatio, stored: `${Math.round(record.development_ratio * 1000) / 10}%` },
  }
}

describe('one roast reads the same on every screen', () => {
  it.each([
    { dryEnd: 150.7, firstCrack: 258.6, drop: 324.3 },
    { dryEnd: 150.2, firstCrack: 258.4, drop: 324.7 },
    { dryEnd: 149.99, firstCrack: 258.5, drop: 324.5 },
    { dryEnd: 150, firstCrack: 599.6, drop: 719.6 },
    { dryEnd: 150.5, firstCrack: 480.9, drop: 540.1 },
  ])('marks at $firstCrack s and $drop s', (marks) => {
    const shown = screens(marks)
    for (const [figure, byScreen] of Object.entries(shown)) {
      expect(new Set(Object.values(byScreen)), `${figure}: ${JSON.stringify(byScreen)}`).toHaveProperty('size', 1)
    }
    // The development shown is the difference of the two times shown beside it.
    const development = seconds(shown.development.button)
    expect(development).toBe(seconds(shown.drop.live) - seconds(shown.firstCrack.live))
    expect(shown.ratio.detail).toBe(`${Math.round((development / seconds(shown.drop.live)) * 1000) / 10}%`)
  })
})

describe('a profile saved from a roast reads as the roast did', () => {
  it.each(['celsius', 'fahrenheit'])('in %s', (unit) => {
    const payload = {
      samples: [{ t: -20, bt: 180 }, { t: 0, bt: 94.7 }, { t: 324.3, bt: 157.54 }],
      first_crack_start_seconds: 258.6,
      drop_seconds: 324.3,
      green_weight_kg: 12.04,
      weight_loss_pct: 14.15,
    }
    const formatTemp = (celsius, options) => formatTempIn(celsius, unit, options)
    const targets = profileTargets(payload, { weightIn: '—', loss: '—' })
    const stored = { ...targets, target_first_crack_time_seconds: storedInteger(targets.target_first_crack_time_seconds), target_development_time_seconds: storedInteger(targets.target_development_time_seconds) }
    const preview = profileFigures(targets, formatTemp)
    expect(preview).toEqual(profileFigures(stored, formatTemp))
    expect(preview).toMatchObject({ firstCrack: minutesSeconds(258.6), devTime: '1:06', greenWeight: '12.04 kg', charge: formatTempIn(94.7, unit) })
  })
})
