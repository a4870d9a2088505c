// The radar chart of a cupping's ten attributes, with any cuppings compared against it.
import { cuppingScoreAttributes, SCORE_MAX, SCORE_MIN } from './cuppingScore.js'
import { numberText } from '../../i18n/figureText.js'

export const CUPPING_COLOR = '#0ec1ab'
export const COMPARISON_COLORS = Object.freeze(['#e879f9', '#38bdf8', '#fb923c', '#a3e635', '#f472b6', '#22d3ee', '#c084fc', '#facc15'])

export const comparisonColor = (position) => COMPARISON_COLORS[position % COMPARISON_COLORS.length]

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)
}

/** The ten attribute scores in axis order; a missing one is null. */
export function attributeValues(cupping) {
  return cuppingScoreAttributes.map(({ key }) => {
    const value = cupping?.[key]
    return typeof value === 'number' && Number.isFinite(value) ? value : null
  })
}

// A point off the 6–10 scale would be drawn through the centre onto the opposite side, so the
// drawing keeps every point on its axis (a missing score sits at the centre); the tooltip tells
// the real values.
const onScale = (value) => Math.min(SCORE_MAX, Math.max(SCORE_MIN, value ?? SCORE_MIN))

// Names come from the cloud and other machines; the tooltip is HTML, so they are escaped there.
function tooltipFormatter(labels) {
  return (params) => {
    const values = params.data?.scores ?? []
    const shown = (value) => (typeof value === 'number' ? numberText(value, 2) : '—')
    const rows = labels.map((label, i) => `<div>${escapeHtml(label)} <b>${shown(values[i])}</b></div>`)
    return `<div style="font-weight:600">${escapeHtml(params.name ?? '')}</div>${rows.join('')}`
  }
}

/**
 * labels: the ten axis labels in attribute order. series: [{ name, values, color, filled }].
 */
export function radarOption({ labels, series, isDark }) {
  const ink = isDark ? '255,255,255' : '0,0,0'
  return {
    animation: false,
    tooltip: { trigger: 'item', confine: true, formatter: tooltipFormatter(labels) },
    radar: {
      shape: 'polygon',
      splitNumber: 4,
      radius: '68%',
      indicator: labels.map((name) => ({ name, min: SCORE_MIN, max: SCORE_MAX })),
      axisName: { color: isDark ? 'rgba(255,255,255,0.4)' : 'rgba(0,0,0,0.55)', fontSize: 11 },
      axisLine: { lineStyle: { color: `rgba(${ink},0.08)` } },
      splitLine: { lineStyle: { color: `rgba(${ink},0.08)` } },
      splitArea: { show: false },
    },
    series: [
      {
        type: 'radar',
        symbolSize: 4,
        data: series.map((s) => ({
          // Canvas text needs no escaping; the HTML tooltip escapes the name itself.
          name: String(s.name),
          value: s.values.map(onScale),
          scores: s.values,
          itemStyle: { color: s.color },
          lineStyle: { color: s.color, width: s.filled ? 2 : 1.6 },
          areaStyle: s.filled ? { color: s.color, opacity: 0.16 } : undefined,
        })),
      },
    ],
  }
}
