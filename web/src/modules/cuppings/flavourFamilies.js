// Tasting descriptors and the flavour family each belongs to.

// Tried in this order: "green apple" is fruity because fruity comes before green.
export const FLAVOUR_FAMILIES = Object.freeze([
  { key: 'fruity', color: '#ef4444', keywords: ['fruit', 'berry', 'citrus', 'lemon', 'orange', 'apple', 'grape', 'cherry', 'peach', 'apricot', 'tropical', 'mango', 'pineapple', 'currant', 'plum', 'raisin', 'lime'] },
  { key: 'floral', color: '#ec4899', keywords: ['floral', 'flower', 'jasmine', 'rose', 'bergamot', 'tea', 'hibiscus', 'lavender', 'chamomile'] },
  { key: 'sweet', color: '#f59e0b', keywords: ['sweet', 'honey', 'caramel', 'sugar', 'molasses', 'syrup', 'vanilla', 'toffee', 'brown sugar'] },
  { key: 'nutcocoa', color: '#a16207', keywords: ['nut', 'almond', 'hazelnut', 'peanut', 'cocoa', 'chocolate', 'malt', 'praline'] },
  { key: 'spice', color: '#d97706', keywords: ['spice', 'cinnamon', 'clove', 'pepper', 'nutmeg', 'anise', 'cardamom'] },
  { key: 'roasted', color: '#78716c', keywords: ['roast', 'smok', 'tobacco', 'ash', 'burnt', 'cereal', 'grain', 'bread'] },
  { key: 'green', color: '#16a34a', keywords: ['green', 'herb', 'grass', 'vegetal', 'peapod', 'hay', 'raw'] },
  { key: 'ferment', color: '#7c3aed', keywords: ['sour', 'ferment', 'winey', 'wine', 'boozy', 'acetic', 'vinegar', 'funky'] },
])

/** The family of anything that matches none; its colour is the dim text colour of the theme. */
export const OTHER_FAMILY = Object.freeze({ key: 'other', color: null, keywords: [] })

export function flavourFamilyOf(descriptor) {
  const text = String(descriptor).toLowerCase()
  return FLAVOUR_FAMILIES.find((family) => family.keywords.some((word) => text.includes(word))) ?? OTHER_FAMILY
}

/** The descriptor texts of a stored flavor_descriptors text: the strings of a JSON array, else none. */
export function parseDescriptors(stored) {
  if (typeof stored !== 'string') return []
  let value
  try {
    value = JSON.parse(stored)
  } catch {
    return []
  }
  return Array.isArray(value) ? value.filter((item) => typeof item === 'string') : []
}

/** The families present, in the order each first occurs, each with its descriptors. */
export function groupByFamily(descriptors) {
  const groups = new Map()
  for (const descriptor of descriptors) {
    const family = flavourFamilyOf(descriptor)
    if (!groups.has(family.key)) groups.set(family.key, { family, descriptors: [] })
    groups.get(family.key).descriptors.push(descriptor)
  }
  return [...groups.values()]
}
