// The cupping form's scoring rule: ten attributes, defects, the total and its band.
import { FIGURE_RANGES, plausibleFigure } from '../figures.js'
import { numberText } from '../../i18n/figureText.js'

/** The ten attributes in sheet order, with the form's own (fixed) labels. */
export const cuppingScoreAttributes = Object.freeze([
  { key: 'fragrance_aroma', label: 'Fragrance / Aroma' },
  { key: 'flavor', label: 'Flavour' },
  { key: 'aftertaste', label: 'Aftertaste' },
  { key: 'acidity', label: 'Acidity' },
  { key: 'body', label: 'Body' },
  { key: 'balance', label: 'Balance' },
  { key: 'uniformity', label: 'Uniformity' },
  { key: 'clean_cup', label: 'Clean cup' },
  { key: 'sweetness', label: 'Sweetness' },
  { key: 'overall', label: 'Overall' },
])

export const SCORE_MIN = 6
export const SCORE_MAX = 10
export const SCORE_STEP = 0.25
const TAINT_POINTS = 2
const FAULT_POINTS = 4

const count = (value) => (value === undefined || value === null ? 0 : Number(value))

/** Points taken off for defects: 2 a tainted cup, 4 a faulty one. */
export function defectPenalty(cupping) {
  return TAINT_POINTS * count(cupping?.defect_taints) + FAULT_POINTS * count(cupping?.defect_faults)
}

/** The sum of the attributes present, less the defects, to two decimals; null without any attribute. */
export function computeTotalScore(cupping) {
  const present = cuppingScoreAttributes.map(({ key }) => cupping?.[key]).filter((v) => v !== undefined && v !== null)
  if (present.length === 0) return null
  const sum = present.reduce((total, value) => total + Number(value), 0)
  return Math.round((sum - defectPenalty(cupping)) * 100) / 100
}

// Highest first; the first band whose floor the total reaches is its band.
const BANDS = [
  { key: 'outstanding', floor: 90, color: 'primary' },
  { key: 'excellent', floor: 85, color: 'success' },
  { key: 'veryGood', floor: 80, color: 'info' },
  { key: 'belowSpecialty', floor: -Infinity, color: 'warning' },
]

/** { key, color } of a total: color is a theme colour name, or null for the unscored dim text. */
export function scoreBand(total) {
  if (typeof total !== 'number' || !Number.isFinite(total)) return { key: 'unscored', color: null }
  const band = BANDS.find((b) => total >= b.floor)
  return { key: band.key, color: band.color }
}

/** A score to two decimals, or the dash. */
export function formatScore(value) {
  const score = plausibleFigure(value, FIGURE_RANGES.score)
  return score === null ? '—' : numberText(score, 2)
}
