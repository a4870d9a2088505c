// The markup of one stored curve, wired to the native store.
import { getChartAnalysis, saveChartAnalysis } from '../../native/chartAnalysis.js'
import { isDesktopShell } from '../../native/index.js'
import { createChartAnalysis } from './chartAnalysis.js'

export { ANALYSIS_PALETTE, ANALYSIS_TOOLS, nextShapeColor } from './chartAnalysis.js'

/** target: a reactive text naming the curve ("roast:<uuid>", "profile:<uuid>", empty for none). */
export function useChartAnalysis(target) {
  return createChartAnalysis(target, {
    store: { get: getChartAnalysis, save: saveChartAnalysis },
    isDesktop: isDesktopShell,
  })
}
