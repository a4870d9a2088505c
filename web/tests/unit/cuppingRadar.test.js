import { describe, expect, it } from 'vitest'
import { attributeValues, comparisonColor, radarOption } from '../../src/modules/cuppings/radarOption.js'

const LABELS = ['Aroma', 'Flavour', 'Aftertaste', 'Acidity', 'Body', 'Balance', 'Uniformity', 'Clean cup', 'Sweetness', 'Overall']

describe('cupping radar', () => {
  const cupping = { fragrance_aroma: 8.5, flavor: null, acidity: 11, body: 'full' }
  const option = radarOption({
    labels: LABELS,
    series: [{ name: '<b onmouseover=x>Kochere</b>', values: attributeValues(cupping), color: '#0ec1ab', filled: true }],
    isDark: true,
  })
  const [point] = option.series[0].data

  it('keeps every point on its 6 to 10 axis, a missing score at the centre', () => {
    expect(point.value.slice(0, 5)).toEqual([8.5, 6, 6, 10, 6])
  })

  it('tells the real scores in a tooltip whose names are escaped', () => {
    const html = option.tooltip.formatter({ name: point.name, data: point })
    expect(html).toContain('&#60;b onmouseover=x&#62;Kochere&#60;/b&#62;')
    expect(html).not.toContain('<b onmouseover')
    expect(html).toContain('Aroma <b>8.50</b>')
    expect(html).toContain('Flavour <b>—</b>')
    expect(html).toContain('Acidity <b>11.00</b>')
  })

  it('colours the ninth compared cupping like the first', () => {
    expect(comparisonColor(8)).toBe(comparisonColor(0))
    expect(comparisonColor(1)).not.toBe(comparisonColor(0))
  })
})
