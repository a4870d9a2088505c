import { describe, expect, it } from 'vitest'
import { eventMarks, curveFromSamples } from '../../src/chart/referenceCurve.js'
import { minutesSeconds } from '../../src/modules/live/roastViewData.js'
import { clockText } from '../../src/modules/roasting/roastRecord.js'
import { formatDuration } from '../../src/modules/roasts/historyRows.js'
import { roastTimeText } from '../../src/modules/roastTime.js'

// One roast, one set of times: the live view, the history list, the detail and its chart markers
// read a moment as the roast clock counted it.
describe('a roast time reads the same everywhere', () => {
  it.each([
    [146.6, '2:26'],
    [70.6, '1:10'],
    [59.99, '0:59'],
    [0, '0:00'],
  ])('%s s', (seconds, text) => {
    const marks = eventMarks(curveFromSamples([{ t: 0, bt: 200 }]), [{ type: 'drop', time_seconds: seconds }], () => 'DROP', { drop: '#f00' })
    const shown = [roastTimeText(seconds), minutesSeconds(seconds), marks.markers[0].label.replace('DROP · ', ''), clockText(seconds).replace(/^0/, '')]
    if (seconds > 0) shown.push(formatDuration(seconds))
    expect(new Set(shown)).toEqual(new Set([text]))
  })

  it('has the dash for no time', () => {
    expect([roastTimeText(null), roastTimeText(Number.NaN), formatDuration(0)]).toEqual(['—', '—', '—'])
  })
})
