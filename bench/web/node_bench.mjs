// Node figures: rate of rise and the whole option for a full live buffer, against the pair-building
// floor measured in the same run.
import { buildLiveOption, makeCurve, referencePairs, report, rorOnly, timeMs } from './roastChartWorkload.js'

const curve = makeCurve()
console.log(
  report(`node ${process.version}`, {
    reference: timeMs(() => referencePairs(curve)),
    ror: timeMs(() => rorOnly(curve)),
    option: timeMs(() => buildLiveOption(curve)),
  }),
)
