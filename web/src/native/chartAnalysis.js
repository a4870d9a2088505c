// Native commands of the markup kept on stored curves.
import { invokeCommand } from './index.js'

/** The stored shapes text of a curve, or null when it has no markup. */
export const getChartAnalysis = (target) => invokeCommand('chart_analysis_get', { target })

/** Stores the shapes text of a curve; an empty list removes its row. */
export const saveChartAnalysis = (target, shapes) => invokeCommand('chart_analysis_save', { target, shapes })
