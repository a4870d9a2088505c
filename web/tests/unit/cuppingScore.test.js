import { describe, expect, it } from 'vitest'
import { computeTotalScore, defectPenalty, scoreBand } from '../../src/modules/cuppings/cuppingScore.js'
import { flavourFamilyOf, groupByFamily, parseDescriptors } from '../../src/modules/cuppings/flavourFamilies.js'
import { initialCuppingForm } from '../../src/modules/cuppings/cuppingRows.js'

const ATTRIBUTES = ['fragrance_aroma', 'flavor', 'aftertaste', 'acidity', 'body', 'balance', 'uniformity', 'clean_cup', 'sweetness', 'overall']
const scored = (values, extra = {}) => ({ ...Object.fromEntries(ATTRIBUTES.map((key, i) => [key, values[i]])), ...extra })

describe('computeTotalScore', () => {
  it.each([
    ['the form as it opens', initialCuppingForm(), 82.5],
    ['one taint and one fault', { ...initialCuppingForm(), defect_taints: 1, defect_faults: 1 }, 76.5],
    ['every attribute given', scored([7.25, 7.5, 7.75, 8, 7.5, 7.5, 10, 10, 10, 7.75]), 83.25],
    ['no attribute at all', { defect_taints: 2 }, null],
    ['only some attributes, null ones skipped', { flavor: 8.25, body: null, acidity: 7.5 }, 15.75],
    ['absent defect counts count nothing', { overall: 8, defect_taints: null }, 8],
    ['defects can take the total below zero', { overall: 6, defect_faults: 2 }, -2],
    ['rounded to hundredths', { flavor: 7.333, body: 7.333 }, 14.67],
  ])('%s', (_, cupping, total) => {
    expect(computeTotalScore(cupping)).toBe(total)
  })

  it('takes the defects off at 2 a taint and 4 a fault', () => {
    expect(defectPenalty({ defect_taints: 3, defect_faults: 2 })).toBe(14)
    expect(defectPenalty({})).toBe(0)
  })
})

describe('score bands', () => {
  it.each([
    [null, 'unscored'],
    [90, 'outstanding'],
    [95.5, 'outstanding'],
    [89.995, 'excellent'],
    [85, 'excellent'],
    [84.99, 'veryGood'],
    [80, 'veryGood'],
    [79.99, 'belowSpecialty'],
    [-3, 'belowSpecialty'],
  ])('%s is %s', (total, band) => {
    expect(scoreBand(total).key).toBe(band)
  })
})

describe('flavour families', () => {
  it.each([
    ['green apple', 'fruity'],
    ['Dark Chocolate', 'nutcocoa'],
    ['rose hip tea', 'floral'],
    ['berry jam', 'fruity'],
    ['smoky', 'roasted'],
    ['brown sugar', 'sweet'],
    ['fresh herbs', 'green'],
    ['winey', 'ferment'],
    ['leather', 'other'],
  ])('%s is %s', (descriptor, family) => {
    expect(flavourFamilyOf(descriptor).key).toBe(family)
  })

  it('reads only the strings of a stored JSON array', () => {
    expect(parseDescriptors('["cherry", 3, "cocoa"]')).toEqual(['cherry', 'cocoa'])
    expect(parseDescriptors('{"a":"cherry"}')).toEqual([])
    expect(parseDescriptors('[1, 2]')).toEqual([])
    expect(parseDescriptors('not json')).toEqual([])
    expect(parseDescriptors(null)).toEqual([])
  })

  it('groups descriptors by family in the order each family first occurs', () => {
    const groups = groupByFamily(['cocoa', 'lemon', 'almond', 'leather', 'cherry'])
    expect(groups.map((g) => [g.family.key, g.descriptors])).toEqual([
      ['nutcocoa', ['cocoa', 'almond']],
      ['fruity', ['lemon', 'cherry']],
      ['other', ['leather']],
    ])
  })
})
